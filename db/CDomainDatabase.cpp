#include "db/CDomainDatabase.h"

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

#include "base/Log.h"
#include "db/CsvText.h"
#include "db/DomainFacts.h"
#include "db/DomainImport.h"
#include "db/DropFacts.h"
#include "db/EngineRules.h"

namespace fs = std::filesystem;

namespace {

// "SET Total=MSN+Google+...+Alexa ": the total is the sum of the search engines' counts.
const std::string& TotalFromCounts() {
    static const std::string text =
        "SET Total=" + EngineNamesText(0, kSearchEngineCount, "+") + " ";
    return text;
}

std::string TableRef(std::string_view table) {
    return "[" + std::string(table) + "]";
}

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    return !a.empty() && !b.empty() && fs::equivalent(a, b, ec);
}

void RemoveSidecars(const std::string& path) {
    std::error_code ec;
    fs::remove(path + "-wal", ec);
    fs::remove(path + "-shm", ec);
    fs::remove(path + "-journal", ec);
}

}  // namespace

// The statement forms of a flush, prepared once and bound per command.
struct CDomainDatabase::FlushStatements {
    SqliteStmt existsMain;
    SqliteStmt existsTemp;
    SqliteStmt insertUrl;
    SqliteStmt insertUrlNote;
    SqliteStmt deleteUrl;
    SqliteStmt upsertFacts;
    SqliteStmt recordDropFacts;
    std::string error;  // why the last command failed
};

CDomainDatabase::CDomainDatabase(DatabaseEvents* events, std::size_t capacity)
    : m_pEvents(events), m_pStrStack(capacity) {}

CDomainDatabase::~CDomainDatabase() {
    CloseDatabase();
}

// ---------------------------------------------------------------- connection and statements

int CDomainDatabase::OpenDatabase(const std::string& path) {
    {
        std::lock_guard lock(m_csDatabase);
        m_pDB.Close();
        m_strPath.clear();
        {
            std::lock_guard engines(m_csEngines);
            m_pEngineQueries.reset();
        }
        // An empty file would be taken for a new database and written to; it is not one.
        std::error_code ec;
        const auto size = fs::file_size(path, ec);
        if (ec || size == 0 || !m_pDB.Open(path)) {
            return DBR_OPEN_FAILED;
        }
        m_strPath = path;
        // The facts table is the program's own: a database made before it existed gets it.
        if (!EnsureFactsTable(m_pDB)) {
            WriteLog("The facts table could not be laid out: " + m_pDB.LastError(), LOG_NO_VALUE,
                     path);
        } else if (!EnsureDropFactsColumns(m_pDB)) {
            WriteLog(
                "The drop-list columns of the facts table could not be added: " + m_pDB.LastError(),
                LOG_NO_VALUE, path);
        }
        // Commands queued for the previous database are dropped.
        m_pStrStack.Clear();
    }
    return LoadEngines();
}

void CDomainDatabase::CloseDatabase() {
    std::lock_guard lock(m_csDatabase);
    m_pDB.Close();
    m_strPath.clear();
    std::lock_guard engines(m_csEngines);
    m_pEngineQueries.reset();
}

bool CDomainDatabase::IsOpen() const {
    std::lock_guard lock(m_csDatabase);
    return m_pDB.IsOpen();
}

bool CDomainDatabase::RunText(const std::string& sql) {
    // Only the first statement of the text is prepared, so a value can never smuggle in a
    // second one.
    SqliteStmt statement = m_pDB.Prepare(sql);
    return statement.ok() && statement.Run();
}

int CDomainDatabase::ExecuteSQL(std::string_view statement) {
    std::lock_guard lock(m_csDatabase);
    if (!m_pDB.IsOpen()) {
        return DBR_NOT_OPEN;
    }
    return RunText(std::string(statement)) ? DBR_OK : DBR_DAO_ERROR;
}

void CDomainDatabase::EmptyTemp() {
    if (m_pDB.IsOpen()) {
        RunText("DELETE FROM [Temp]");
    }
}

// ---------------------------------------------------------------- the document's file steps

int CDomainDatabase::NewFromTemplate(const std::string& templatePath,
                                     const std::string& targetPath) {
    std::lock_guard lock(m_csDatabase);
    std::error_code ec;
    if (!fs::is_regular_file(templatePath, ec)) {
        return DBR_OPEN_FAILED;
    }
    // Copy beside the target first, so that a failed copy changes nothing at all.
    const std::string staging = targetPath + ".new";
    fs::copy_file(templatePath, staging, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        fs::remove(staging, ec);
        return DBR_OPEN_FAILED;
    }
    EmptyTemp();
    // Never replace a file under an open connection.
    if (SameFile(m_strPath, targetPath)) {
        CloseDatabase();
    }
    RemoveSidecars(targetPath);
    fs::rename(staging, targetPath, ec);
    if (ec) {
        fs::remove(staging, ec);
        if (!m_pDB.IsOpen()) {
            OpenDatabase(targetPath);
        }
        return DBR_OPEN_FAILED;
    }
    return OpenDatabase(targetPath);
}

int CDomainDatabase::OpenDocumentFile(const std::string& path) {
    std::lock_guard lock(m_csDatabase);
    EmptyTemp();
    return OpenDatabase(path);
}

