#include "jobs/CLinksRegAvail.h"

void CLinksRegAvail::DoJob() {}
