#include "jobs/CLinksPopular.h"

void CLinksPopular::DoJob() {}
