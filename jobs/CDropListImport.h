#pragma once
// Job 12: imports a drop list (a registry's list, a drop-catcher's or listing site's export)
// from a file or a URL into Temp, each name with what the list says of it. The whole list
// goes to the string stack at once, so that one flush writes it in one transaction; a list
// that cannot be read, or a stop before the end, writes nothing.

#include "jobs/CJobThread.h"

class CDropListImport : public CJobThread {
  public:
    const char* ClassName() const override { return "CDropListImport"; }

    // Progress steps of one import: the list fetched (or found), read, queued.
    static constexpr int kSteps = 3;

  protected:
    void DoJob() override;
};