int CDomainDatabase::SaveDatabaseAs(const std::string& path) {
    std::lock_guard lock(m_csDatabase);
    if (!m_pDB.IsOpen()) {
        return DBR_NOT_OPEN;
    }
    EmptyTemp();
    if (SameFile(m_strPath, path)) {
        return DBR_OK;
    }
    // Back the open database up into a staging file, then move it into place: the chosen
    // path is never left half-written, and the copy carries no write-ahead log.
    const std::string staging = path + ".new";
    std::error_code ec;
    fs::remove(staging, ec);
    std::string error;
    if (!m_pDB.BackupTo(staging, error)) {
        fs::remove(staging, ec);
        return DBR_DAO_ERROR;
    }
    RemoveSidecars(path);
    fs::rename(staging, path, ec);
    if (ec) {
        fs::remove(staging, ec);
        return DBR_DAO_ERROR;
    }
    return OpenDatabase(path);
}

void CDomainDatabase::CloseDocument() {
    std::lock_guard lock(m_csDatabase);
    EmptyTemp();
    CloseDatabase();
}

// ---------------------------------------------------------------- saved filters

int CDomainDatabase::FillFilterNames(std::vector<std::string>& names) {
    std::lock_guard lock(m_csDatabase);
    if (!m_pDB.IsOpen()) {
        return DBR_NOT_OPEN;
    }
    SqliteStmt query = m_pDB.Prepare("SELECT Name FROM [Filters]");
    while (query.Next() == SqliteStmt::Step::Row) {
        names.emplace_back(query.Text(0));
    }
    return DBR_OK;
}

int CDomainDatabase::SaveFilter(const std::string& name, const StFilter& record) {
    std::lock_guard lock(m_csDatabase);
    if (!m_pDB.IsOpen()) {
        return DBR_NOT_OPEN;
    }
    SqliteStmt exists = m_pDB.Prepare("SELECT ID FROM [Filters] WHERE Name=?1");
    exists.Bind(1, name);
    const bool insert = exists.ok() && exists.Next() == SqliteStmt::Step::Done;

    // The values are bound, so a text with an apostrophe is stored as typed.
    SqliteStmt statement = m_pDB.Prepare(
        insert ? "INSERT INTO [Filters] (Name, Zone, Listed, RemoveStatus, RemoveStartDigit, "
                 "RemoveStart, RemoveEnd, RemoveContain, RemoveExactly, RemoveNotStartDigit, "
                 "RemoveNotStart, RemoveNotEnd, RemoveNotContain, EliminateRegistered, "
                 "ExpireMoreThan) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, "
                 "?14, ?15)"
               : "UPDATE [Filters] SET Zone=?2, Listed=?3, RemoveStatus=?4, "
                 "RemoveStartDigit=?5, RemoveStart=?6, RemoveEnd=?7, RemoveContain=?8, "
                 "RemoveExactly=?9, RemoveNotStartDigit=?10, RemoveNotStart=?11, "
                 "RemoveNotEnd=?12, RemoveNotContain=?13, EliminateRegistered=?14, "
                 "ExpireMoreThan=?15 WHERE Name=?1");
    if (!statement.ok()) {
        return DBR_DAO_ERROR;
    }
    statement.Bind(1, name);
    statement.Bind(2, record.Zone);
    statement.Bind(3, std::int64_t{record.Listed});
    statement.Bind(4, std::int64_t{record.RemoveStatus});
    statement.Bind(5, std::int64_t{record.RemoveStartDigit ? 1 : 0});
    statement.Bind(6, record.RemoveStart);
    statement.Bind(7, record.RemoveEnd);
    statement.Bind(8, record.RemoveContain);
    statement.Bind(9, record.RemoveExactly);
    statement.Bind(10, std::int64_t{record.RemoveNotStartDigit ? 1 : 0});
    statement.Bind(11, record.RemoveNotStart);
    statement.Bind(12, record.RemoveNotEnd);
    statement.Bind(13, record.RemoveNotContain);
    statement.Bind(14, std::int64_t{record.EliminateRegistered});
    statement.Bind(15, std::int64_t{record.ExpireMoreThan});
    return statement.Run() ? DBR_OK : DBR_DAO_ERROR;
}

std::unique_ptr<StFilter> CDomainDatabase::LoadFilter(const std::string& name) {
    std::lock_guard lock(m_csDatabase);
    if (!m_pDB.IsOpen()) {
        return nullptr;
    }
    SqliteStmt query = m_pDB.Prepare(
        "SELECT Zone, Listed, RemoveStatus, RemoveStartDigit, RemoveStart, RemoveEnd, "
        "RemoveContain, RemoveExactly, RemoveNotStartDigit, RemoveNotStart, RemoveNotEnd, "
        "RemoveNotContain, EliminateRegistered, ExpireMoreThan FROM [Filters] WHERE Name=?1");
    query.Bind(1, name);
    if (query.Next() != SqliteStmt::Step::Row) {
        return nullptr;
    }
    auto filter = std::make_unique<StFilter>();
    filter->Zone = query.Text(0);
    filter->Listed = static_cast<int>(query.Int(1));
    filter->RemoveStatus = static_cast<int>(query.Int(2));
    filter->RemoveStartDigit = query.Int(3) != 0 ? 1 : 0;
    filter->RemoveStart = query.Text(4);
    filter->RemoveEnd = query.Text(5);
    filter->RemoveContain = query.Text(6);
    filter->RemoveExactly = query.Text(7);
    filter->RemoveNotStartDigit = query.Int(8) != 0 ? 1 : 0;
    filter->RemoveNotStart = query.Text(9);
    filter->RemoveNotEnd = query.Text(10);
    filter->RemoveNotContain = query.Text(11);
    filter->EliminateRegistered = static_cast<int>(query.Int(12));
    filter->ExpireMoreThan = static_cast<int>(query.Int(13));
    return filter;
}

