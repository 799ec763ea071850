#include "jobs/CLinksUpdate.h"

#include <algorithm>

bool CLinksUpdate::NextDomain(std::string& entry, std::string& engines) {
    const StJob* record = Record<StJob>();
    if (record == nullptr) {
        return false;
    }
    const std::size_t count =
        std::min(static_cast<std::size_t>(std::max(record->nURLs, 0)), record->pStrURLs.size());
    if (m_nNext >= count) {
        return false;
    }
    entry = record->pStrURLs[m_nNext];
    // A domain without its engine list is measured on none.
    engines =
        m_nNext < record->pStrEngineLists.size() ? record->pStrEngineLists[m_nNext] : std::string();
    ++m_nNext;
    return true;
}
