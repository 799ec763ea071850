#include "db/TableExport.h"

#include <cstdio>

#include "db/CatalogueRows.h"
#include "db/CellText.h"
#include "db/CsvText.h"
#include "db/DbResult.h"

int TableExport::ExportTable(std::string_view table, std::string_view columnList,
                             const std::string& path) {
    if (columnList.empty()) {
        return db_.IsOpen() ? DBR_NO_FIELDS : DBR_NOT_OPEN;
    }
    return WriteCsv("SELECT " + std::string(columnList) + " FROM [" + std::string(table) + "]",
                    columnList, path);
}

int TableExport::ExportTable(std::string_view table, const std::string& path,
                             std::span<const ColumnInfo* const> extra, const SignalsStore* store) {
    if (!db_.IsOpen()) {
        return DBR_NOT_OPEN;
    }
    const std::vector<const ColumnInfo*> columns = DescribedColumnsAnd(extra);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return DBR_FILE_FAILED;
    }
    std::string line;
    for (const ColumnInfo* column : columns) {
        line += line.empty() ? "" : ",";
        line += column->name;
    }
    line += "\r\n";
    bool written = std::fwrite(line.data(), 1, line.size(), file) == line.size();
    std::vector<std::string> texts(columns.size());
    const int rc =
        !written ? DBR_OK
                 : VisitCatalogueRows(
                       db_, store, table, columns, {}, [&](std::span<const CellValue> values) {
                           for (std::size_t c = 0; c < columns.size(); ++c) {
                               texts[c] = ValueToText(columns[c]->kind, values[c]);
                           }
                           line.clear();
                           AppendCsvRow(line, texts);
                           written = std::fwrite(line.data(), 1, line.size(), file) == line.size();
                           return written;
                       });
    written = (std::fclose(file) == 0) && written;
    if (!written) {
        return DBR_FILE_FAILED;
    }
    return rc;
}

int TableExport::WriteCsv(const std::string& sql, std::string_view header,
                          const std::string& path) {
    if (!db_.IsOpen()) {
        return DBR_NOT_OPEN;
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return DBR_FILE_FAILED;
    }
    std::string line(header);
    line += "\r\n";
    bool written = std::fwrite(line.data(), 1, line.size(), file) == line.size();

    SqliteStmt query = db_.Prepare(sql);
    SqliteStmt::Step step = SqliteStmt::Step::Error;
    if (query.ok()) {
        // The value rules go by the catalogue's kinds of the names the query gives back.
        const int columns = query.ColumnCount();
        std::vector<ColumnKind> columnKinds;
        for (int c = 0; c < columns; ++c) {
            const ColumnInfo* info = FindColumn(query.ColumnName(c));
            columnKinds.push_back(info != nullptr ? info->kind : ColumnKind::Text);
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
