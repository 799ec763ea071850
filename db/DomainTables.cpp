/*
 * Runs the grid reads, counts, deletes, moves and single-row edits of Temp and Main on the shared
 * SqliteDb. Each method that checks the database checks it first, then builds SQL with the table
 * name bracketed by TableRef, binding URLs and record values as parameters while column lists,
 * conditions and sort text go in as given. Deletes and moves run inside a Transaction;
 * MoveSelected calls MoveRows once for all rows and, only after a row failed, again with a
 * savepoint per row.
 */
#include "db/DomainTables.h"

#include "db/CatalogueRows.h"
#include "db/DbResult.h"
#include "db/Transaction.h"

namespace {

std::string TableRef(std::string_view table) {
    return "[" + std::string(table) + "]";
}

// Binds the record's values to ?1 URL, ?2 ExpiryDate (when it has one), ?3 RegAvailable,
// ?4 Monitoring and ?5 Notes, the numbering both statements below share.
void BindRecord(SqliteStmt& statement, const StRecordEdit& record) {
    statement.Bind(1, record.URL);
    // ?2 and ?3 are bound only when the value is given, matching the statements, which name them
    // only then.
    if (record.ExpiryDate) {
        statement.Bind(2, *record.ExpiryDate);
    }
    if (record.RegAvailable) {
        statement.Bind(3, std::int64_t{*record.RegAvailable ? 1 : 0});
    }
    statement.Bind(4, std::int64_t{record.Monitoring ? 1 : 0});
    statement.Bind(5, record.Notes);
}

}  // namespace

bool DomainTables::RunText(const std::string& sql) {
    // Only the first statement of the text is prepared, so a value can never smuggle in a
    // second one.
    SqliteStmt statement = db_.Prepare(sql);
    return statement.ok() && statement.Run();
}

bool DomainTables::EmptyTemp() {
    return !db_.IsOpen() || RunText("DELETE FROM [Temp]");
}

int DomainTables::FillGrid(std::string_view table, std::vector<GridRow>& rows,
                           std::string_view columnList, std::string_view sort) {
    if (!db_.IsOpen()) {
        return DBR_NOT_OPEN;
    }
    std::string sql = "SELECT " + std::string(columnList) + " FROM " + TableRef(table);
    if (!sort.empty()) {
        sql += " ORDER BY ";
        sql += sort;
    }
    // Cleared only after the open check, so a closed database leaves the caller's rows untouched.
    rows.clear();
    SqliteStmt query = db_.Prepare(sql);
    if (!query.ok()) {
        return DBR_NOT_FOUND;
    }
    const int columns = query.ColumnCount();
    // Column names are read once and handed to ValueToText for each cell; DisplayText works by
    // column place.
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
    // A step error keeps the rows read so far but reports DBR_NOT_FOUND, as a failed prepare does.
    return step == SqliteStmt::Step::Done ? DBR_OK : DBR_NOT_FOUND;
}

int DomainTables::FillGridValues(std::string_view table, GridValues& values, std::string_view sort,
                                 const SignalsStore* store, const std::vector<bool>& shown) {
    if (!db_.IsOpen()) {
        return DBR_NOT_OPEN;
    }
    std::vector<const ColumnInfo*> columns = AllColumns();
    // Columns before kDescribedColumnCount are always read; a later one is dropped only when shown
    // has an entry for it set to false, so a short or empty shown reads the rest.
    for (std::size_t c = kDescribedColumnCount; c < columns.size() && c < shown.size(); ++c) {
        if (!shown[c]) {
            columns[c] = nullptr;
        }
    }
    return ReadCatalogueRows(db_, store, table, columns, CatalogueSort::FromText(sort), values);
}

int DomainTables::CountRows(std::string_view table, std::string_view condition) {
    if (!db_.IsOpen()) {
        return 0;
    }
    // condition is appended as is, so it must start with a space, as in " WHERE Monitoring<>0"; a
    // closed database or a query yielding no row counts as 0.
    SqliteStmt query =
        db_.Prepare("SELECT COUNT(*) FROM " + TableRef(table) + std::string(condition));
    if (query.Next() != SqliteStmt::Step::Row) {
        return 0;
    }
    return static_cast<int>(query.Int(0));
}

