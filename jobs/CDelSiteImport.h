#pragma once
// Job 8: imports deleted and on-hold domains from the listing site's search form, page by
// page, each with its status and date as a note.

#include <string>

#include "jobs/CJobThread.h"

class CDelSiteImport : public CJobThread {
  public:
    const char* ClassName() const override { return "CDelSiteImport"; }

    // The agent and accept texts the site is sent (tabs where a browser would put blanks).
    static const std::string kAgent;
    static const std::string kAccept;

  protected:
    void DoJob() override;
};
