/*
 * Defines the core commands (searching, imports, listing and editing the tables, engines,
 * settings, help), merges them with the check command groups into one table, and drives a whole
 * run in RunCli. RunCli reads the global options before the command, looks the command up, and
 * parses the remaining arguments against the command's options plus the global ones. It then
 * builds a CliSession and runs the handler. Each handler checks its options first and reports
 * usage errors through the session before it opens the database, then calls the document and maps
 * DBR_OK to kExitOk. Closing the session at the end can still turn a success into a failure.
 */
#include "cli/CliCommands.h"

#include "cli/CliCheckCommands.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

#include "app/Settings.h"
#include "base/FieldChecks.h"
#include "cli/CliCommandSteps.h"
#include "cli/CliListFormat.h"
#include "cli/CliSession.h"
#include "db/CellText.h"
#include "db/DbResult.h"
#include "db/GridValues.h"
#include "db/TextImport.h"
#include "jobs/StHarvestJob.h"
#include "jobs/StListingRequest.h"

namespace {

// ---------------------------------------------------------------- helpers

// Options every command accepts besides its own.
constexpr std::array<CliOption, 2> kGlobalOptions{{{"install-dir"}, {"db"}}};

// The engines a search can use, in the order their searches are started.
constexpr auto kSearchEngines = [] {
    // Takes the first kKeywordEngineCount names of kEngineNames. copy_n needs kEngineNames to be
    // at least that long.
    std::array<std::string_view, kKeywordEngineCount> names{};
    std::copy_n(kEngineNames.begin(), names.size(), names.begin());
    return names;
}();

// A cell as one field of a tab-separated line: tabs and line breaks become blanks.
std::string Field(std::string_view text) {
    // Each tab, CR or LF becomes one blank, so "a\r\nb" becomes "a  b" with two blanks.
    std::string field(text);
    std::replace_if(
        field.begin(), field.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; },
        ' ');
    return field;
}

void WriteLine(std::ostream& out, const std::vector<std::string>& fields) {
    // Fields are separated by tabs and the line ends with a newline. An empty vector writes only
    // "\n".
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            out << '\t';
        }
        out << Field(fields[i]);
    }
    out << '\n';
}

// Fails unless every domain is a row of `table`.
int RequireRows(CliSession& session, const std::string& table,
                const std::vector<std::string>& domains) {
    // The resolved spellings are thrown away: only the check for missing domains matters here.
    std::vector<std::string> stored;
    return StoredDomains(session, table, domains, stored);
}

// ---------------------------------------------------------------- find

constexpr std::array<CliOption, 8> kFindOptions{{{"keyword"},
                                                 {"address"},
                                                 {"engines"},
                                                 {"pages"},
                                                 {"url-including"},
                                                 {"url-excluding"},
                                                 {"page-including"},
                                                 {"page-excluding"}}};

