#include "jobs/CLinksUpdate.h"

void CLinksUpdate::DoJob() {}
