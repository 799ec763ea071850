#include "db/TableExport.h"

#include <cstdio>

#include "db/CellText.h"
#include "db/CsvText.h"
#include "db/DbResult.h"

int TableExport::ExportTable(std::string_view table, std::string_view columnList,
                             const std::string& path) {
    if (columnList.empty()) {
        return db_.IsOpen() ? DBR_NO_FIELDS : DBR_NOT_OPEN;
    }
    return WriteCsv("SELECT " + std::string(columnList) + " FROM [" + std::string(table) + "]",
                    columnList, nullptr, path);
}

int TableExport::ExportTable(std::string_view table, const std::string& path) {
    std::vector<ColumnKind> kinds;
    for (const ColumnInfo& column : GridColumns()) {
        kinds.push_back(column.kind);
    }
    return WriteCsv(CatalogueSelect(table), ColumnListText(), &kinds, path);
}

int TableExport::WriteCsv(const std::string& sql, std::string_view header,
                          const std::vector<ColumnKind>* kinds, const std::string& path) {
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
        // The value rules go by the catalogue's kinds, or by the names the query gives back.
        const int columns = query.ColumnCount();
        std::vector<ColumnKind> columnKinds;
        for (int c = 0; c < columns; ++c) {
            const ColumnInfo* info = FindColumn(query.ColumnName(c));
            columnKinds.push_back(kinds != nullptr && c < static_cast<int>(kinds->size())
                                      ? (*kinds)[static_cast<std::size_t>(c)]
                                  : info != nullptr ? info->kind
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
