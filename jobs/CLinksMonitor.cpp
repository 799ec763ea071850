/*
 * Hands out entries and their engines from the shared work list.
 */
#include "jobs/CLinksMonitor.h"

bool CLinksMonitor::NextDomain(std::string& entry, std::string& engines) {
    return Work().Pop(entry, engines);
}
