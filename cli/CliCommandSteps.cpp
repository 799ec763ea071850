/*
 * Shared steps for the command handlers: option checks that read comma-separated lists, table
 * names and whole numbers, and database steps that resolve domains and run batches. The checks
 * return a usage message or nullopt and never touch the database, so a handler can run all of them
 * before it opens anything. The database steps open the session's database on demand and turn
 * every outcome into an exit code through the session's Usage and Fail. A handler usually checks
 * its options first, then resolves its domains with TableDomains or StoredDomains, then starts its
 * job with RunBatch or RunTableCheck.
 */
#include "cli/CliCommandSteps.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>
#include <unordered_set>

#include "app/CVexmoorDoc.h"
#include "base/FieldChecks.h"
#include "base/PlainText.h"
#include "cli/CliCommands.h"
#include "cli/CliSession.h"
#include "db/CellText.h"
#include "db/ColumnCatalogue.h"
#include "db/DbResult.h"

// Splits at each comma, trims each piece and looks it up with FindColumn. Columns found before an
// unknown name stay appended to `columns`. For example, "a, b" appends the column of a, then the
// column of b.
std::optional<std::string> CheckColumnList(std::string_view list,
                                           std::vector<const ColumnInfo*>& columns) {
    while (true) {
        const auto comma = list.find(',');
        const std::string_view name = TrimBlanks(list.substr(0, comma));
        const ColumnInfo* column = FindColumn(name);
        if (column == nullptr) {
            return "unknown column '" + std::string(name) + "'";
        }
        columns.push_back(column);
        // The last piece has no comma after it, and substr(0, npos) has already taken the whole
        // remainder, so the loop ends here.
        if (comma == std::string_view::npos) {
            return std::nullopt;
        }
        // Drops the item and its comma. A trailing comma, as in "a,", leaves an empty item for the
        // next pass.
        list.remove_prefix(comma + 1);
    }
}

// `checked` is never cleared, so boxes the caller set stay set, and boxes set before an unknown
// item stay set after the error. The inner loop does not stop at the first match, so every name
// equal to the item is checked, and an item repeated in the list just checks the same box again.
std::optional<std::string> CheckNameList(std::string_view list,
                                         std::span<const std::string_view> names,
                                         std::span<bool> checked, std::string_view what,
                                         EmptyItem empty) {
    while (true) {
        const std::size_t comma = list.find(',');
        const std::string_view item = TrimBlanks(list.substr(0, comma));
        // With Skipped, an empty item is passed over. With Refused, it goes to the comparison like
        // any other item and fails unless one of the names is itself empty, which gives "unknown
        // WHAT ''".
        if (!item.empty() || empty == EmptyItem::Refused) {
            bool known = false;
            for (std::size_t i = 0; i < names.size(); ++i) {
                if (EqualsNoCase(item, names[i])) {
                    checked[i] = known = true;
                }
            }
            if (!known) {
                // The list of choices is built only on an error, joining every name with ", ".
                std::string choices;
                for (const std::string_view name : names) {
                    choices += choices.empty() ? "" : ", ";
                    choices += name;
                }
                return "unknown " + std::string(what) + " '" + std::string(item) + "' (one of " +
                       choices + ")";
            }
        }
        if (comma == std::string_view::npos) {
            return std::nullopt;
        }
        list.remove_prefix(comma + 1);
    }
}

// Reads checked[i] for each name, so `checked` must be at least as long as `names`.
std::vector<std::string> CheckedNames(std::span<const std::string_view> names,
                                      std::span<const bool> checked) {
    std::vector<std::string> result;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (checked[i]) {
            result.emplace_back(names[i]);
        }
    }
    return result;
}

std::optional<std::string> CheckIntegerOption(const CliArgs& args, std::string_view name, int min,
                                              int max, int& value) {
    const auto text = args.Value(name);
    // An absent option returns nullopt and leaves `value` as it is, so the caller's starting value
    // is the default (RunFind starts pages at 1).
    return text ? CheckInteger(*text, min, max, value) : std::nullopt;
}

std::optional<std::string> CheckNotBoth(const CliArgs& args, std::string_view first,
                                        std::string_view second) {
    if (args.Has(first) && args.Has(second)) {
        return "--" + std::string(first) + " and --" + std::string(second) +
               " cannot be used together";
    }
    return std::nullopt;
}

