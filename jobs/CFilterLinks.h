#pragma once
// Job 4: the network tests of a filter: listed in the chosen engines, site state and registration,
// per domain of the start's work list.

#include "jobs/CJobThread.h"

class CFilterLinks : public CJobThread {
  public:
    const char* ClassName() const override { return "CFilterLinks"; }

  protected:
    void DoJob() override;
};
