/*
 * Keeps dated snapshots of a domain's measured values in the History table and reads them back.
 * Schema builds the table from kHistoryCounts and kHistoryRanks. AppendHistory copies a domain's
 * current values from Main and DomainFacts with one INSERT ... SELECT and binds the ranks itself.
 * ReadHistory selects the same columns and reads them by a running index, so all three lists keep
 * one order: counts, ExpiryDate, the fact columns, then the ranks.
 */
#include "db/HistoryTable.h"

#include <charconv>

#include "base/DateText.h"
#include "base/PlainText.h"
#include "db/SignalsStore.h"
#include "db/SqliteDb.h"

namespace {

constexpr std::string_view kFactColumns[] = {"Status",      "ArchiveCaptures", "ArchiveFirst",
                                             "ArchiveLast", "ArchiveLastOk",   "ArchiveYears"};

// ", P.MSN, P.Google, ..." for the names.
template <typename Names>
std::string List(const Names& names, std::string_view prefix) {
    // Each name gets a leading comma so the list follows a column already written. Example: names
    // {"A", "B"} with prefix "P." give ", P.A, P.B".
    std::string list;
    for (const std::string_view name : names) {
        list += ", ";
        list += prefix;
        list += name;
    }
    return list;
}

std::string Schema() {
    std::string counts;
    for (const std::string_view name : kHistoryCounts) {
        // Each count line ends with a comma so ExpiryDate can follow; each rank line starts with
        // one, since ArchiveYears precedes it.
        counts += "    " + std::string(name) + " INTEGER DEFAULT -1,\n";
    }
    std::string ranks;
    for (const std::string_view name : kHistoryRanks) {
        ranks += ",\n    " + std::string(name) + " INTEGER";
    }
    return "CREATE TABLE IF NOT EXISTS History (\n"
           "    ID INTEGER PRIMARY KEY,\n"
           "    URL TEXT COLLATE NOCASE NOT NULL,\n"
           "    Taken TEXT NOT NULL,\n" +
           counts +
           "    ExpiryDate TEXT,\n"
           "    Status TEXT,\n"
           "    ArchiveCaptures INTEGER,\n"
           "    ArchiveFirst TEXT,\n"
           "    ArchiveLast TEXT,\n"
           "    ArchiveLastOk TEXT,\n"
           "    ArchiveYears TEXT" +
           ranks +
           "\n);\n"
           "CREATE INDEX IF NOT EXISTS HistoryURL ON History (URL, Taken);\n";
}

void BindRank(SqliteStmt& stmt, int index, const std::optional<std::uint32_t>& rank) {
    // An absent rank is stored as NULL, which ReadHistory reads back as an empty optional.
    if (rank) {
        stmt.Bind(index, static_cast<std::int64_t>(*rank));
    } else {
        stmt.BindNull(index);
    }
}

}  // namespace

bool IsHistoryColumn(std::string_view column) {
    for (const std::string_view name : kHistoryCounts) {
        if (EqualsNoCase(name, column)) {
            return true;
        }
    }
    // Names compare without regard to case; the fact and rank columns do not count here.
    return EqualsNoCase(column, "ExpiryDate");
}

bool EnsureHistoryTable(SqliteDb& db, std::string& error) {
    if (!db.Exec(Schema())) {
        error = db.LastError();
        return false;
    }
    return true;
}