// ---------------------------------------------------------------- engine table

int CDomainDatabase::LoadEngines() {
    std::lock_guard lock(m_csDatabase);
    if (!m_pDB.IsOpen()) {
        return DBR_NOT_OPEN;
    }
    SqliteStmt query = m_pDB.Prepare(
        "SELECT Name, Directory, Site, Query, QueryNext, Xstart, Xstep, QueryListed, "
        "ListedSearchFor, QueryLinkTo, SearchFor, SearchForNum, LinkToResPos FROM [Engines]");
    if (!query.ok()) {
        return DBR_NOT_FOUND;  // the previous table stays in place
    }
    auto table = std::make_shared<std::vector<StEngine>>();
    // A read error part way keeps the rows read so far: the table stays usable.
    while (query.Next() == SqliteStmt::Step::Row) {
        StEngine engine;
        engine.Name = query.Text(0);
        engine.Directory = query.Int(1) != 0 ? 1 : 0;
        engine.Site = query.Text(2);
        engine.Query = query.Text(3);
        engine.QueryNext = query.Text(4);
        engine.Xstart = static_cast<int>(query.Int(5));
        engine.Xstep = static_cast<int>(query.Int(6));
        engine.QueryListed = query.Text(7);
        engine.ListedSearchFor = query.Text(8);
        engine.QueryLinkTo = query.Text(9);
        engine.SearchFor = query.Text(10);
        engine.SearchForNum = static_cast<int>(query.Int(11));
        engine.LinkToResPos = static_cast<int>(query.Int(12));
        table->push_back(std::move(engine));
    }
    const bool usable = !table->empty() && !table->front().Query.empty();
    {
        // Jobs that hold the previous table keep it alive until they end.
        std::lock_guard engines(m_csEngines);
        m_pEngineQueries = std::move(table);
    }
    return usable ? DBR_OK : DBR_NOT_FOUND;
}

EngineTable CDomainDatabase::GetEngineTable() const {
    std::lock_guard engines(m_csEngines);
    return m_pEngineQueries;
}

const StEngine* CDomainDatabase::FindEngine(const std::vector<StEngine>& table,
                                            std::string_view name) const {
    for (const StEngine& engine : table) {
        if (engine.Name == name) {
            return &engine;
        }
    }
    return nullptr;
}

int CDomainDatabase::GetEngineQuery(std::string_view name, int& directory, std::string& site,
                                    std::string& query, std::string& queryNext, int& xstart,
                                    int& xstep) const {
    const EngineTable table = GetEngineTable();
    if (!table) {
        return DBR_NOT_OPEN;
    }
    query.clear();
    const StEngine* engine = FindEngine(*table, name);
    if (engine == nullptr) {
        return DBR_NOT_FOUND;
    }
    directory = engine->Directory;
    site = engine->Site;
    query = engine->Query;
    queryNext = engine->QueryNext;
    xstart = engine->Xstart;
    xstep = engine->Xstep;
    return query.empty() ? DBR_NOT_FOUND : DBR_OK;
}

int CDomainDatabase::GetListedQuery(std::string_view name, int& directory, std::string& queryListed,
                                    std::string& listedSearchFor) const {
    const EngineTable table = GetEngineTable();
    if (!table) {
        return DBR_NOT_OPEN;
    }
    queryListed.clear();
    const StEngine* engine = FindEngine(*table, name);
    if (engine == nullptr) {
        return DBR_NOT_FOUND;
    }
    directory = engine->Directory;
    queryListed = engine->QueryListed;
    listedSearchFor = engine->ListedSearchFor;
    return queryListed.empty() ? DBR_NOT_FOUND : DBR_OK;
}

int CDomainDatabase::GetLinkToQuery(std::string_view name, int& directory, std::string& query,
                                    std::string& searchFor, int& searchForNum,
                                    int& linkToResPos) const {
    const EngineTable table = GetEngineTable();
    if (!table) {
        return DBR_NOT_OPEN;
    }
    query.clear();
    const StEngine* engine = FindEngine(*table, name);
    if (engine == nullptr) {
        return DBR_NOT_FOUND;
    }
    directory = engine->Directory;
    if (engine->Directory != 0) {
        query = engine->QueryListed;
        searchFor = engine->ListedSearchFor;
        searchForNum = 0;
        linkToResPos = 0;
    } else {
        query = engine->QueryLinkTo;
        searchFor = engine->SearchFor;
        searchForNum = engine->SearchForNum;
        linkToResPos = engine->LinkToResPos;
    }
    return query.empty() ? DBR_NOT_FOUND : DBR_OK;
}