// The order of the checks: positional arguments, then --pages, then the text lengths, then options
// that conflict, then the required start, then the engine names. Every one of them runs before the
// database is opened.
int RunFind(CliSession& session, const CliArgs& args) {
    if (const int rc = RefusePositional(session, args); rc != kExitOk) {
        return rc;
    }
    int pages = 1;
    if (const auto message = CheckIntegerOption(args, "pages", 1, 10, pages)) {
        return session.Usage(*message);
    }
    struct TextField {
        std::string_view option;
        int limit;
    };
    // Each text option has its own length limit. An absent option is checked as "" through
    // ValueOr.
    constexpr std::array<TextField, 6> kTexts{{{"address", 100},
                                               {"keyword", 100},
                                               {"url-including", 100},
                                               {"url-excluding", 100},
                                               {"page-including", 255},
                                               {"page-excluding", 255}}};
    for (const TextField& text : kTexts) {
        if (const auto message = CheckLength(args.ValueOr(text.option, ""), text.limit)) {
            return session.Usage(*message);
        }
    }
    if (const auto message = CheckNotBoth(args, "keyword", "address")) {
        return session.Usage(*message);
    }
    // CheckNotBoth has already refused --keyword together with --address, so this test only stops
    // --engines from reaching a crawl.
    if (args.Has("address") && args.Has("engines")) {
        return session.Usage("--engines goes with --keyword, not with --address");
    }
    const std::string keyword = args.ValueOr("keyword", "");
    const std::string address = args.ValueOr("address", "");
    // An address of 4 characters or fewer means a keyword search, as "www." does.
    const bool crawl = address.size() >= 5;
    if (keyword.empty() && !crawl) {
        return session.Usage("Error: Starting Keyword or Address must be entered!");
    }

    // The checked engines, in the order of the search page whatever the order given.
    std::array<bool, kSearchEngines.size()> checked{};
    // When --engines is absent, the default list is checked in its place. Names match in any case,
    // and the boxes follow the order of kSearchEngines, not the order of the list.
    if (const auto message = CheckNameList(args.ValueOr("engines", "MSN,Yahoo,AllTheWeb"),
                                           kSearchEngines, checked, "engine", EmptyItem::Refused)) {
        return session.Usage(*message);
    }

    // The request is captured by reference and moved into the document inside RunBatch. That is
    // safe because RunBatch calls the lambda before it returns.
    auto request = std::make_unique<StHarvestJob>();
    if (!crawl) {
        // A crawl leaves pStrEngines empty, so any engines that were checked are dropped.
        request->pStrEngines = CheckedNames(kSearchEngines, checked);
    }
    // --pages counts from 1 but nPages from 0, so --pages 3 gives nPages 2.
    request->nPages = pages - 1;
    request->strStartAddress = crawl ? address : std::string("www.");
    request->strKeyword = keyword;
    request->strUrlIncluding = args.ValueOr("url-including", "");
    request->strUrlExcluding = args.ValueOr("url-excluding", "");
    request->strPageIncluding = args.ValueOr("page-including", "");
    request->strPageExcluding = args.ValueOr("page-excluding", "");
    return RunBatch(session,
                    [&request](CVexmoorDoc& doc) { doc.StartFindDomains(std::move(request)); });
}

// ---------------------------------------------------------------- imports

int RunImportFile(CliSession& session, const CliArgs& args) {
    if (args.Positional().size() != 1) {
        return session.Usage("import-file takes one file");
    }
    const std::string& path = args.Positional().front();
    // The database's import takes a missing file for an empty one: say so instead.
    std::error_code ec;
    // `ec` absorbs filesystem errors, so a path that cannot be examined counts as unreadable. The
    // ifstream test also refuses a regular file that cannot be opened.
    if (!std::filesystem::is_regular_file(path, ec) || !std::ifstream(path)) {
        return session.Fail("cannot read " + path);
    }
    if (const int rc = session.OpenDatabase(); rc != kExitOk) {
        return rc;
    }
    std::size_t skipped = 0;
    // A failure is on stderr already, with its reason.
    if (session.Doc().ImportTextFile(path, &skipped) != DBR_OK) {
        return kExitFailure;
    }
    // Lines the import skipped are reported as a note and do not change the exit code.
    if (skipped > 0) {
        session.Note(SkippedLinesText(skipped));
    }
    return kExitOk;
}

constexpr std::array<CliOption, 6> kImportListingOptions{
    {{"status"}, {"days"}, {"text1"}, {"cond1"}, {"text2"}, {"cond2"}}};

