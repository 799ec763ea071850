#pragma once
// The flush of the string stack: every queued command read back by ParseQueueCommand and
// written with statements prepared once per flush, the domain always bound, in one transaction.
// A flush that measured a row of Main (its counts, availability or expiry date, or the facts of
// its domain) appends one row of that domain to History before it commits.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "db/QueueCommand.h"
#include "db/SqliteDb.h"
#include "db/StringStack.h"

// Rows the flushes wrote: added, changed (a row once per command) and deleted.
struct FlushCounts {
    std::int64_t added = 0;
    std::int64_t changed = 0;
    std::int64_t deleted = 0;
};

class InsertLookahead;
class SignalsStore;

class QueueFlush {
  public:
    // `counts`, when given, gains what a committed flush wrote; `ranks`, when given, gives the
    // signals' ranks that History keeps beside the measurements.
    QueueFlush(SqliteDb& db, StringStack& stack, FlushCounts* counts = nullptr,
               const SignalsStore* ranks = nullptr)
        : db_(db), stack_(stack), counts_(counts), ranks_(ranks) {}

    // Writes and empties the stack. A command that fails is dropped and logged while the
    // others are written; when SQLite gives the whole transaction up, nothing is written and
    // every command but the failed one waits for the next flush. 0, 264 or 4096.
    int Run();

  private:
    // Adds the `rows` a command changed to `counts`, by the kind of command.
    static void CountChanges(std::string_view command, std::int64_t rows, FlushCounts& counts);
    // Writes one command; false (with error_ set) when its statement failed. A text that is
    // no command is passed over.
    bool Execute(const std::string& text);
    bool Write(const QueueCommand& command);
    bool Insert(const QueueCommand& command);
    // Inserts the name into Temp, with its note when there is one.
    bool InsertRow(std::string_view domain, const std::string* note);
    // True when the domain is in Main or Temp (or its query failed: then it is skipped too).
    bool Known(const std::string& domain);
    // For a flush that inserts many names into tables not ten times larger: the inserts whose
    // names are surely new, marked on a thread of its own while this one writes, so that
    // such a name costs no index query. Null (every insert asks the tables) for fewer
    // inserts, larger tables, or a database without a file.
    std::unique_ptr<InsertLookahead> StartLookahead(const std::vector<std::string>& commands);
    bool Update(const QueueCommand& command);
    bool DeleteWhere(const QueueCommand& command);
    bool StoreRegistryFacts(const QueueCommand& command);
    bool StoreDropFacts(const QueueCommand& command);
    bool StoreArchiveFacts(const QueueCommand& command);
    // Notes the domain of a written command that measured a row of Main.
    void NoteMeasured(const QueueCommand& command);
    // One row of History for each domain noted, before the commit.
    void AppendHistoryRows();
    // The statement of that text, prepared at its first use in this flush.
    SqliteStmt& Statement(const std::string& sql);
    bool Step(SqliteStmt& statement);

    SqliteDb& db_;
    StringStack& stack_;
    FlushCounts* counts_;
    const SignalsStore* ranks_;
    // The forms every flush needs, prepared at its start; the others at their first use.
    SqliteStmt existsMain_;
    SqliteStmt existsTemp_;
    SqliteStmt insertUrl_;
    SqliteStmt insertUrlNote_;
    SqliteStmt upsertRegistryFacts_;
    SqliteStmt upsertDropFacts_;
    SqliteStmt upsertArchiveFacts_;
    std::set<std::string> measured_;  // domains whose Main row this flush measured
    std::map<std::string, SqliteStmt> statements_;
    bool surelyNew_ = false;  // the command being written inserts a name the tables lack
    std::string error_;       // why the last command failed
};