std::unique_ptr<StEngine> CDomainDatabase::GetEngine(std::string_view name) const {
    const EngineTable table = GetEngineTable();
    if (!table) {
        return nullptr;
    }
    const StEngine* engine = FindEngine(*table, name);
    if (engine == nullptr) {
        return nullptr;
    }
    // The dialog edits the templates and the paging numbers; the search texts stay out.
    auto copy = std::make_unique<StEngine>();
    copy->Directory = engine->Directory;
    copy->Site = engine->Site;
    copy->Query = engine->Query;
    copy->QueryNext = engine->QueryNext;
    copy->Xstart = engine->Xstart;
    copy->Xstep = engine->Xstep;
    copy->QueryListed = engine->QueryListed;
    copy->QueryLinkTo = engine->QueryLinkTo;
    return copy;
}

int CDomainDatabase::SaveEngine(const StEngine* record) {
    if (record == nullptr) {
        return DBR_NOT_OPEN;
    }
    std::lock_guard lock(m_csDatabase);
    if (!m_pDB.IsOpen()) {
        return DBR_NOT_OPEN;
    }
    SqliteStmt statement = m_pDB.Prepare(
        "UPDATE [Engines] SET Query=?1, QueryNext=?2, Xstart=?3, Xstep=?4, QueryListed=?5, "
        "QueryLinkTo=?6 WHERE Name=?7");
    if (!statement.ok()) {
        return DBR_DAO_ERROR;
    }
    statement.Bind(1, record->Query);
    statement.Bind(2, record->QueryNext);
    statement.Bind(3, std::int64_t{record->Xstart});
    statement.Bind(4, std::int64_t{record->Xstep});
    statement.Bind(5, record->QueryListed);
    statement.Bind(6, record->QueryLinkTo);
    statement.Bind(7, record->Name);
    if (!statement.Run()) {
        return DBR_DAO_ERROR;
    }
    LoadEngines();
    return DBR_OK;
}

int CDomainDatabase::BuildSearchCommands(std::string_view table, std::vector<std::string>& urls,
                                         std::string_view domain) {
    const EngineTable engines = GetEngineTable();
    if (!engines) {
        return DBR_NOT_OPEN;
    }
    std::lock_guard lock(m_csDatabase);
    urls.clear();
    SqliteStmt query = m_pDB.Prepare("SELECT " + std::string(kColumnList11) + " FROM " +
                                     TableRef(table) + " WHERE URL=?1");
    if (!query.ok()) {
        return DBR_DAO_ERROR;
    }
    query.Bind(1, domain);
    const SqliteStmt::Step step = query.Next();
    if (step == SqliteStmt::Step::Error) {
        return DBR_DAO_ERROR;
    }
    if (step == SqliteStmt::Step::Done) {
        return DBR_OK;
    }
    const int columns = query.ColumnCount();
    for (std::size_t i = 0; i < engines->size() && static_cast<int>(i) + 1 < columns; ++i) {
        const StEngine& engine = (*engines)[i];
        if (query.Int(static_cast<int>(i) + 1) == -1 || engine.QueryLinkTo.empty()) {
            continue;
        }
        if (auto url = BuildDomainQuery(engine.QueryLinkTo, engine.Name, domain)) {
            urls.push_back(std::move(*url));
        }
    }
    return DBR_OK;
}

// ---------------------------------------------------------------- string stack

void CDomainDatabase::PushStrStack(std::string_view command) {
    const StringStack::PushResult result = m_pStrStack.Push(command);
    if (m_pEvents == nullptr) {
        return;
    }
    if (result.flushWanted) {
        m_pEvents->FlushWanted();
    }
    if (!result.accepted || command.empty()) {
        return;
    }
    // A new domain may show at once (the owner relays it without waiting).
    if (command[0] == 'A' && command.size() > 1) {
        m_pEvents->DomainQueued(std::string(command.substr(1)));
    } else if (command[0] == 'L') {
        if (const auto facts = ParseDropFactsCommand(command)) {
            m_pEvents->DomainQueued(facts->domain);
        }
    } else if (command[0] == 'G') {
        const auto comma = command.find(',');
        if (comma != std::string_view::npos && comma > 1) {
            m_pEvents->DomainQueued(std::string(command.substr(1, comma - 1)));
        }
    }
}

bool CDomainDatabase::RunPair(const std::string& first, const std::string& second) {
    // Both statements of an update command apply together or not at all.
    if (!m_pDB.Exec("SAVEPOINT command")) {
        return false;
    }
    const bool ok = RunText(first) && RunText(second);
    if (!ok) {
        m_pDB.Exec("ROLLBACK TO command");
    }
    m_pDB.Exec("RELEASE command");
    return ok;
}

