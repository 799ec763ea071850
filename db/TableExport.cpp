/*
 * Exports a table as CSV through one path. Each ExportTable builds a header and a row source.
 * Write then checks the target with CheckTarget, opens either a StagingFile or the pipe or
 * terminal itself, writes the header, and lets the row source push each row through a sink. The
 * staging file is committed only when every write and the read succeeded. The source returns why
 * the table could not be read, while the sink returns false when bytes could not be written. Write
 * reports a write failure as DBR_FILE_FAILED ahead of the source's code.
 */
#include "db/TableExport.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include "db/CatalogueRows.h"
#include "db/CellText.h"
#include "db/DbResult.h"
#include "db/StagingFile.h"

namespace fs = std::filesystem;

namespace {

// Two names are the same file when device and inode match; a path that cannot be stat'ed never
// matches.
bool SameFile(const struct stat& a, const std::string& path) {
    struct stat b {};
    return ::stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool StartsAsSqliteDatabase(const std::string& path) {
    // The 15 characters plus the terminating NUL make the 16 bytes compared; a file shorter than
    // 16 bytes fails the read and counts as no database.
    static constexpr char kMagic[] = "SQLite format 3";  // and its NUL: 16 bytes
    char head[sizeof kMagic] = {};
    std::ifstream in(path, std::ios::binary);
    return in.read(head, sizeof head) && std::memcmp(head, kMagic, sizeof kMagic) == 0;
}

}  // namespace

int TableExport::CheckTarget(const std::string& path, const ExportOptions& options,
                             bool& stream) const {
    stream = false;
    // The open database and the files SQLite keeps beside it, by name (one of them may not
    // exist at the moment) and by device and inode (a link of another name).
    struct stat target {};
    const bool exists = ::stat(path.c_str(), &target) == 0;
    // An in-memory or temporary database has an empty file name, and the name checks are then
    // skipped.
    const char* open = sqlite3_db_filename(db_.Handle(), "main");
    if (open != nullptr && *open != '\0') {
        std::error_code error;
        // weakly_canonical resolves the existing part of a path, so a name through ".." or a
        // linked folder compares equal to the database's; when resolving fails, only the inode
        // check counts.
        const fs::path wanted = fs::weakly_canonical(path, error);
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
            const std::string own = std::string(open) + suffix;
            std::error_code ownError;
            const fs::path ownPath = fs::weakly_canonical(own, ownError);
            // Exporting to "db.sqlite-wal" while "db.sqlite" is open is refused by the name
            // comparison even when the -wal file does not exist at the moment.
            if ((exists && SameFile(target, own)) || (!error && !ownError && wanted == ownPath)) {
                return DBR_TARGET_IS_DATABASE;
            }
        }
    }
    // The database check above runs first, so a companion file's name is refused even before that
    // file exists.
    if (!exists) {
        return DBR_OK;  // a new file (or a dangling link, which the rename replaces)
    }
    // A pipe or a terminal (/dev/stdout) takes the lines as they come: nothing there can be
    // destroyed.
    if (S_ISFIFO(target.st_mode) || S_ISCHR(target.st_mode)) {
        stream = true;
        return DBR_OK;
    }
    // A folder is never an export's file, and a file the user may not write is not replaced
    // behind its mode's back.
    if (!S_ISREG(target.st_mode) || ::access(path.c_str(), W_OK) != 0) {
        return DBR_FILE_FAILED;
    }
    // This runs after the write check and regardless of replace, so any file that starts with the
    // SQLite header is refused.
    if (StartsAsSqliteDatabase(path)) {
        return DBR_TARGET_IS_DATABASE;
    }
    return options.replace ? DBR_OK : DBR_TARGET_EXISTS;
}

