#pragma once
// Job 2: a crawl. Fetches one host's page, takes its linked hosts and starts a crawl of each
// new one while the depth lasts.

#include "jobs/CHarvestJob.h"

class CSearchDomains2 : public CHarvestJob {
  public:
    const char* ClassName() const override { return "CSearchDomains2"; }
    bool IsCapped() const override { return true; }

  protected:
    void DoJob() override;
};
