#include "db/QueueFlush.h"

#include <algorithm>
#include <charconv>

#include <sqlite3.h>

#include "base/Log.h"
#include "base/PlainText.h"
#include "db/ArchiveFacts.h"
#include "db/ColumnCatalogue.h"
#include "db/DbResult.h"
#include "db/DomainFacts.h"
#include "db/DropFacts.h"
#include "db/HistoryTable.h"
#include "db/InsertLookahead.h"
#include "db/Transaction.h"

namespace {

// The total is the sum of the measured search-engine counts.
const std::string& TotalFromCounts() {
    static const std::string text = " SET Total=" + TotalSumExpression() + " WHERE URL=?1";
    return text;
}

// The value as an integer when it is one (bound), nothing when it is an expression (written
// into the statement; the parser let only names, numbers, "+" and "-" through).
std::optional<std::int64_t> Integer(const std::string& value) {
    std::int64_t number = 0;
    const char* end = value.data() + value.size();
    const auto result = std::from_chars(value.data(), end, number);
    if (result.ec != std::errc() || result.ptr != end) {
        return std::nullopt;
    }
    return number;
}

}  // namespace

SqliteStmt& QueueFlush::Statement(const std::string& sql) {
    auto found = statements_.find(sql);
    if (found == statements_.end()) {
        found = statements_.emplace(sql, db_.Prepare(sql)).first;
    }
    return found->second;
}

bool QueueFlush::Step(SqliteStmt& statement) {
    const bool ok = statement.Run();
    if (!ok) {
        error_ = db_.LastError();
    }
    statement.Reset();
    return ok;
}

bool QueueFlush::Insert(const QueueCommand& command) {
    if (command.domain.empty()) {
        return true;
    }
    if (!surelyNew_ && Known(command.domain)) {
        return true;
    }
    return InsertRow(command.domain, command.note ? &*command.note : nullptr);
}

bool QueueFlush::InsertRow(std::string_view domain, const std::string* note) {
    SqliteStmt& insert = note != nullptr ? insertUrlNote_ : insertUrl_;
    if (!insert.ok()) {
        error_ = db_.LastError();
        return false;
    }
    insert.Bind(1, domain);
    if (note != nullptr) {
        insert.Bind(2, *note);
    }
    return Step(insert);
}

bool QueueFlush::Known(const std::string& domain) {
    // A failed existence query counts as present.
    for (SqliteStmt* exists : {&existsMain_, &existsTemp_}) {
        exists->Bind(1, domain);
        const SqliteStmt::Step step = exists->Next();
        exists->Reset();
        if (step != SqliteStmt::Step::Done) {
            return true;
        }
    }
    return false;
}

std::unique_ptr<InsertLookahead> QueueFlush::StartLookahead(
    const std::vector<std::string>& commands) {
    const std::size_t inserts = static_cast<std::size_t>(
        std::count_if(commands.begin(), commands.end(), [](const std::string& command) {
            return !command.empty() &&
                   (command[0] == 'A' || command[0] == 'G' || command[0] == 'L');
        }));
    // Two index probes an insert cost about as much as reading some ten names: below that
    // the probes are cheaper. The largest rowid stands for the row count without a scan.
    std::int64_t rows = 0;
    for (const char* table : {"Main", "Temp"}) {
        SqliteStmt last = db_.Prepare(std::string("SELECT max(rowid) FROM [") + table + "]");
        if (!last.ok() || last.Next() != SqliteStmt::Step::Row) {
            return nullptr;
        }
        rows += last.Int(0);
    }
    const char* path = sqlite3_db_filename(db_.Handle(), "main");
    if (inserts < 1000 || static_cast<std::int64_t>(inserts) * 10 < rows || path == nullptr ||
        *path == '\0') {
        return nullptr;
    }
    return std::make_unique<InsertLookahead>(path, commands, static_cast<std::size_t>(rows));
}

bool QueueFlush::Update(const QueueCommand& command) {
    const std::string table = "UPDATE [" + command.table + "]";
    std::string sql = table + " SET ";
    std::vector<std::int64_t> numbers;
    for (const QueueAssignment& item : command.values) {
        if (&item != &command.values.front()) {
            sql += ',';
        }
        sql += item.column;
        sql += '=';
        if (const auto number = Integer(item.value)) {
            numbers.push_back(*number);
            sql += '?' + std::to_string(numbers.size() + 1);
        } else {
            sql += item.value;
        }
    }
    sql += " WHERE URL=?1";
    SqliteStmt& update = Statement(sql);
    SqliteStmt* total = command.recomputeTotal ? &Statement(table + TotalFromCounts()) : nullptr;
    if (!update.ok() || (total != nullptr && !total->ok())) {
        error_ = db_.LastError();
        return false;
    }
    update.Bind(1, command.domain);
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        update.Bind(static_cast<int>(i) + 2, numbers[i]);
    }
    if (total == nullptr) {
        return Step(update);
    }
    // The counts and their total apply together or not at all.
    if (!db_.Exec("SAVEPOINT command")) {
        error_ = db_.LastError();
        return false;
    }
    total->Bind(1, command.domain);
    const bool ok = Step(update) && Step(*total);
    total->Reset();
    if (!ok) {
        db_.Exec("ROLLBACK TO command");
    }
    db_.Exec("RELEASE command");
    return ok;
}