int TableExport::Write(std::string_view header, const std::string& path,
                       const ExportOptions& options, const RowSource& rows) {
    bool stream = false;
    if (const int rc = CheckTarget(path, options, stream); rc != DBR_OK) {
        return rc;
    }
    std::optional<StagingFile> file;
    int streamFd = -1;
    if (stream) {
        // O_NOCTTY keeps a terminal from becoming the process's controlling terminal; a stream
        // gets no staging file and nothing to commit.
        streamFd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (streamFd < 0) {
            return DBR_FILE_FAILED;
        }
    } else {
        file.emplace(path);
        if (!file->ok()) {
            return DBR_FILE_FAILED;
        }
    }
    // put writes to whichever target is open; on a stream it loops over partial writes and retries
    // after EINTR.
    const auto put = [&](const std::string& bytes) {
        if (file) {
            return file->Write(bytes.data(), bytes.size());
        }
        for (std::size_t done = 0; done < bytes.size();) {
            const ssize_t n = ::write(streamFd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno != EINTR) {
                return false;
            }
            done += n > 0 ? static_cast<std::size_t>(n) : 0;
        }
        return true;
    };
    std::string line(header);
    line += kCsvLineEnd;
    bool written = put(line);
    // When the header cannot be written the row source is never run and rc stays DBR_OK, so the
    // write failure decides the result below.
    const int rc = !written ? DBR_OK : rows([&](const std::vector<std::string>& texts) {
        line.clear();
        AppendExportRow(line, texts, options.format);
        written = put(line);
        return written;
    });
    if (streamFd >= 0) {
        // A failed close counts as a failed write; the read's code is returned only when every
        // byte went out.
        written = ::close(streamFd) == 0 && written;
        return !written ? DBR_FILE_FAILED : rc;
    }
    // Returning before Commit lets the StagingFile destructor remove the staging file.
    if (!written) {
        return DBR_FILE_FAILED;
    }
    if (rc != DBR_OK) {
        return rc;  // the staging file goes; an existing file stays as it was
    }
    if (!file->Commit(options.replace)) {
        // TargetExists is true when a file appeared at the target after CheckTarget had passed and
        // replace is false.
        return file->TargetExists() ? DBR_TARGET_EXISTS : DBR_FILE_FAILED;
    }
    return DBR_OK;
}

int TableExport::ExportTable(std::string_view table, std::string_view columnList,
                             const std::string& path, const ExportOptions& options) {
    if (!db_.IsOpen()) {
        return DBR_NOT_OPEN;
    }
    if (columnList.empty()) {
        return DBR_NO_FIELDS;
    }
    // The column list goes into the query as given and is also the header line, so both name the
    // columns identically.
    const std::string sql =
        "SELECT " + std::string(columnList) + " FROM [" + std::string(table) + "]";
    return Write(columnList, path, options, [&](const RowSink& row) {
        // The query is prepared inside the source, after the target is open; if it fails, only the
        // header was written and the staging file is discarded.
        SqliteStmt query = db_.Prepare(sql);
        if (!query.ok()) {
            return DBR_NOT_FOUND;
        }
        // The value rules go by the catalogue's kinds of the names the query gives back.
        const int columns = query.ColumnCount();
        std::vector<ColumnKind> columnKinds;
        for (int c = 0; c < columns; ++c) {
            // Kinds are found by the names the query returns; a name the catalogue does not know
            // is treated as text.
            const ColumnInfo* info = FindColumn(query.ColumnName(c));
            columnKinds.push_back(info != nullptr ? info->kind : ColumnKind::Text);
        }
        // One vector of texts is reused for every row and overwritten column by column.
        std::vector<std::string> texts(static_cast<std::size_t>(columns));
        SqliteStmt::Step step = SqliteStmt::Step::Error;
        while ((step = query.Next()) == SqliteStmt::Step::Row) {
            for (int c = 0; c < columns; ++c) {
                texts[c] = ValueToText(columnKinds[c], query.Value(c));
            }
            if (!row(texts)) {
                // Stopping with DBR_OK leaves the result to Write's written flag, which is false
                // at this point.
                return DBR_OK;  // the write failure is the caller's to report
            }
        }
        // A step error partway through the rows gives DBR_NOT_FOUND, so the partial file is never
        // committed.
        return step == SqliteStmt::Step::Done ? DBR_OK : DBR_NOT_FOUND;
    });
}

int TableExport::ExportTable(std::string_view table, const std::string& path,
                             std::span<const ColumnInfo* const> extra, const SignalsStore* store,
                             const ExportOptions& options) {
    if (!db_.IsOpen()) {
        return DBR_NOT_OPEN;
    }
    const std::vector<const ColumnInfo*> columns = DescribedColumnsAnd(extra);
    std::string header;
    for (const ColumnInfo* column : columns) {
        // The names are joined with commas and no trailing comma, e.g. "URL,MSN,Google".
        header += header.empty() ? "" : ",";
        header += column->name;
    }
    return Write(header, path, options, [&](const RowSink& row) {
        std::vector<std::string> texts(columns.size());
        // The visitor's result becomes the source's code; each value is converted by the catalogue
        // kind of the column at the same index.
        return VisitCatalogueRows(db_, store, table, columns, {},
                                  [&](std::span<const CellValue> values) {
                                      for (std::size_t c = 0; c < columns.size(); ++c) {
                                          texts[c] = ValueToText(columns[c]->kind, values[c]);
                                      }
                                      return row(texts);
                                  });
    });
}
