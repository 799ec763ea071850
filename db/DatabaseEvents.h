#pragma once
// What the database manager reports while it works, to whoever owns it (the document relays
// it to the front end). Every call may come from any thread and must not wait.

#include <string>

class DatabaseEvents {
  public:
    virtual ~DatabaseEvents() = default;

    // The string stack reached its capacity: it wants a flush.
    virtual void FlushWanted() = 0;
    // A new domain was queued ("A" or "G" command): it may be shown at once.
    virtual void DomainQueued(const std::string& domain) = 0;
    // A text import ended with its rows written.
    virtual void ImportDone() = 0;
};