int RunImportListing(CliSession& session, const CliArgs& args) {
    if (const int rc = RefusePositional(session, args); rc != kExitOk) {
        return rc;
    }
    struct Choice {
        std::string_view option;
        std::string_view fallback;
        std::vector<std::string_view> allowed;
        std::string_view allowedText;
    };
    // Each value is compared as exact text against its list, so "07" is refused for --days. Every
    // fallback is in its own list, so absent options always pass.
    const std::array<Choice, 4> choices{{
        {"status", "0", {"0", "1", "2"}, "0, 1 or 2"},
        {"days", "60", {"1", "7", "30", "60"}, "1, 7, 30 or 60"},
        {"cond1", "1", {"1", "2", "3"}, "1, 2 or 3"},
        {"cond2", "1", {"1", "2", "3", "-1", "-2", "-3"}, "1, 2, 3, -1, -2 or -3"},
    }};
    std::array<std::string, 4> values;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        const Choice& choice = choices[i];
        values[i] = args.ValueOr(choice.option, choice.fallback);
        if (std::find(choice.allowed.begin(), choice.allowed.end(), values[i]) ==
            choice.allowed.end()) {
            return session.Usage("--" + std::string(choice.option) + " must be " +
                                 std::string(choice.allowedText));
        }
    }
    auto request = std::make_unique<StListingRequest>();
    // `values` follows the order of `choices`: status, days, cond1, cond2.
    request->strStatus = values[0];
    request->strDays = values[1];
    request->strCond1 = values[2];
    request->strCond2 = values[3];
    // --text1 and --text2 are passed on without any check.
    request->strText1 = args.ValueOr("text1", "");
    request->strText2 = args.ValueOr("text2", "");
    return RunBatch(session,
                    [&request](CVexmoorDoc& doc) { doc.StartSiteImport(std::move(request)); });
}

// ---------------------------------------------------------------- tables

constexpr std::array<CliOption, 6> kListOptions{
    {{"table"}, {"sort"}, {"asc", false}, {"desc", false}, {"columns"}, {"format"}}};

// The checks run in this order: table (Temp by default), --asc with --desc, format (any case),
// then the sort column.
int RunList(CliSession& session, const CliArgs& args) {
    if (const int rc = RefusePositional(session, args); rc != kExitOk) {
        return rc;
    }
    std::string table;
    if (const auto message = CheckTable(args.ValueOr("table", "Temp"), table)) {
        return session.Usage(*message);
    }
    if (const auto message = CheckNotBoth(args, "asc", "desc")) {
        return session.Usage(*message);
    }
    const std::string format = LowerCase(args.ValueOr("format", "text"));
    if (format != "text" && format != "csv" && format != "json") {
        return session.Usage("unknown format '" + args.ValueOr("format", "") +
                             "' (one of text, csv, json)");
    }
    const ColumnInfo* sort = nullptr;
    if (const auto column = args.Value("sort")) {
        // The sort column is trimmed before the lookup, but the error message shows it as it was
        // given.
        sort = FindColumn(TrimBlanks(*column));
        if (sort == nullptr) {
            return session.Usage("unknown column '" + *column + "'");
        }
    } else if (args.Has("asc") || args.Has("desc")) {
        return session.Usage("--asc and --desc go with --sort");
    }
    // As a first click on a column header: descending unless asked otherwise.
    const bool ascending = args.Has("asc");
    // The text keeps its 16 columns; CSV and JSON give every column unless asked.
    std::vector<const ColumnInfo*> columns;
    // An explicit --columns keeps the list's order and overrides the default for every format.
    if (const auto list = args.Value("columns")) {
        if (const auto message = CheckColumnList(*list, columns)) {
            return session.Usage(*message);
        }
    } else {
        for (const ColumnInfo& column : GridColumns()) {
            // For text, this address test keeps only the columns that lie before
            // kColumns[kDescribedColumnCount]. csv and json take every column of GridColumns().
            if (format != "text" || &column < &kColumns[kDescribedColumnCount]) {
                columns.push_back(&column);
            }
        }
    }
    if (const int rc = session.OpenDatabase(); rc != kExitOk) {
        return rc;
    }
    // The grid has one slot per chosen column. ListTable fills it in the order of `columns`, which
    // is why the value of row r and column c is read by position below.
    GridValues rows(static_cast<int>(columns.size()));
    if (session.Doc().ListTable(table, columns, sort, ascending, rows) != DBR_OK) {
        return session.Fail("cannot read table " + table);
    }
    std::ostream& out = session.Out();
    // csv and json are written whole by their formatters. Text writes a header line of column
    // names, then one tab-separated line per row through ListText.
    if (format == "csv") {
        out << ListCsv(columns, rows);
        return kExitOk;
    }
    if (format == "json") {
        out << ListJson(columns, rows);
        return kExitOk;
    }
    std::vector<std::string> line;
    for (const ColumnInfo* column : columns) {
        line.emplace_back(column->name);
    }
    WriteLine(out, line);
    for (std::size_t row = 0; row < rows.RowCount(); ++row) {
        line.clear();
        for (std::size_t c = 0; c < columns.size(); ++c) {
            line.push_back(ListText(*columns[c], rows.Value(row, static_cast<int>(c))));
        }
        WriteLine(out, line);
    }
    return kExitOk;
}

