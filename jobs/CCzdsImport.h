#pragma once
// Job 14: the daily round through ICANN's zone-file service: the approved zone links, each
// chosen zone downloaded at most once a day into the install folder's zones/ (the last two
// files of each TLD kept), then, for each TLD with a new file, the diff of its two files: the
// names that left the zone go to Temp, a TLD's names in one flush. A TLD that fails is
// reported and the others go on.

#include "jobs/CZoneDiffImport.h"

class CCzdsImport : public CZoneDiffImport {
  public:
    const char* ClassName() const override { return "CCzdsImport"; }

    // Progress steps of one run, shared out among its zones.
    static constexpr int kSteps = 1000;

  protected:
    void DoJob() override;
};
