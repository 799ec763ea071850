#pragma once
// Job 6: the link-popularity coordinator. Optionally asks the backorder service about every domain
// first, then starts the measuring threads.

#include "jobs/CJobThread.h"

class CRegSnapNames : public CJobThread {
  public:
    const char* ClassName() const override { return "CRegSnapNames"; }

  protected:
    void DoJob() override;
};