int RunClear(CliSession& session, const CliArgs& args) {
    if (const int rc = RefusePositional(session, args); rc != kExitOk) {
        return rc;
    }
    if (const int rc = session.OpenDatabase(); rc != kExitOk) {
        return rc;
    }
    return session.Doc().ClearEvaluation() == DBR_OK ? kExitOk : kExitFailure;
}

constexpr std::array<CliOption, 1> kDeleteOptions{{{"table"}}};

// TableDomains refuses the whole command when any domain is not in the table, so nothing is
// deleted unless every domain can be.
int RunDelete(CliSession& session, const CliArgs& args) {
    std::string table;
    std::vector<std::string> stored;
    if (const int rc = TableDomains(session, args, "delete", table, stored); rc != kExitOk) {
        return rc;
    }
    // The domains as given: the database matches them without regard to case.
    return session.Doc().DeleteSelected(table, args.Positional()) == DBR_OK ? kExitOk
                                                                            : kExitFailure;
}

constexpr std::array<CliOption, 1> kMoveOptions{{{"all", false}}};

int RunMoveToMonitoring(CliSession& session, const CliArgs& args) {
    const bool all = args.Has("all");
    // This is a usage error when both --all and domains are given, or when neither is. For
    // example, --all with no domains gives true == false, so the command goes on.
    if (all == !args.Positional().empty()) {
        return session.Usage("move-to-monitoring takes --all or domains");
    }
    if (const int rc = session.OpenDatabase(); rc != kExitOk) {
        return rc;
    }
    if (all) {
        return session.Doc().AddAllToMonitoring() == DBR_OK ? kExitOk : kExitFailure;
    }
    // Single domains must already be rows of Temp. --all skips that check.
    if (const int rc = RequireRows(session, "Temp", args.Positional()); rc != kExitOk) {
        return rc;
    }
    return session.Doc().AddSelectedToMonitoring(args.Positional()) == DBR_OK ? kExitOk
                                                                              : kExitFailure;
}

// The empty option list means only the global options are accepted here.
int RunReturnUp(CliSession& session, const CliArgs& args) {
    if (args.Positional().empty()) {
        return session.Usage("return-up needs at least one domain");
    }
    if (const int rc = session.OpenDatabase(); rc != kExitOk) {
        return rc;
    }
    // Every domain must be a row of Main before any of them is returned.
    if (const int rc = RequireRows(session, "Main", args.Positional()); rc != kExitOk) {
        return rc;
    }
    return session.Doc().ReturnUp(args.Positional()) == DBR_OK ? kExitOk : kExitFailure;
}

// ---------------------------------------------------------------- engines and settings

constexpr std::array<CliOption, 6> kEngineOptions{
    {{"query"}, {"query-next"}, {"xstart"}, {"xstep"}, {"query-listed"}, {"query-linkto"}}};

