#include "jobs/CLinksMonitor.h"

void CLinksMonitor::DoJob() {}