bool QueueFlush::DeleteWhere(const QueueCommand& command) {
    SqliteStmt& remove = Statement("DELETE FROM [" + command.table + "] WHERE URL=?1");
    if (!remove.ok()) {
        error_ = db_.LastError();
        return false;
    }
    remove.Bind(1, command.domain);
    return Step(remove);
}

bool QueueFlush::StoreRegistryFacts(const QueueCommand& command) {
    upsertRegistryFacts_.Bind(1, command.domain);
    for (std::size_t i = 0; i < command.fields.size(); ++i) {
        upsertRegistryFacts_.Bind(static_cast<int>(i) + 2, command.fields[i]);
    }
    return Step(upsertRegistryFacts_);
}

bool QueueFlush::StoreDropFacts(const QueueCommand& command) {
    // The name goes into Temp as an "A" would; its facts are recorded either way.
    QueueCommand insert;
    insert.domain = command.domain;
    if (!Insert(insert)) {
        return false;
    }
    upsertDropFacts_.Bind(1, command.domain);
    for (std::size_t i = 0; i < command.fields.size(); ++i) {
        upsertDropFacts_.Bind(static_cast<int>(i) + 2, command.fields[i]);
    }
    return Step(upsertDropFacts_);
}

bool QueueFlush::StoreArchiveFacts(const QueueCommand& command) {
    std::int64_t captures = 0;
    if (command.fields.size() != 6 || !upsertArchiveFacts_.ok()) {
        error_ = db_.LastError();
        return false;
    }
    if (const auto number = Integer(command.fields[3])) {
        captures = *number;
    }
    upsertArchiveFacts_.Bind(1, command.domain);
    upsertArchiveFacts_.Bind(2, command.fields[0]);
    upsertArchiveFacts_.Bind(3, command.fields[1]);
    upsertArchiveFacts_.Bind(4, command.fields[2]);
    upsertArchiveFacts_.Bind(5, captures);
    upsertArchiveFacts_.Bind(6, command.fields[4]);
    upsertArchiveFacts_.Bind(7, command.fields[5]);
    return Step(upsertArchiveFacts_);
}

void QueueFlush::NoteMeasured(const QueueCommand& command) {
    bool measured = false;
    switch (command.kind) {
        case QueueCommand::Kind::RegistryFacts:
        case QueueCommand::Kind::DropFacts:
        case QueueCommand::Kind::ArchiveFacts:
            measured = true;  // History keeps only domains that Main holds
            break;
        case QueueCommand::Kind::Update:
            if (command.table == "Main") {
                for (const QueueAssignment& item : command.values) {
                    measured = measured || IsHistoryColumn(item.column);
                }
            }
            break;
        default:
            break;
    }
    if (measured && !command.domain.empty()) {
        measured_.insert(LowerCase(command.domain));
    }
}

void QueueFlush::AppendHistoryRows() {
    std::string error;
    const std::vector<std::string> domains(measured_.begin(), measured_.end());
    if (!AppendHistory(db_, domains, ranks_, error)) {
        // A file without the table (read-only when it was opened) keeps no history; the
        // measurements themselves are written all the same.
        WriteLog("History rows not written: " + error, LOG_NO_VALUE, "");
    }
    measured_.clear();
}

bool QueueFlush::Execute(const std::string& text) {
    if (surelyNew_ && text[0] == 'A') {
        // The lookahead read this "A" already: the rest of its text is a new name.
        return InsertRow(std::string_view(text).substr(1), nullptr);
    }
    const std::optional<QueueCommand> command = ParseQueueCommand(text);
    if (!command) {
        return true;  // no command: nothing to write
    }
    const bool written = Write(*command);
    if (written) {
        NoteMeasured(*command);
    }
    return written;
}

bool QueueFlush::Write(const QueueCommand& command) {
    switch (command.kind) {
        case QueueCommand::Kind::Insert:
            return Insert(command);
        case QueueCommand::Kind::Update:
            return Update(command);
        case QueueCommand::Kind::Delete:
        case QueueCommand::Kind::DeleteWhere:
            return DeleteWhere(command);
        case QueueCommand::Kind::RegistryFacts:
            return StoreRegistryFacts(command);
        case QueueCommand::Kind::DropFacts:
            return StoreDropFacts(command);
        case QueueCommand::Kind::ArchiveFacts:
            return StoreArchiveFacts(command);
    }
    return true;
}

