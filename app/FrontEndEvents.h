#pragma once
// The database manager's reports relayed to a front end: a wanted flush is message 1124, a
// queued domain a row appended to the Domain Evaluation grid, the end of an import the beep.

#include <string>

#include "db/DatabaseEvents.h"

class FrontEnd;

class FrontEndEvents : public DatabaseEvents {
  public:
    explicit FrontEndEvents(FrontEnd* frontEnd) : m_pFrontEnd(frontEnd) {}

    void FlushWanted() override;
    void DomainQueued(const std::string& domain) override;
    void ImportDone() override;

  private:
    FrontEnd* m_pFrontEnd;
};