void WriteEngines(std::ostream& out, const std::vector<StEngine>& engines, std::string_view only) {
    // The header is always written, even when no engine matches. `only` is compared exactly, so
    // the caller passes the stored spelling.
    WriteLine(out,
              {"Name", "Directory", "Site", "Query", "QueryNext", "Xstart", "Xstep", "QueryListed",
               "ListedSearchFor", "QueryLinkTo", "SearchFor", "SearchForNum", "LinkToResPos"});
    for (const StEngine& e : engines) {
        if (only.empty() || e.Name == only) {
            WriteLine(out, {e.Name, std::to_string(e.Directory), e.Site, e.Query, e.QueryNext,
                            std::to_string(e.Xstart), std::to_string(e.Xstep), e.QueryListed,
                            e.ListedSearchFor, e.QueryLinkTo, e.SearchFor,
                            std::to_string(e.SearchForNum), std::to_string(e.LinkToResPos)});
        }
    }
}

int RunEngines(CliSession& session, const CliArgs& args) {
    // Without a name, or with a name and no change options, engines are listed. Any change option
    // switches to editing the named engine.
    if (args.Positional().size() > 1) {
        return session.Usage("engines takes at most one engine name");
    }
    const std::string given = args.Positional().empty() ? "" : args.Positional().front();
    // The values as the Settings dialog checks them, in its order.
    struct Change {
        std::string_view option;
        bool number;
    };
    constexpr std::array<Change, 6> kChanges{{{"query", false},
                                              {"query-next", false},
                                              {"xstart", true},
                                              {"xstep", true},
                                              {"query-linkto", false},
                                              {"query-listed", false}}};
    bool changing = false;
    int xstart = 0;
    int xstep = 0;
    // Every change option that was given is checked before the database opens. Numbers go through
    // CheckInteger into xstart or xstep, and texts are limited to 255 characters.
    for (const Change& change : kChanges) {
        const auto value = args.Value(change.option);
        if (!value) {
            continue;
        }
        changing = true;
        if (change.number) {
            // Only two options are numbers, so the target is chosen by the option's name.
            int& target = change.option == "xstart" ? xstart : xstep;
            if (const auto message = CheckInteger(*value, target)) {
                return session.Usage(*message);
            }
        } else if (const auto message = CheckLength(*value, 255)) {
            return session.Usage(*message);
        }
    }
    if (changing && given.empty()) {
        return session.Usage("name the engine to change");
    }
    if (const int rc = session.OpenDatabase(); rc != kExitOk) {
        return rc;
    }
    CVexmoorDoc& doc = session.Doc();
    const EngineTable engines = doc.Engines();
    std::string name;
    // The name matches in any case and `name` receives the stored spelling. If several engines
    // match, the last one wins.
    for (const StEngine& engine : *engines) {
        if (!given.empty() && EqualsNoCase(engine.Name, given)) {
            name = engine.Name;
        }
    }
    if (!given.empty() && name.empty()) {
        return session.Fail("no engine named " + given);
    }
    if (!changing) {
        WriteEngines(session.Out(), *engines, name);
        return kExitOk;
    }
    // The record is read fresh from the database, so options that were not given keep its current
    // values through ValueOr.
    std::unique_ptr<StEngine> record = doc.Engine(name);
    if (!record) {
        return session.Fail("no engine named " + given);
    }
    record->Query = args.ValueOr("query", record->Query);
    record->QueryNext = args.ValueOr("query-next", record->QueryNext);
    record->QueryListed = args.ValueOr("query-listed", record->QueryListed);
    record->QueryLinkTo = args.ValueOr("query-linkto", record->QueryLinkTo);
    // Xstart and Xstep are written only when given. Otherwise the 0 in xstart and xstep would
    // overwrite the stored values.
    if (args.Has("xstart")) {
        record->Xstart = xstart;
    }
    if (args.Has("xstep")) {
        record->Xstep = xstep;
    }
    // The stored spelling is written back, so a name typed in a different case does not rename the
    // engine.
    record->Name = name;
    // A failure is on stderr already, with its reason.
    return doc.SaveEngine(*record) == DBR_OK ? kExitOk : kExitFailure;
}

constexpr std::array<CliOption, 2> kSettingsOptions{{{"threads"}, {"timeout"}}};