void QueueFlush::CountChanges(std::string_view command, std::int64_t rows, FlushCounts& counts) {
    if (command.empty() || rows <= 0) {
        return;
    }
    switch (command[0]) {
        case 'A':
        case 'G':
            counts.added += rows;
            break;
        case 'L':
            // A new name is inserted into Temp and its facts recorded: two rows; a known
            // name only has its facts changed.
            if (rows > 1) {
                counts.added += 1;
            } else {
                counts.changed += rows;
            }
            break;
        case 'D':
            counts.deleted += rows;
            break;
        case 'P':
        case 'U':
            counts.changed += (rows + 1) / 2;  // the counts, then Total, of the same rows
            break;
        case 'S':
            if (command.substr(1).starts_with("DELETE")) {
                counts.deleted += rows;
            } else if (command.substr(1).starts_with("INSERT")) {
                counts.added += rows;
            } else {
                counts.changed += rows;
            }
            break;
        default:
            counts.changed += rows;
            break;
    }
}

int QueueFlush::Run() {
    if (!db_.IsOpen()) {
        return DBR_NOT_OPEN;
    }
    std::vector<std::string> commands = stack_.TakeAll();
    if (commands.empty()) {
        return DBR_OK;
    }
    // The whole flush is one transaction.
    Transaction transaction(db_);
    if (!transaction.Began()) {
        stack_.Restore(std::move(commands));
        return DBR_DAO_ERROR;
    }
    existsMain_ = db_.Prepare("SELECT 1 FROM [Main] WHERE URL=?1 LIMIT 1");
    existsTemp_ = db_.Prepare("SELECT 1 FROM [Temp] WHERE URL=?1 LIMIT 1");
    insertUrl_ = db_.Prepare("INSERT INTO [Temp] (URL) VALUES(?1)");
    insertUrlNote_ = db_.Prepare("INSERT INTO [Temp] (URL, Notes) VALUES(?1, ?2)");
    upsertRegistryFacts_ = db_.Prepare(kUpsertRegistryFacts);
    upsertDropFacts_ = db_.Prepare(kUpsertDropFacts);
    std::unique_ptr<InsertLookahead> lookahead = StartLookahead(commands);
    upsertArchiveFacts_ = db_.Prepare(kUpsertArchiveFacts);
    measured_.clear();
    std::vector<std::size_t> failed;
    bool transactionLost = false;
    FlushCounts counts;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const std::int64_t before = sqlite3_total_changes64(db_.Handle());
        surelyNew_ = lookahead && lookahead->SurelyNew(i);
        if (Execute(commands[i])) {
            CountChanges(commands[i], sqlite3_total_changes64(db_.Handle()) - before, counts);
            continue;
        }
        // A command that fails is dropped and logged; the others still reach the table.
        failed.push_back(i);
        WriteLog("Command dropped at flush: " + error_, LOG_NO_VALUE, commands[i]);
        if (!db_.InTransaction()) {
            // SQLite gave the whole transaction up (disk full, I/O error): nothing of this
            // flush was written, so everything but the failed command waits for the next one.
            transactionLost = true;
            break;
        }
    }
    lookahead.reset();  // the walk ends before anything is taken from `commands`
    surelyNew_ = false;
    if (!transactionLost) {
        AppendHistoryRows();
    }
    // Every statement is finalized before the commit.
    existsMain_ = SqliteStmt();
    existsTemp_ = SqliteStmt();
    insertUrl_ = SqliteStmt();
    insertUrlNote_ = SqliteStmt();
    upsertRegistryFacts_ = SqliteStmt();
    upsertDropFacts_ = SqliteStmt();
    upsertArchiveFacts_ = SqliteStmt();
    statements_.clear();

    if (!transactionLost && transaction.Commit()) {
        if (counts_) {
            counts_->added += counts.added;
            counts_->changed += counts.changed;
            counts_->deleted += counts.deleted;
        }
        return failed.empty() ? DBR_OK : DBR_DAO_ERROR;
    }
    transaction.Rollback();
    // Nothing was applied: put the commands back, without the ones that failed.
    std::vector<std::string> keep;
    keep.reserve(commands.size());
    std::size_t next = 0;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        if (next < failed.size() && failed[next] == i) {
            ++next;
            continue;
        }
        keep.push_back(std::move(commands[i]));
    }
    stack_.Restore(std::move(keep));
    return DBR_DAO_ERROR;
}
