#pragma once
// Job 10: measures every monitored row of Main again on the engines it was measured on. The
// threads of one start share that start's monitoring list.

#include "jobs/CRemeasureJob.h"

class CLinksMonitor : public CRemeasureJob {
  public:
    const char* ClassName() const override { return "CLinksMonitor"; }

  protected:
    bool NextDomain(std::string& entry, std::string& engines) override;
    int ConnectFactor() const override { return 1000; }
    std::string_view ReadErrorText() const override {
        return " Exception in ReadString of CLinksMonitor ";
    }
};
