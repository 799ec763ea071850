#include "jobs/CFilterLinks.h"

void CFilterLinks::DoJob() {}
