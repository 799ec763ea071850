#include "jobs/CLinksUpdate.h"

bool CLinksUpdate::NextDomain(std::string& entry, std::string& engines) {
    const StPopularityJob* record = Record<StPopularityJob>();
    if (record == nullptr) {
        return false;
    }
    if (m_nNext >= record->pStrURLs.size()) {
        return false;
    }
    entry = record->pStrURLs[m_nNext];
    // A domain without its engine list is measured on none.
    engines =
        m_nNext < record->pStrEngineLists.size() ? record->pStrEngineLists[m_nNext] : std::string();
    ++m_nNext;
    return true;
}