int RunSettings(CliSession& session, const CliArgs& args) {
    if (const int rc = RefusePositional(session, args); rc != kExitOk) {
        return rc;
    }
    int threads = 0;
    int timeout = 0;
    // Both ranges are checked before the install folder is opened, so a value out of range never
    // touches the settings.
    if (const auto message =
            CheckIntegerOption(args, "threads", kMinThreads, kMaxThreads, threads)) {
        return session.Usage(*message);
    }
    if (const auto message =
            CheckIntegerOption(args, "timeout", kMinTimeout, kMaxTimeout, timeout)) {
        return session.Usage(*message);
    }
    const bool threadsGiven = args.Has("threads");
    const bool timeoutGiven = args.Has("timeout");
    if (const int rc = session.OpenInstallFolder(); rc != kExitOk) {
        return rc;
    }
    // With neither option, the current values are printed and nothing is written.
    if (!threadsGiven && !timeoutGiven) {
        session.Out() << "threads\t" << SettingThreads() << "\ntimeout\t" << SettingTimeout()
                      << '\n';
        return kExitOk;
    }
    if (threadsGiven) {
        SetSettingThreads(threads);
    }
    if (timeoutGiven) {
        SetSettingTimeout(timeout);
    }
    // Written only here: any other call leaves the file (and the column order the window
    // keeps in it) alone. The file is read back, since the write itself reports nothing.
    SaveSettings(g_Settings);
    // Reads the file back into a fresh StSettings. Both values must match what was just set,
    // otherwise the write counts as failed.
    StSettings written;
    if (!LoadSettings(written) || written.nThreads != SettingThreads() ||
        written.nTimeout != SettingTimeout()) {
        return session.Fail("cannot write the settings file sets.dat");
    }
    return kExitOk;
}

int RunHelp(CliSession& session, const CliArgs& args) {
    if (const int rc = RefusePositional(session, args); rc != kExitOk) {
        return rc;
    }
    session.Out() << CliUsageText();
    return kExitOk;
}

// ---------------------------------------------------------------- the table

const auto kCommands = std::to_array<CliCommand>({
    {"find",
     "find --keyword TEXT [--engines MSN,Yahoo,...] [--pages N] [FILTERS]\n"
     "find --address HOST [--pages N] [FILTERS]",
     kFindOptions, RunFind},
    {"import-file", "import-file PATH", {}, RunImportFile},
    {"import-listing",
     "import-listing [--status 0|1|2] [--days 1|7|30|60] [--text1 T] [--cond1 1|2|3] "
     "[--text2 T] [--cond2 1|2|3|-1|-2|-3]",
     kImportListingOptions, RunImportListing},
    {"list",
     "list [--table Temp|Main] [--sort COLUMN] [--asc|--desc] [--columns C1,C2,...] "
     "[--format text|csv|json]",
     kListOptions, RunList},
    {"clear", "clear", {}, RunClear},
    {"delete", "delete --table Temp|Main DOMAIN...", kDeleteOptions, RunDelete},
    {"move-to-monitoring", "move-to-monitoring (--all | DOMAIN...)", kMoveOptions,
     RunMoveToMonitoring},
    {"return-up", "return-up DOMAIN...", {}, RunReturnUp},
    {"engines",
     "engines [NAME]\n"
     "engines NAME [--query T] [--query-next T] [--xstart N] [--xstep N] [--query-listed T] "
     "[--query-linkto T]",
     kEngineOptions, RunEngines},
    {"settings", "settings [--threads N] [--timeout SECONDS]", kSettingsOptions, RunSettings},
    {"help", "help", {}, RunHelp},
});

// The head is printed before the synopsis lines of every command and the tail after them.
constexpr std::string_view kUsageHead =
    "usage: kestrova-cli [--install-dir DIR] [--db FILE] COMMAND [ARGUMENTS]\n"
    "       kestrova-cli --help | --version\n"
    "\n"
    "Works on the database of the install folder (or --db FILE) and leaves Temp as it is.\n"
    "Exit codes: 0 done, 1 failed (also when every request of a batch failed), 2 usage "
    "error. A batch ends with a summary line on stderr.\n"
    "\n"
    "Commands:\n";

