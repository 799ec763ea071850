#pragma once
// Job 5: the registrar check. Marks every domain of the start's work list available or taken from
// the registrar's availability page.

#include "jobs/CJobThread.h"

class CLinksRegAvail : public CJobThread {
  public:
    const char* ClassName() const override { return "CLinksRegAvail"; }

  protected:
    void DoJob() override;
};