int DomainTables::UrlExists(std::string_view domain) {
    if (!db_.IsOpen()) {
        return 0;
    }
    // Main is searched before Temp, and the first hit returns 1 without looking at the other
    // table.
    for (const char* table : {"Main", "Temp"}) {
        SqliteStmt query =
            db_.Prepare(std::string("SELECT ID FROM [") + table + "] WHERE URL=?1 LIMIT 1");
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

int DomainTables::DeleteSelected(std::string_view table, const std::vector<std::string>& selected) {
    if (!db_.IsOpen()) {
        return DBR_NOT_OPEN;
    }
    Transaction transaction(db_);
    if (!transaction.Began()) {
        return DBR_DAO_ERROR;
    }
    // One statement serves all rows, bound, run and reset per URL; the first failure stops the
    // loop. An empty selection commits an empty transaction and returns DBR_OK.
    SqliteStmt statement = db_.Prepare("DELETE FROM " + TableRef(table) + " WHERE URL=?1");
    bool ok = statement.ok();
    for (const std::string& url : selected) {
        if (!ok) {
            break;
        }
        statement.Bind(1, url);
        ok = statement.Run();
        statement.Reset();
    }
    // Releases the prepared statement before the transaction ends.
    statement = SqliteStmt();
    // The rows deleted before an error stay deleted; the error is reported.
    if (!transaction.Commit()) {
        return DBR_DAO_ERROR;
    }
    return ok ? DBR_OK : DBR_DAO_ERROR;
}

int DomainTables::MoveAllToMain() {
    if (!db_.IsOpen()) {
        return DBR_NOT_OPEN;
    }
    // One transaction: a row is never left in both tables, nor lost between them.
    const std::string columns = StoredColumnListText();
    Transaction transaction(db_);
    // The && chain stops at the first failing step, so the commit runs only after both the copy
    // and the delete succeeded.
    const bool ok =
        transaction.Began() &&
        RunText("INSERT INTO [Main] (" + columns + ") SELECT " + columns + " FROM [Temp]") &&
        RunText("DELETE FROM [Temp]") && transaction.Commit();
    return ok ? DBR_OK : DBR_DAO_ERROR;
}

int DomainTables::MoveSelected(std::string_view from, std::string_view to,
                               const std::vector<std::string>& selected) {
    if (!db_.IsOpen()) {
        return DBR_NOT_OPEN;
    }
    // All rows at once first. Only when a row fails is that undone and the move made again
    // row by row, each row whole, up to the failing one: a savepoint per row costs a copy of
    // every page a row touches, hundreds of megabytes for a large move.
    const MoveResult whole = MoveRows(from, to, selected, RowByRow::No);
    if (whole != MoveResult::RowFailed) {
        return whole == MoveResult::Done ? DBR_OK : DBR_DAO_ERROR;
    }
    // A Failed first pass (no transaction, no statement, or a failed commit) is not retried. For
    // a, b, c with b failing, the first pass moves nothing; the second commits a and returns
    // DBR_DAO_ERROR.
    return MoveRows(from, to, selected, RowByRow::Yes) == MoveResult::Done ? DBR_OK : DBR_DAO_ERROR;
}

DomainTables::MoveResult DomainTables::MoveRows(std::string_view from, std::string_view to,
                                                const std::vector<std::string>& selected,
                                                RowByRow rowByRow) {
    // The same stored column list names the columns on both sides, so the copy carries every
    // stored column in order.
    const std::string columns = StoredColumnListText();
    Transaction transaction(db_);
    if (!transaction.Began()) {
        return MoveResult::Failed;
    }
    SqliteStmt insert = db_.Prepare("INSERT INTO " + TableRef(to) + " (" + columns + ") SELECT " +
                                    columns + " FROM " + TableRef(from) + " WHERE URL=?1");
    SqliteStmt remove = db_.Prepare("DELETE FROM " + TableRef(from) + " WHERE URL=?1");
    bool ok = insert.ok() && remove.ok();
    for (const std::string& url : selected) {
        if (!ok) {
            break;
        }
        if (rowByRow == RowByRow::Yes) {
            db_.Exec("SAVEPOINT move");
        }
        insert.Bind(1, url);
        remove.Bind(1, url);
        // The delete runs only after the copy succeeded, so a failed copy never loses the source
        // row.
        ok = insert.Run() && remove.Run();
        insert.Reset();
        remove.Reset();
        if (rowByRow == RowByRow::No) {
            continue;
        }
        // Each row moves whole: copied and deleted together, or not at all.
        if (!ok) {
            // ROLLBACK TO undoes the row but keeps the savepoint open, so RELEASE follows in both
            // cases to close it before the next row's SAVEPOINT.
            db_.Exec("ROLLBACK TO move");
        }
        db_.Exec("RELEASE move");
    }
    insert = SqliteStmt();
    remove = SqliteStmt();
    // The whole pass is undone so the caller can retry row by row from unchanged tables.
    if (!ok && rowByRow == RowByRow::No) {
        transaction.Rollback();
        return MoveResult::RowFailed;
    }
    // Row by row, the rows moved before an error stay moved.
    if (!transaction.Commit()) {
        return MoveResult::Failed;
    }
    return ok ? MoveResult::Done : MoveResult::Failed;
}

int DomainTables::UpdateRecord(std::string_view table, std::string_view oldUrl,
                               const StRecordEdit& record) {
    if (!db_.IsOpen()) {
        return DBR_NOT_OPEN;
    }
    // Each optional field adds its SET clause only when given; the row is found by ?6, the old
    // URL, so the URL itself may change.
    const std::string expiry = record.ExpiryDate ? " ExpiryDate=?2," : "";
    const std::string available = record.RegAvailable ? " RegAvailable=?3," : "";
    SqliteStmt statement = db_.Prepare("UPDATE " + TableRef(table) + " SET URL=?1," + expiry +
                                       available + " Monitoring=?4, Notes=?5 WHERE URL=?6");
    if (!statement.ok()) {
        return DBR_DAO_ERROR;
    }
    BindRecord(statement, record);
    statement.Bind(6, oldUrl);
    return statement.Run() ? DBR_OK : DBR_DAO_ERROR;
}

int DomainTables::InsertRecord(std::string_view table, const StRecordEdit& record) {
    if (!db_.IsOpen()) {
        return DBR_NOT_OPEN;
    }
    // What the dialog leaves open keeps the table's default: no date, not checked yet (-1).
    std::string columns = "URL";
    std::string values = "?1";
    if (record.ExpiryDate) {
        columns += ", ExpiryDate";
        values += ", ?2";
    }
    if (record.RegAvailable) {
        columns += ", RegAvailable";
        values += ", ?3";
    }
    // Monitoring and Notes are always listed, after the optional columns, keeping the placeholder
    // numbering of BindRecord.
    SqliteStmt statement = db_.Prepare("INSERT INTO " + TableRef(table) + " (" + columns +
                                       ", Monitoring, Notes) VALUES(" + values + ", ?4, ?5)");
    if (!statement.ok()) {
        return DBR_DAO_ERROR;
    }
    BindRecord(statement, record);
    return statement.Run() ? DBR_OK : DBR_DAO_ERROR;
}

int DomainTables::ReadUrls(std::string_view table, std::string_view condition,
                           std::vector<std::string>& urls) {
    SqliteStmt query = db_.Prepare("SELECT URL FROM " + TableRef(table) + std::string(condition));
    // Starts as Error so a failed prepare, where the loop never steps, lands in the error branch.
    // On success URLs are appended to what urls held; on error the whole vector is cleared.
    SqliteStmt::Step step = SqliteStmt::Step::Error;
    while (query.ok() && (step = query.Next()) == SqliteStmt::Step::Row) {
        urls.emplace_back(query.Text(0));
    }
    if (step != SqliteStmt::Step::Done) {
        urls.clear();
        return DBR_DAO_ERROR;
    }
    return DBR_OK;
}

int DomainTables::ReadMonitored(int n, std::vector<std::string>& links,
                                std::vector<std::string>& engines) {
    SqliteStmt query =
        db_.Prepare("SELECT " + std::string(kColumnList11) + " FROM [Main] WHERE Monitoring<>0");
    SqliteStmt::Step step = SqliteStmt::Step::Error;
    // links.size() counts entries the caller passed in too. Stopping at n leaves step at Row,
    // which is not an error, so only a failed prepare or step clears the lists.
    while (query.ok() && static_cast<int>(links.size()) < n &&
           (step = query.Next()) == SqliteStmt::Step::Row) {
        links.push_back("Main" + std::string(query.Text(0)));
        std::string measured;
        for (std::size_t engine = 0; engine < kEngineNames.size(); ++engine) {
            // Column 0 is the URL and column engine+1 the value for kEngineNames[engine]; -1 means
            // not measured, so values 3 and -1 give the first engine's name and a comma.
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
        return DBR_DAO_ERROR;
    }
    return DBR_OK;
}
