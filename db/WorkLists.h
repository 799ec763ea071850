#pragma once
// The work lists of the parallel jobs: the filter list (domains) and the monitoring list
// ("Main" + domain, with the engines to measure for each). Each has a lock of its own, so that
// a job taking its next domain never waits behind the database; a load makes a new list, and a
// start hands its threads the list it loaded, which they keep while a later start loads another.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "db/WorkList.h"

class WorkLists {
  public:
    void SetFilterLinks(std::vector<std::string> list);
    std::string PopFilterLink();
    std::shared_ptr<WorkList> FilterLinks() const;

    void SetMonitorLinks(std::vector<std::string> links, std::vector<std::string> engines);
    int PopMonitorLink(std::string& entry, std::string& engines);
    std::shared_ptr<WorkList> MonitorLinks() const;

  private:
    mutable std::mutex m_csFilterList;
    mutable std::mutex m_csMonitor;
    std::shared_ptr<WorkList> m_pStrBufFilterLinks;
    std::shared_ptr<WorkList> m_pStrBufMonitorLinks;
};
