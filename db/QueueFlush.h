#pragma once
// The flush of the string stack: every queued command read back by ParseQueueCommand and
// written with statements prepared once per flush, the domain always bound, in one transaction.

#include <map>
#include <string>
#include <vector>

#include "db/QueueCommand.h"
#include "db/SqliteDb.h"
#include "db/StringStack.h"

class QueueFlush {
  public:
    QueueFlush(SqliteDb& db, StringStack& stack) : db_(db), stack_(stack) {}

    // Writes and empties the stack. A command that fails is dropped and logged while the
    // others are written; when SQLite gives the whole transaction up, nothing is written and
    // every command but the failed one waits for the next flush. 0, 264 or 4096.
    int Run();

  private:
    // Writes one command; false (with error_ set) when its statement failed. A text that is
    // no command is passed over.
    bool Execute(const std::string& text);
    bool Insert(const QueueCommand& command);
    bool Update(const QueueCommand& command);
    bool DeleteWhere(const QueueCommand& command);
    bool StoreRegistryFacts(const QueueCommand& command);
    bool StoreDropFacts(const QueueCommand& command);
    // The statement of that text, prepared at its first use in this flush.
    SqliteStmt& Statement(const std::string& sql);
    bool Step(SqliteStmt& statement);

    SqliteDb& db_;
    StringStack& stack_;
    // The forms every flush needs, prepared at its start; the others at their first use.
    SqliteStmt existsMain_;
    SqliteStmt existsTemp_;
    SqliteStmt insertUrl_;
    SqliteStmt insertUrlNote_;
    SqliteStmt upsertRegistryFacts_;
    SqliteStmt upsertDropFacts_;
    std::map<std::string, SqliteStmt> statements_;
    std::string error_;  // why the last command failed
};
