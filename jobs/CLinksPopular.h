#pragma once
// Job 7: measures link counts and listed flags of the domains of the start's work list, the engines
// taken in rotation.

#include "jobs/CJobThread.h"

class CLinksPopular : public CJobThread {
  public:
    const char* ClassName() const override { return "CLinksPopular"; }

  protected:
    void DoJob() override;
};
