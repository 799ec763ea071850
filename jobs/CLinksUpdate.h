#pragma once
// Job 9: measures the selected rows of a grid again on all ten engines.

#include "jobs/CJobThread.h"

class CLinksUpdate : public CJobThread {
  public:
    const char* ClassName() const override { return "CLinksUpdate"; }

  protected:
    void DoJob() override;
};
