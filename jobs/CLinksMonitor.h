#pragma once
// Job 10: measures every monitored row of Main again on the engines it was measured on.

#include "jobs/CJobThread.h"

class CLinksMonitor : public CJobThread {
  public:
    const char* ClassName() const override { return "CLinksMonitor"; }

  protected:
    void DoJob() override;
};
