/*
 * Keeps the current filter and monitoring lists as shared pointers, each swapped and read under
 * its own mutex.
 */
#include "db/WorkLists.h"

void WorkLists::SetFilterLinks(std::vector<std::string> list) {
    // The new list is built before the lock is taken, so the lock is held only for the pointer
    // swap.
    auto fresh = std::make_shared<WorkList>(std::move(list));
    std::lock_guard lock(m_csFilterList);
    m_pStrBufFilterLinks = std::move(fresh);
}

std::string WorkLists::PopFilterLink() {
    // Copying the pointer keeps this list alive even if SetFilterLinks replaces it meanwhile; with
    // no list loaded the result is an empty string.
    const std::shared_ptr<WorkList> list = FilterLinks();
    return list ? list->Pop() : std::string();
}

std::shared_ptr<WorkList> WorkLists::FilterLinks() const {
    std::lock_guard lock(m_csFilterList);
    return m_pStrBufFilterLinks;
}

void WorkLists::SetMonitorLinks(std::vector<std::string> links, std::vector<std::string> engines) {
    auto fresh = std::make_shared<WorkList>(std::move(links), std::move(engines));
    std::lock_guard lock(m_csMonitor);
    m_pStrBufMonitorLinks = std::move(fresh);
}

int WorkLists::PopMonitorLink(std::string& entry, std::string& engines) {
    const std::shared_ptr<WorkList> list = MonitorLinks();
    // Returns 1 when an entry was taken, and 0 when no list is loaded or it is used up.
    return list && list->Pop(entry, engines) ? 1 : 0;
}

std::shared_ptr<WorkList> WorkLists::MonitorLinks() const {
    std::lock_guard lock(m_csMonitor);
    return m_pStrBufMonitorLinks;
}