constexpr std::string_view kUsageTail =
    "\n"
    "FILTERS: [--url-including T] [--url-excluding T] [--page-including T] "
    "[--page-excluding T]\n"
    "find: engines default to MSN,Yahoo,AllTheWeb; pages 1 to 10, default 1.\n"
    "import-listing: defaults --status 0 --days 60 --cond1 1 --cond2 1.\n"
    "settings: threads 1 to 100, time-out 1 to 300 seconds.\n"
    "signals import: a web graph ranks file (.txt.gz), a Tranco list (.zip or .csv) or the\n"
    "  Majestic Million (.csv), from a file or an http(s) URL, into the install folder's\n"
    "  store; the kind is told by the name or the first line unless --kind gives it. With no\n"
    "  file, the newest web graph release's ranks (cc-domain, or --kind cc-host).\n"
    "czds: zone files from ICANN's CZDS with CzdsUser= and CzdsPassword= of services.ini,\n"
    "  each at most once a day into the install folder's zones/, then their diff.\n"
    "archive: exit 1 when every request to the archive failed; Ctrl+C stops.\n"
    "filter --remove-status MASK: the sum of 1 Can't connect, 2 Can't find server, 4 file not\n"
    "  found, 8 permission denied, 16 name not resolved, 32 connection reset, 64 URL redirect,\n"
    "  128 URL ok.\n";

// The usage lines of a command: "usage: kestrova-cli " before the first, aligned below it.
std::string Synopsis(std::string_view synopsis, std::string_view first, std::string_view next) {
    // Prefixes the first line with `first` and each later line with `next`, and ends each line
    // with a newline. For example, "a\nb" with "usage: X " and "       X " gives "usage: X a\n
    // X b\n". An empty synopsis gives "".
    std::string text;
    bool firstLine = true;
    while (!synopsis.empty()) {
        const auto end = synopsis.find('\n');
        text += firstLine ? first : next;
        text += synopsis.substr(0, end);
        text += '\n';
        firstLine = false;
        // A synopsis that ends in a newline stops the loop without adding an empty extra line.
        synopsis = end == std::string_view::npos ? std::string_view() : synopsis.substr(end + 1);
    }
    return text;
}

}  // namespace

std::span<const CliCommand> CliCommandTable() {
    // The table is built once, on the first call. It holds the core commands without help, then
    // the groups in a fixed order, then help last so that help ends the usage listing. The span
    // points into this static vector and stays valid for the whole run.
    static const std::vector<CliCommand> table = [] {
        std::vector<CliCommand> all(kCommands.begin(), kCommands.end() - 1);  // "help" last
        for (const auto group :
             {FilterCommands(), PopularityCommands(), MonitorCommands(), DropCommands(),
              SignalsCommands(), RegistryCommands(), ScheduleCommands()}) {
            all.insert(all.end(), group.begin(), group.end());
        }
        all.push_back(kCommands.back());
        return all;
    }();
    return table;
}

const CliCommand* FindCliCommand(std::string_view name) {
    // Names are compared exactly, in their case, and the first match is returned. The result is
    // null when no command matches.
    for (const CliCommand& command : CliCommandTable()) {
        if (command.name == name) {
            return &command;
        }
    }
    return nullptr;
}

std::string CliUsageText() {
    std::string text(kUsageHead);
    for (const CliCommand& command : CliCommandTable()) {
        // Every line of every synopsis is indented by two blanks.
        text += Synopsis(command.synopsis, "  ", "  ");
    }
    text += kUsageTail;
    return text;
}

