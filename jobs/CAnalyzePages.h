#pragma once
// Job 3: the page test. Fetches every address of a result page's found list and keeps the
// hosts whose own page passes the Page Including / Page Excluding test.

#include "jobs/CHarvestJob.h"

class CAnalyzePages : public CHarvestJob {
  public:
    const char* ClassName() const override { return "CAnalyzePages"; }
    bool IsCapped() const override { return true; }

  protected:
    void DoJob() override;

  private:
    int m_nAddresses = 0;
};
