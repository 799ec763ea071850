#pragma once
// Job 13: the names that left a TLD's zone between two daily zone files go to Temp (source
// "zone:<tld>", LeftZone the newer file's day), all at once; the names that came in are
// counted and, when asked, listed in a file. Progress follows the bytes of both files read.

#include "jobs/CJobThread.h"
#include "jobs/StZoneDiff.h"

class CZoneDiffImport : public CJobThread {
  public:
    const char* ClassName() const override { return "CZoneDiffImport"; }

    // Progress steps of one diff: a thousandth of both files' bytes each.
    static constexpr int kSteps = 1000;

  protected:
    void DoJob() override;

    // The diff of the request's two files, its names queued in one piece and its counts
    // reported; `steps` progress steps in all. False when it stored nothing (a failure is
    // reported; a stop is not).
    bool RunDiff(const StZoneDiff& request, int steps);
};