std::optional<std::string> CheckTable(std::string_view text, std::string& table) {
    // When the text matches, `table` gets the database's spelling, so "mAiN" becomes "Main". Any
    // other text leaves `table` untouched.
    for (const char* name : {"Temp", "Main"}) {
        if (EqualsNoCase(text, name)) {
            table = name;
            return std::nullopt;
        }
    }
    return "--table must be Temp or Main";
}

std::optional<std::string> CheckRequiredTable(const CliArgs& args, std::string_view command,
                                              std::string& table) {
    const auto value = args.Value("table");
    if (!value) {
        return std::string(command) + " needs --table Temp or --table Main";
    }
    return CheckTable(*value, table);
}

int RefusePositional(CliSession& session, const CliArgs& args) {
    if (!args.Positional().empty()) {
        return session.Usage("unexpected argument " + args.Positional().front());
    }
    return kExitOk;
}

// Domains found before the failure are still pushed into `stored` when some are missing. Example:
// given {"Example.com", "example.COM", "b.org"} and a row "example.com", `stored` gets
// "example.com" once and the call fails with "not in Temp: b.org".
int StoredDomains(CliSession& session, const std::string& table,
                  const std::vector<std::string>& given, std::vector<std::string>& stored) {
    std::vector<GridRow> rows;
    if (session.Doc().ReadRows(table, "URL", rows) != DBR_OK) {
        return session.Fail("cannot read table " + table);
    }
    std::unordered_map<std::string, std::string> byKey;
    for (const GridRow& row : rows) {
        if (!row.empty()) {
            // Maps each lower-cased URL to its stored spelling. When two rows differ only in case,
            // emplace keeps the first one read.
            byKey.emplace(LowerCase(row.front()), row.front());
        }
    }
    std::string missing;
    std::unordered_set<std::string> taken;
    for (const std::string& domain : given) {
        const auto it = byKey.find(LowerCase(domain));
        if (it == byKey.end()) {
            missing += missing.empty() ? domain : ", " + domain;
        } else if (taken.insert(it->first).second) {
            stored.push_back(it->second);
        }
    }
    // Every missing domain is listed in a single message before the call fails, instead of
    // stopping at the first one.
    if (!missing.empty()) {
        return session.Fail("not in " + table + ": " + missing);
    }
    return kExitOk;
}

int TableDomains(CliSession& session, const CliArgs& args, std::string_view command,
                 std::string& table, std::vector<std::string>& stored) {
    // Both usage errors are found before the database is opened, so a malformed command never
    // opens it.
    if (const auto message = CheckRequiredTable(args, command, table)) {
        return session.Usage(*message);
    }
    if (args.Positional().empty()) {
        return session.Usage(std::string(command) + " needs at least one domain");
    }
    if (const int rc = session.OpenDatabase(); rc != kExitOk) {
        return rc;
    }
    return StoredDomains(session, table, args.Positional(), stored);
}

int RunBatch(CliSession& session, const std::function<void(CVexmoorDoc&)>& start) {
    if (const int rc = session.OpenDatabase(); rc != kExitOk) {
        return rc;
    }
    // `start` runs before the wait and in the same call, so anything it captures by reference is
    // still alive when it runs.
    start(session.Doc());
    return session.WaitForBatch();
}

std::optional<std::string> CheckTableScope(const CliArgs& args, TableJobRows& rows) {
    // `rows.table` is already set when the scope check then fails.
    if (const auto message = CheckTable(args.ValueOr("table", "Temp"), rows.table)) {
        return message;
    }
    const std::string scope = LowerCase(args.ValueOr("scope", "all"));
    if (scope != "all" && scope != "unchecked") {
        // The message repeats the scope as it was given, not its lower-cased form.
        return "unknown scope '" + args.ValueOr("scope", "") + "' (one of all, unchecked)";
    }
    rows.scope = scope == "all" ? TableScope::All : TableScope::Unchecked;
    return std::nullopt;
}

int RunTableCheck(CliSession& session, const std::string& table, bool uncheckedOnly,
                  const std::function<int(CVexmoorDoc&, std::string&)>& start) {
    if (const int rc = session.OpenDatabase(); rc != kExitOk) {
        return rc;
    }
    std::string error;
    const int count = start(session.Doc(), error);
    // A negative count means `start` failed and put its reason in `error`. Zero means there was
    // nothing to check, and no batch is waited for in either case.
    if (count < 0) {
        return session.Fail(error);
    }
    if (count == 0) {
        return session.Fail("nothing to check in " + table +
                            (uncheckedOnly ? " (every row is checked)" : ""));
    }
    return session.WaitForBatch();
}
