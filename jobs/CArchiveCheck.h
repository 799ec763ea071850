#pragma once
// The archive check: for each domain of its start's work list, the web archive's captures of
// the whole registrable domain, one a day, read from its capture index page by page (following
// resume keys), summed up as first, last, last answered with 200, days with a capture and
// those days per year; the facts go to the database as a queue command. Every request waits
// for its turn at the shared rate limiter and honours the archive's 429s.

#include "jobs/CJobThread.h"

class CArchiveCheck : public CJobThread {
  public:
    const char* ClassName() const override { return "CArchiveCheck"; }

  protected:
    void DoJob() override;
};