bool CDomainDatabase::ExecuteCommand(const std::string& command, FlushStatements& st) {
    if (command.empty()) {
        return true;
    }
    const std::string_view argument = std::string_view(command).substr(1);
    auto notInTables = [&](std::string_view domain) {
        // A failed existence query counts as present: the domain is skipped.
        for (SqliteStmt* exists : {&st.existsMain, &st.existsTemp}) {
            exists->Bind(1, domain);
            const SqliteStmt::Step step = exists->Next();
            exists->Reset();
            if (step != SqliteStmt::Step::Done) {
                return false;
            }
        }
        return true;
    };
    auto run = [&](SqliteStmt& statement) {
        const bool ok = statement.Run();
        if (!ok) {
            st.error = m_pDB.LastError();
        }
        statement.Reset();
        return ok;
    };
    auto runPair = [&](const std::string& first) {
        const auto where = first.find("WHERE");
        if (where == std::string::npos) {
            return true;  // an update without a WHERE is never run
        }
        const std::string tableRef = first.substr(0, first.find(']') + 1);
        const std::string second = tableRef + " " + TotalFromCounts() + first.substr(where);
        if (!RunPair(first, second)) {
            st.error = m_pDB.LastError();
            return false;
        }
        return true;
    };

    switch (command[0]) {
        case 'A':
            if (argument.empty() || !notInTables(argument)) {
                return true;
            }
            st.insertUrl.Bind(1, argument);
            return run(st.insertUrl);
        case 'D':
            st.deleteUrl.Bind(1, argument);
            return run(st.deleteUrl);
        case 'L': {
            const std::optional<DropFacts> facts = ParseDropFactsCommand(command);
            if (!facts) {
                return true;
            }
            if (notInTables(facts->domain)) {
                st.insertUrl.Bind(1, facts->domain);
                if (!run(st.insertUrl)) {
                    return false;
                }
            }
            st.recordDropFacts.Bind(1, facts->domain);
            st.recordDropFacts.Bind(2, facts->dropDate);
            st.recordDropFacts.Bind(3, facts->leftZone);
            st.recordDropFacts.Bind(4, facts->source);
            return run(st.recordDropFacts);
        }
        case 'G': {
            const auto comma = argument.find(',');
            if (comma == std::string_view::npos) {
                return true;
            }
            const std::string_view domain = argument.substr(0, comma);
            if (domain.empty() || !notInTables(domain)) {
                return true;
            }
            st.insertUrlNote.Bind(1, domain);
            st.insertUrlNote.Bind(2, argument.substr(comma + 1));
            return run(st.insertUrlNote);
        }
        case 'F': {
            const auto facts = ParseRegistryFactsCommand(argument);
            if (!facts) {
                return true;
            }
            const std::string* values[] = {&facts->URL,     &facts->Status,    &facts->Expires,
                                           &facts->Created, &facts->Registrar, &facts->Checked};
            for (int i = 0; i < 6; ++i) {
                st.upsertFacts.Bind(i + 1, *values[i]);
            }
            return run(st.upsertFacts);
        }
        case 'P':
            return runPair("UPDATE [Temp] " + std::string(argument));
        case 'U': {
            if (argument.size() < 4) {
                return true;
            }
            return runPair("UPDATE [" + std::string(argument.substr(0, 4)) + "] " +
                           std::string(argument.substr(4)));
        }
        case 'R':
        case 'S': {
            const std::string sql = command[0] == 'R' ? "UPDATE [Temp] " + std::string(argument)
                                                      : std::string(argument);
            if (!RunText(sql)) {
                st.error = m_pDB.LastError();
                return false;
            }
            return true;
        }
        default:
            return true;
    }
}

int CDomainDatabase::FlushStrStack() {
    std::lock_guard lock(m_csDatabase);
    if (!m_pDB.IsOpen()) {
        return DBR_NOT_OPEN;
    }
    std::vector<std::string> commands = m_pStrStack.TakeAll();
    if (commands.empty()) {
        return DBR_OK;
    }
    // The whole flush is one transaction; each statement form is prepared once.
    if (!m_pDB.Exec("BEGIN IMMEDIATE")) {
        m_pStrStack.Restore(std::move(commands));
        return DBR_DAO_ERROR;
    }
    FlushStatements st{
        m_pDB.Prepare("SELECT 1 FROM [Main] WHERE URL=?1 LIMIT 1"),
        m_pDB.Prepare("SELECT 1 FROM [Temp] WHERE URL=?1 LIMIT 1"),
        m_pDB.Prepare("INSERT INTO [Temp] (URL) VALUES(?1)"),
        m_pDB.Prepare("INSERT INTO [Temp] (URL, Notes) VALUES(?1, ?2)"),
        m_pDB.Prepare("DELETE FROM [Temp] WHERE URL=?1"),
        m_pDB.Prepare(kUpsertRegistryFacts),
        m_pDB.Prepare(kUpsertDropFacts),
        {},
    };

    std::vector<std::size_t> failed;
    bool transactionLost = false;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        if (ExecuteCommand(commands[i], st)) {
            continue;
        }
        // A command that fails is dropped and logged; the others still reach the table.
        failed.push_back(i);
        WriteLog("Command dropped at flush: " + st.error, LOG_NO_VALUE, commands[i]);
        if (!m_pDB.InTransaction()) {
            // SQLite gave the whole transaction up (disk full, I/O error): nothing of this
            // flush was written, so everything but the failed command waits for the next one.
            transactionLost = true;
            break;
        }
    }
    st = FlushStatements{};  // finalize before the commit

    if (!transactionLost && m_pDB.Exec("COMMIT")) {
        return failed.empty() ? DBR_OK : DBR_DAO_ERROR;
    }
    if (m_pDB.InTransaction()) {
        m_pDB.Exec("ROLLBACK");
    }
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
    m_pStrStack.Restore(std::move(keep));
    return DBR_DAO_ERROR;
}

// ---------------------------------------------------------------- work lists

