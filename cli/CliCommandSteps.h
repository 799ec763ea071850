#pragma once
// The steps the commands of kestrova-cli have in common: reading option values (names in any
// case, comma-separated lists, --table, whole numbers in a range), refusing what a command does
// not take, finding the domains a command acts on, and running a batch to its end. The checks
// return the message of a usage error, nothing when the value passes, as the field checks do;
// the steps that touch the database return the exit code.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/PlainText.h"
#include "cli/CliArgs.h"

class CliSession;
struct ColumnInfo;
class CVexmoorDoc;
struct TableJobRows;

// ---------------------------------------------------------------- text

// EqualsNoCase, LowerCase and TrimBlanks come from the plain text rules.

// ---------------------------------------------------------------- option checks

// What a comma-separated list does with an item that is empty or only blanks.
enum class EmptyItem { Refused, Skipped };

// Checks the names of a comma-separated list against `names` (each item without its blanks, in
// any case): checked[i] is set for names[i]. "unknown WHAT 'ITEM' (one of NAME, ...)" for an
// item that is none of them. `checked` has one box per name.
std::optional<std::string> CheckNameList(std::string_view list,
                                         std::span<const std::string_view> names,
                                         std::span<bool> checked, std::string_view what,
                                         EmptyItem empty);
// The catalogue's columns a comma-separated list names (any case, blanks around a name
// ignored), in the list's order; "unknown column 'NAME'" for a name that is none.
std::optional<std::string> CheckColumnList(std::string_view list,
                                           std::vector<const ColumnInfo*>& columns);
// The names whose box is checked, in the order of `names`.
std::vector<std::string> CheckedNames(std::span<const std::string_view> names,
                                      std::span<const bool> checked);

// The value of option `name` when it was given, as CheckInteger checks it; `value` is left
// as it is when the option is absent.
std::optional<std::string> CheckIntegerOption(const CliArgs& args, std::string_view name, int min,
                                              int max, int& value);
// "--FIRST and --SECOND cannot be used together" when both were given.
std::optional<std::string> CheckNotBoth(const CliArgs& args, std::string_view first,
                                        std::string_view second);

// "Temp" or "Main" in any case: `table` receives the name as the database spells it.
std::optional<std::string> CheckTable(std::string_view text, std::string& table);
// --table (Temp when not given) and --scope all|unchecked (all when not given) of a check over
// the rows of a table, into `rows`.
std::optional<std::string> CheckTableScope(const CliArgs& args, TableJobRows& rows);
// As CheckTable for --table, which `command` cannot do without.
std::optional<std::string> CheckRequiredTable(const CliArgs& args, std::string_view command,
                                              std::string& table);

// "unexpected argument ARG" as a usage error when a positional argument was given, else 0.
int RefusePositional(CliSession& session, const CliArgs& args);

// ---------------------------------------------------------------- rows and batches

// The domains as `table` stores them (the database compares URLs without regard to case), each
// once. Fails unless every domain is a row of the table: a command on domains acts on all of
// them or on none. 0, or 1 after its line on stderr.
int StoredDomains(CliSession& session, const std::string& table,
                  const std::vector<std::string>& given, std::vector<std::string>& stored);

// For a command on domains of --table: its usage errors first ("COMMAND needs --table Temp or
// --table Main", "COMMAND needs at least one domain"), then opens the database and finds the
// domains as StoredDomains does. The exit code.
int TableDomains(CliSession& session, const CliArgs& args, std::string_view command,
                 std::string& table, std::vector<std::string>& stored);

// Opens the database (when the command has not yet), starts a batch through `start` and waits
// for its end. The exit code of the wait, or of the opening when that fails.
int RunBatch(CliSession& session, const std::function<void(CVexmoorDoc&)>& start);

// For a check over the rows of `table`: opens the database (when the command has not yet),
// starts the check through `start` (the number of domains it checks, or -1 with the reason in
// its error) and waits for its batch. "nothing to check in TABLE" when there is no domain to
// check, with " (every row is checked)" when `uncheckedOnly` asked for the rows never checked.
// The exit code.
int RunTableCheck(CliSession& session, const std::string& table, bool uncheckedOnly,
                  const std::function<int(CVexmoorDoc&, std::string&)>& start);
