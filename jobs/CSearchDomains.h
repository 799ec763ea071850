#pragma once
// Job 1: the result pages of one engine for a keyword, with paging.

#include "jobs/CHarvestJob.h"

class CSearchDomains : public CHarvestJob {
  public:
    const char* ClassName() const override { return "CSearchDomains"; }

  protected:
    void DoJob() override;
};