bool AppendHistory(SqliteDb& db, const std::vector<std::string>& domains, const SignalsStore* ranks,
                   std::string& error, std::string_view taken) {
    if (domains.empty()) {
        // With no domains, no statement is prepared and error is left untouched.
        return true;
    }
    const std::string when = taken.empty() ? IsoUtcNow() : std::string(taken);
    // Deleting the row of the same URL and second first makes a repeat within that second replace
    // it instead of adding a row.
    SqliteStmt drop = db.Prepare("DELETE FROM History WHERE URL = ?1 AND Taken = ?2");
    // The SELECT yields at most one row, none when the domain is not in Main; the LEFT JOIN leaves
    // the fact columns NULL when DomainFacts has no row for it. ?3 to ?6 take the ranks in
    // kHistoryRanks order.
    SqliteStmt insert = db.Prepare(
        "INSERT INTO History (URL, Taken" + List(kHistoryCounts, "") + ", ExpiryDate" +
        List(kFactColumns, "") + List(kHistoryRanks, "") + ") SELECT M.URL, ?2" +
        List(kHistoryCounts, "M.") + ", M.ExpiryDate" + List(kFactColumns, "F.") +
        ", ?3, ?4, ?5, ?6 FROM Main AS M LEFT JOIN DomainFacts AS F ON F.URL = M.URL WHERE "
        "M.URL = ?1 LIMIT 1");
    if (!drop.ok() || !insert.ok()) {
        error = db.LastError();
        return false;
    }
    for (const std::string& domain : domains) {
        SignalValues values;
        if (ranks != nullptr) {
            values = ranks->Lookup(domain);
        }
        drop.Bind(1, domain);
        drop.Bind(2, when);
        insert.Bind(1, domain);
        insert.Bind(2, when);
        BindRank(insert, 3, values.ccRank);
        BindRank(insert, 4, values.pageRankPos);
        BindRank(insert, 5, values.tranco);
        BindRank(insert, 6, values.majesticRank);
        const bool ok = drop.Run() && insert.Run();
        // Reset runs even after a failure, so the statements can be stepped again.
        drop.Reset();
        insert.Reset();
        if (!ok) {
            error = db.LastError() + " (" + domain + ")";
            return false;
        }
    }
    return true;
}

std::vector<ArchiveYear> ParseArchiveYears(std::string_view text) {
    std::vector<ArchiveYear> years;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string_view pair = text.substr(0, comma);
        // Without a comma the rest is the last pair; a trailing comma leaves an empty rest that
        // ends the loop.
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        const std::size_t colon = pair.find(':');
        if (colon == std::string_view::npos) {
            continue;
        }
        ArchiveYear year;
        const std::string_view y = pair.substr(0, colon);
        const std::string_view d = pair.substr(colon + 1);
        const auto ry = std::from_chars(y.data(), y.data() + y.size(), year.year);
        const auto rd = std::from_chars(d.data(), d.data() + d.size(), year.days);
        // Both numbers must parse whole and days must not be negative, or the pair is skipped.
        // Example: "1999:3,x,2000:4a,2000:41" yields 1999 with 3 and 2000 with 41.
        if (ry.ec != std::errc() || ry.ptr != y.data() + y.size() || rd.ec != std::errc() ||
            rd.ptr != d.data() + d.size() || y.empty() || d.empty() || year.days < 0) {
            continue;
        }
        years.push_back(year);
    }
    return years;
}

bool ReadHistory(SqliteDb& db, std::string_view domain, std::vector<HistoryRow>& rows,
                 std::string& error) {
    rows.clear();
    // The URL column's NOCASE collation makes the match ignore case; ID orders rows that share a
    // Taken value.
    SqliteStmt stmt = db.Prepare("SELECT Taken" + List(kHistoryCounts, "") + ", ExpiryDate" +
                                 List(kFactColumns, "") + List(kHistoryRanks, "") +
                                 " FROM History WHERE URL = ?1 ORDER BY Taken, ID");
    if (!stmt.ok() || !stmt.Bind(1, domain)) {
        error = db.LastError();
        return false;
    }
    while (true) {
        const SqliteStmt::Step step = stmt.Next();
        if (step == SqliteStmt::Step::Done) {
            return true;
        }
        if (step == SqliteStmt::Step::Error) {
            error = db.LastError();
            return false;
        }
        HistoryRow row;
        // c walks the columns in SELECT order, so each read below must match the lists built
        // above.
        int c = 0;
        row.taken = stmt.Text(c++);
        for (auto& count : row.counts) {
            // A NULL count reads as -1, the same value as the column's default.
            count = stmt.IsNull(c) ? -1 : stmt.Int(c);
            ++c;
        }
        row.expiryDate = stmt.Text(c++);
        row.status = stmt.Text(c++);
        // archiveCaptures stays empty on NULL, but c advances either way.
        if (!stmt.IsNull(c)) {
            row.archiveCaptures = stmt.Int(c);
        }
        ++c;
        row.archiveFirst = stmt.Text(c++);
        row.archiveLast = stmt.Text(c++);
        row.archiveLastOk = stmt.Text(c++);
        row.archiveYears = stmt.Text(c++);
        for (auto& rank : row.ranks) {
            if (!stmt.IsNull(c)) {
                rank = stmt.Int(c);
            }
            ++c;
        }
        rows.push_back(std::move(row));
    }
}