// Returns kExitOk, kExitUsage, or whatever the command and the session's close give. Usage errors
// found before a session exists are written to `err` together with the full usage text.
int RunCli(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    const auto usageError = [&err](std::string_view message) {
        err << "kestrova-cli: " << message << '\n' << CliUsageText() << std::flush;
        return kExitUsage;
    };

    // Global options before the command; they may also follow it.
    std::size_t commandAt = 0;
    // Scans the leading arguments that begin with "-". --help, -h and --version are answered at
    // once. A global option written as "--db FILE" skips two arguments; "--db=FILE" or any other
    // dash argument skips one. For example, ["--db", "x.db", "list"] puts the command at index 2.
    while (commandAt < args.size() && args[commandAt].rfind("-", 0) == 0) {
        const std::string& arg = args[commandAt];
        if (arg == "--help" || arg == "-h") {
            out << CliUsageText();
            return kExitOk;
        }
        if (arg == "--version") {
            out << "kestrova-cli " << KESTROVA_VERSION << '\n';
            return kExitOk;
        }
        const bool separateValue =
            std::any_of(kGlobalOptions.begin(), kGlobalOptions.end(),
                        [&arg](const CliOption& o) { return arg == "--" + std::string(o.name); });
        commandAt += separateValue ? 2 : 1;
    }
    CliArgs globals;
    std::string error;
    // std::min is needed because a trailing "--db" without a value pushes commandAt one past the
    // end. Parse then reports the missing value.
    if (!globals.Parse(args.first(std::min(commandAt, args.size())), kGlobalOptions, error)) {
        return usageError(error);
    }
    if (!globals.Positional().empty()) {
        return usageError("unexpected argument " + globals.Positional().front());
    }
    if (commandAt >= args.size()) {
        return usageError("no command given");
    }
    const CliCommand* command = FindCliCommand(args[commandAt]);
    if (command == nullptr) {
        return usageError("unknown command '" + args[commandAt] + "'");
    }

    // The command's own usage lines serve both "--help" and the usage errors the session reports.
    const std::string usage =
        Synopsis(command->synopsis, "usage: kestrova-cli ", "       kestrova-cli ");
    const auto rest = args.subspan(commandAt + 1);
    // "--help" counts only before "--". After "--" it is an ordinary positional argument.
    const auto optionsEnd = std::find(rest.begin(), rest.end(), "--");
    if (std::find(rest.begin(), optionsEnd, "--help") != optionsEnd) {
        out << usage;
        return kExitOk;
    }

    // The global options are added to the command's options so that they may also follow the
    // command.
    std::vector<CliOption> options(command->options.begin(), command->options.end());
    options.insert(options.end(), kGlobalOptions.begin(), kGlobalOptions.end());
    CliArgs commandArgs;
    const bool parsed = commandArgs.Parse(rest, options, error);
    for (const CliOption& global : kGlobalOptions) {
        // A global option given both before and after the command is refused. This is checked only
        // when parsing succeeded.
        if (parsed && globals.Has(global.name) && commandArgs.Has(global.name)) {
            return usageError("--" + std::string(global.name) + " is given twice");
        }
    }
    const auto global = [&](std::string_view name) {
        // The value given before the command wins, then the one given after it, then "".
        return globals.Value(name).value_or(commandArgs.ValueOr(name, ""));
    };
    // The session is built before a parse error is reported, so that the error comes out with the
    // command's usage lines.
    CliSession session(global("install-dir"), global("db"), out, err);
    session.SetUsage(usage);
    if (!parsed) {
        return session.Usage(error);
    }
    for (const char* name : {"install-dir", "db"}) {
        // An empty value, as with "--db=", is refused here, because "" would be read as "not
        // given".
        if ((globals.Has(name) || commandArgs.Has(name)) && global(name).empty()) {
            return session.Usage("--" + std::string(name) + " needs a value");
        }
    }
    int rc = command->run(session, commandArgs);
    // What the jobs queued is written before the program ends; a database step that failed
    // anywhere in the run (its line is on stderr) makes the exit code 1.
    if (const int closed = session.Close(); rc == kExitOk) {
        rc = closed;
    }
    // Flushing and then testing the stream turns a failed write to standard output into exit code
    // 1.
    out.flush();
    if (!out) {
        return session.Fail("cannot write to standard output");
    }
    return rc;
}
