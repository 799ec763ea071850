/*
 * Streams a text file of domains through ImportLineReader in fixed pieces. The reader's callback
 * cuts a candidate from each line, drops candidates that Main or Temp already holds, and inserts
 * the rest into the given table through three statements prepared once. Everything runs in one
 * Transaction, and after the first failed insert the callback ignores later lines and reading
 * stops.
 */
#include "db/TextImport.h"

#include <fstream>
#include <vector>

#include "db/DbResult.h"
#include "db/DomainImport.h"
#include "db/ImportLineReader.h"
#include "db/Transaction.h"

namespace {

// 64 << 10 is 65536 bytes, the most read into memory at a time.
constexpr std::size_t kReadPiece = 64 << 10;

}  // namespace

// Exactly one takes the singular: 1 gives "1 line skipped", while 0 or 2 give "lines".
std::string SkippedLinesText(std::size_t skipped) {
    return std::to_string(skipped) + (skipped == 1 ? " line" : " lines") +
           " skipped: longer than 253 characters, or holding a NUL or another control character";
}

int TextImport::ImportDomainsFromFile(std::string_view table, const std::string& path,
                                      std::size_t* skipped) {
    if (skipped != nullptr) {
        *skipped = 0;
    }
    if (!db_.IsOpen()) {
        return DBR_NOT_OPEN;
    }
    // A file that cannot be opened skips the whole block and returns DBR_OK with nothing inserted.
    std::ifstream in(path, std::ios::binary);
    if (in) {
        Transaction transaction(db_);
        if (!transaction.Began()) {
            return DBR_OPEN_FAILED;
        }
        SqliteStmt existsMain = db_.Prepare("SELECT 1 FROM [Main] WHERE URL=?1 LIMIT 1");
        SqliteStmt existsTemp = db_.Prepare("SELECT 1 FROM [Temp] WHERE URL=?1 LIMIT 1");
        SqliteStmt insert =
            db_.Prepare("INSERT INTO [" + std::string(table) + "] (URL) VALUES(?1)");
        // Once set, `failed` makes the callback ignore every later line and ends the read loop.
        bool failed = !existsMain.ok() || !existsTemp.ok() || !insert.ok();
        ImportLineReader reader([&](std::string_view line) {
            if (failed) {
                return;
            }
            const std::string_view candidate = ImportCandidate(line);
            if (!IsImportableCandidate(candidate)) {
                return;
            }
            // When `table` is Main or Temp, a domain repeated in the file is inserted once: the
            // second lookup sees the first insert in the same transaction.
            bool present = false;
            for (SqliteStmt* exists : {&existsMain, &existsTemp}) {
                exists->Bind(1, candidate);
                present = present || exists->Next() != SqliteStmt::Step::Done;
                exists->Reset();
            }
            if (present) {
                return;
            }
            insert.Bind(1, candidate);
            failed = !insert.Run();
            insert.Reset();
        });
        std::vector<char> buffer(kReadPiece);
        // read() may fill only part of the buffer at the end of the file, so gcount() gives the
        // true length of the last piece fed.
        while (!failed && in) {
            in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            reader.Feed(std::string_view(buffer.data(), static_cast<std::size_t>(in.gcount())));
        }
        reader.Finish();
        if (skipped != nullptr) {
            *skipped = reader.Skipped();
        }
        // The statements are released before the commit, so none remains open on the connection
        // when the transaction ends.
        existsMain = SqliteStmt();
        existsTemp = SqliteStmt();
        insert = SqliteStmt();
        // The rows inserted before an error stay.
        if (!transaction.Commit()) {
            return DBR_OPEN_FAILED;
        }
        if (failed) {
            return DBR_OPEN_FAILED;
        }
    }
    return DBR_OK;
}