int CDomainDatabase::LoadFilterLinks(std::string_view table, std::string_view condition) {
    std::vector<std::string> list;
    {
        std::lock_guard lock(m_csDatabase);
        SqliteStmt query =
            m_pDB.Prepare("SELECT URL FROM " + TableRef(table) + std::string(condition));
        SqliteStmt::Step step = SqliteStmt::Step::Error;
        while (query.ok() && (step = query.Next()) == SqliteStmt::Step::Row) {
            list.emplace_back(query.Text(0));
        }
        if (step != SqliteStmt::Step::Done) {
            SetFilterLinks({});
            return DBR_DAO_ERROR;
        }
    }
    SetFilterLinks(std::move(list));
    return DBR_OK;
}

int CDomainDatabase::LoadFilterLinksFromGrid(std::string_view /*table*/,
                                             const std::vector<std::string>& selected) {
    SetFilterLinks(selected);
    return DBR_OK;
}

int CDomainDatabase::SetFilterLinks(std::vector<std::string> list) {
    auto fresh = std::make_shared<WorkList>(std::move(list));
    std::lock_guard lock(m_csFilterList);
    m_pStrBufFilterLinks = std::move(fresh);
    return DBR_OK;
}

std::string CDomainDatabase::PopFilterLink() {
    const std::shared_ptr<WorkList> list = FilterLinks();
    return list ? list->Pop() : std::string();
}

std::shared_ptr<WorkList> CDomainDatabase::FilterLinks() const {
    std::lock_guard lock(m_csFilterList);
    return m_pStrBufFilterLinks;
}

std::shared_ptr<WorkList> CDomainDatabase::MonitorLinks() const {
    std::lock_guard lock(m_csMonitor);
    return m_pStrBufMonitorLinks;
}

int CDomainDatabase::LoadMonitorLinks(int n) {
    std::vector<std::string> links;
    std::vector<std::string> engines;
    int rc = DBR_OK;
    {
        std::lock_guard lock(m_csDatabase);
        SqliteStmt query = m_pDB.Prepare("SELECT " + std::string(kColumnList11) +
                                         " FROM [Main] WHERE Monitoring<>0");
        SqliteStmt::Step step = SqliteStmt::Step::Error;
        while (query.ok() && static_cast<int>(links.size()) < n &&
               (step = query.Next()) == SqliteStmt::Step::Row) {
            links.push_back("Main" + std::string(query.Text(0)));
            std::string measured;
            for (std::size_t engine = 0; engine < kEngineNames.size(); ++engine) {
                if (query.Int(static_cast<int>(engine) + 1) != -1) {
                    measured += kEngineNames[engine];
                    measured += ',';
                }
            }
            engines.push_back(std::move(measured));
        }
        if (!query.ok() || step == SqliteStmt::Step::Error) {
            links.clear();
            engines.clear();
            rc = DBR_DAO_ERROR;
        }
    }
    auto fresh = std::make_shared<WorkList>(std::move(links), std::move(engines));
    std::lock_guard lock(m_csMonitor);
    m_pStrBufMonitorLinks = std::move(fresh);
    return rc;
}

int CDomainDatabase::PopMonitorLink(std::string& entry, std::string& engines) {
    const std::shared_ptr<WorkList> list = MonitorLinks();
    return list && list->Pop(entry, engines) ? 1 : 0;
}

// ---------------------------------------------------------------- tables and grids

int CDomainDatabase::FillGrid(std::string_view table, std::vector<GridRow>& rows,
                              std::string_view columnList, std::string_view sort) {
    std::lock_guard lock(m_csDatabase);
    if (!m_pDB.IsOpen()) {
        return DBR_NOT_OPEN;
    }
    std::string sql = "SELECT " + std::string(columnList) + " FROM " + TableRef(table);
    if (!sort.empty()) {
        sql += " ORDER BY ";
        sql += sort;
    }
    rows.clear();
    SqliteStmt query = m_pDB.Prepare(sql);
    if (!query.ok()) {
        return DBR_NOT_FOUND;
    }
    const int columns = query.ColumnCount();
    std::vector<std::string> names;
    for (int c = 0; c < columns; ++c) {
        names.emplace_back(query.ColumnName(c));
    }
    SqliteStmt::Step step;
    while ((step = query.Next()) == SqliteStmt::Step::Row) {
        GridRow row(static_cast<std::size_t>(columns));
        for (int c = 0; c < columns; ++c) {
            row[static_cast<std::size_t>(c)] =
                DisplayText(c, ValueToText(names[c], query.Value(c)));
        }
        rows.push_back(std::move(row));
    }
    return step == SqliteStmt::Step::Done ? DBR_OK : DBR_NOT_FOUND;
}

int CDomainDatabase::FillGridValues(std::string_view table, GridValues& values,
                                    std::string_view sort) {
    std::lock_guard lock(m_csDatabase);
    if (!m_pDB.IsOpen()) {
        return DBR_NOT_OPEN;
    }
    values.Clear();
    // Read through SQLite's C interface: one call for a cell's value, then the value's own
    // accessors, which take no lock; texts are taken as bytes, never copied to add a NUL.
    sqlite3_stmt* query = nullptr;
    const std::string sql = CatalogueSelect(table, sort);
    if (sqlite3_prepare_v2(m_pDB.Handle(), sql.c_str(), static_cast<int>(sql.size()), &query,
                           nullptr) != SQLITE_OK) {
        sqlite3_finalize(query);
        return DBR_NOT_FOUND;
    }
    const int columns = values.ColumnCount();
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(query)) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            sqlite3_value* value = sqlite3_column_value(query, c);
            switch (sqlite3_value_type(value)) {
                case SQLITE_INTEGER:
                    values.AddInteger(sqlite3_value_int64(value));
                    break;
                case SQLITE_FLOAT:
                    values.AddReal(sqlite3_value_double(value));
                    break;
                case SQLITE_TEXT:
                case SQLITE_BLOB: {
                    const void* bytes = sqlite3_value_blob(value);
                    values.AddText(
                        std::string_view(static_cast<const char*>(bytes),
                                         bytes != nullptr ? sqlite3_value_bytes(value) : 0));
                    break;
                }
                default:
                    values.AddNull();
                    break;
            }
        }
        values.EndRow();
    }
    sqlite3_finalize(query);
    return step == SQLITE_DONE ? DBR_OK : DBR_NOT_FOUND;
}

int CDomainDatabase::CountRows(std::string_view table, std::string_view condition) {
    std::lock_guard lock(m_csDatabase);
    if (!m_pDB.IsOpen()) {
        return 0;
    }
    SqliteStmt query =
        m_pDB.Prepare("SELECT COUNT(*) FROM " + TableRef(table) + std::string(condition));
    if (query.Next() != SqliteStmt::Step::Row) {
        return 0;
    }
    return static_cast<int>(query.Int(0));
}

int CDomainDatabase::CountMonitored() {
    return CountRows("Main", " WHERE Monitoring<>0");
}

int CDomainDatabase::UrlExists(std::string_view domain) {
    std::lock_guard lock(m_csDatabase);
    if (!m_pDB.IsOpen()) {
        return 0;
    }
    for (const char* table : {"Main", "Temp"}) {
        SqliteStmt query =
            m_pDB.Prepare(std::string("SELECT ID FROM [") + table + "] WHERE URL=?1 LIMIT 1");
        if (!query.ok()) {
            return 1;
        }
        query.Bind(1, domain);
        const SqliteStmt::Step step = query.Next();
        if (step != SqliteStmt::Step::Done) {
            return 1;  // found, or the query failed: either way the domain counts as present
        }
    }
    return 0;
}

int CDomainDatabase::ImportDomainsFromFile(std::string_view table, const std::string& path) {
    std::lock_guard lock(m_csDatabase);
    if (!m_pDB.IsOpen()) {
        return DBR_NOT_OPEN;
    }
    std::ifstream in(path, std::ios::binary);
    if (in) {
        std::ostringstream bytes;
        bytes << in.rdbuf();
        const std::vector<std::string> lines = DecodeImportLines(bytes.str());

        if (!m_pDB.Exec("BEGIN IMMEDIATE")) {
            return DBR_OPEN_FAILED;
        }
        SqliteStmt existsMain = m_pDB.Prepare("SELECT 1 FROM [Main] WHERE URL=?1 LIMIT 1");
        SqliteStmt existsTemp = m_pDB.Prepare("SELECT 1 FROM [Temp] WHERE URL=?1 LIMIT 1");
        SqliteStmt insert = m_pDB.Prepare("INSERT INTO " + TableRef(table) + " (URL) VALUES(?1)");
        bool failed = !existsMain.ok() || !existsTemp.ok() || !insert.ok();
        for (const std::string& line : lines) {
            if (failed) {
                break;
            }
            const std::string_view candidate = ImportCandidate(line);
            if (!IsImportableCandidate(candidate)) {
                continue;
            }
            bool present = false;
            for (SqliteStmt* exists : {&existsMain, &existsTemp}) {
                exists->Bind(1, candidate);
                present = present || exists->Next() != SqliteStmt::Step::Done;
                exists->Reset();
            }
            if (present) {
                continue;
            }
            insert.Bind(1, candidate);
            failed = !insert.Run();
            insert.Reset();
        }
        existsMain = SqliteStmt();
        existsTemp = SqliteStmt();
        insert = SqliteStmt();
        // The rows inserted before an error stay.
        if (!m_pDB.Exec("COMMIT")) {
            m_pDB.Exec("ROLLBACK");
            return DBR_OPEN_FAILED;
        }
        if (failed) {
            return DBR_OPEN_FAILED;
        }
    }
    if (m_pEvents != nullptr) {
        m_pEvents->ImportDone();
    }
    return DBR_OK;
}

int CDomainDatabase::DeleteSelected(std::string_view table,
                                    const std::vector<std::string>& selected) {
    std::lock_guard lock(m_csDatabase);
    if (!m_pDB.IsOpen()) {
        return DBR_NOT_OPEN;
    }
    if (!m_pDB.Exec("BEGIN IMMEDIATE")) {
        return DBR_DAO_ERROR;
    }
    SqliteStmt statement = m_pDB.Prepare("DELETE FROM " + TableRef(table) + " WHERE URL=?1");
    bool ok = statement.ok();
    for (const std::string& url : selected) {
        if (!ok) {
            break;
        }
        statement.Bind(1, url);
        ok = statement.Run();
        statement.Reset();
    }
    statement = SqliteStmt();
    // The rows deleted before an error stay deleted; the error is reported.
    if (!m_pDB.Exec("COMMIT")) {
        m_pDB.Exec("ROLLBACK");
        return DBR_DAO_ERROR;
    }
    return ok ? DBR_OK : DBR_DAO_ERROR;
}

int CDomainDatabase::MoveAllToMain() {
    std::lock_guard lock(m_csDatabase);
    if (!m_pDB.IsOpen()) {
        return DBR_NOT_OPEN;
    }
    // One transaction: a row is never left in both tables, nor lost between them.
    const std::string columns = StoredColumnListText();
    const bool ok =
        m_pDB.Exec("BEGIN IMMEDIATE") &&
        RunText("INSERT INTO [Main] (" + columns + ") SELECT " + columns + " FROM [Temp]") &&
        RunText("DELETE FROM [Temp]") && m_pDB.Exec("COMMIT");
    if (!ok) {
        if (m_pDB.InTransaction()) {
            m_pDB.Exec("ROLLBACK");
        }
        return DBR_DAO_ERROR;
    }
    return DBR_OK;
}

int CDomainDatabase::MoveSelected(std::string_view from, std::string_view to,
                                  const std::vector<std::string>& selected) {
    std::lock_guard lock(m_csDatabase);
    if (!m_pDB.IsOpen()) {
        return DBR_NOT_OPEN;
    }
    const std::string columns = StoredColumnListText();
    if (!m_pDB.Exec("BEGIN IMMEDIATE")) {
        return DBR_DAO_ERROR;
    }
    SqliteStmt insert = m_pDB.Prepare("INSERT INTO " + TableRef(to) + " (" + columns + ") SELECT " +
                                      columns + " FROM " + TableRef(from) + " WHERE URL=?1");
    SqliteStmt remove = m_pDB.Prepare("DELETE FROM " + TableRef(from) + " WHERE URL=?1");
    bool ok = insert.ok() && remove.ok();
    for (const std::string& url : selected) {
        if (!ok) {
            break;
        }
        // Each row moves whole: copied and deleted together, or not at all.
        m_pDB.Exec("SAVEPOINT move");
        insert.Bind(1, url);
        remove.Bind(1, url);
        ok = insert.Run() && remove.Run();
        insert.Reset();
        remove.Reset();
        if (!ok) {
            m_pDB.Exec("ROLLBACK TO move");
        }
        m_pDB.Exec("RELEASE move");
    }
    insert = SqliteStmt();
    remove = SqliteStmt();
    // The rows moved before an error stay moved.
    if (!m_pDB.Exec("COMMIT")) {
        m_pDB.Exec("ROLLBACK");
        return DBR_DAO_ERROR;
    }
    return ok ? DBR_OK : DBR_DAO_ERROR;
}

// ---------------------------------------------------------------- export

int CDomainDatabase::ExportTable(std::string_view table, std::string_view columnList,
                                 const std::string& path) {
    if (columnList.empty()) {
        return IsOpen() ? DBR_NO_FIELDS : DBR_NOT_OPEN;
    }
    return WriteCsv("SELECT " + std::string(columnList) + " FROM " + TableRef(table), columnList,
                    nullptr, path);
}

int CDomainDatabase::ExportTable(std::string_view table, const std::string& path) {
    std::vector<ColumnKind> kinds;
    for (const ColumnSpec& column : GridColumns()) {
        kinds.push_back(column.kind);
    }
    return WriteCsv(CatalogueSelect(table), ColumnListText(), &kinds, path);
}

int CDomainDatabase::WriteCsv(const std::string& sql, std::string_view header,
                              const std::vector<ColumnKind>* kinds, const std::string& path) {
    std::lock_guard lock(m_csDatabase);
    if (!m_pDB.IsOpen()) {
        return DBR_NOT_OPEN;
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return DBR_FILE_FAILED;
    }
    std::string line(header);
    line += "\r\n";
    bool written = std::fwrite(line.data(), 1, line.size(), file) == line.size();

    SqliteStmt query = m_pDB.Prepare(sql);
    SqliteStmt::Step step = SqliteStmt::Step::Error;
    if (query.ok()) {
        // The value rules go by the catalogue's kinds, or by the names the query gives back.
        const int columns = query.ColumnCount();
        std::vector<ColumnKind> columnKinds;
        for (int c = 0; c < columns; ++c) {
            const ColumnSpec* spec = FindColumn(query.ColumnName(c));
            columnKinds.push_back(kinds != nullptr && c < static_cast<int>(kinds->size())
                                      ? (*kinds)[static_cast<std::size_t>(c)]
                                  : spec != nullptr ? spec->kind
                                                    : ColumnKind::Text);
        }
        std::vector<std::string> texts(static_cast<std::size_t>(columns));
        while (written && (step = query.Next()) == SqliteStmt::Step::Row) {
            for (int c = 0; c < columns; ++c) {
                texts[c] = ValueToText(columnKinds[c], query.Value(c));
            }
            line.clear();
            AppendCsvRow(line, texts);
            written = std::fwrite(line.data(), 1, line.size(), file) == line.size();
        }
    }
    written = (std::fclose(file) == 0) && written;
    if (!written) {
        return DBR_FILE_FAILED;
    }
    return step == SqliteStmt::Step::Done ? DBR_OK : DBR_NOT_FOUND;
}
