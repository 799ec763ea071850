#include "db/TextImport.h"

#include <fstream>
#include <sstream>

#include "db/DbResult.h"
#include "db/DomainImport.h"
#include "db/Transaction.h"

int TextImport::ImportDomainsFromFile(std::string_view table, const std::string& path) {
    if (!db_.IsOpen()) {
        return DBR_NOT_OPEN;
    }
    std::ifstream in(path, std::ios::binary);
    if (in) {
        std::ostringstream bytes;
        bytes << in.rdbuf();
        const std::vector<std::string> lines = DecodeImportLines(bytes.str());

        Transaction transaction(db_);
        if (!transaction.Began()) {
            return DBR_OPEN_FAILED;
        }
        SqliteStmt existsMain = db_.Prepare("SELECT 1 FROM [Main] WHERE URL=?1 LIMIT 1");
        SqliteStmt existsTemp = db_.Prepare("SELECT 1 FROM [Temp] WHERE URL=?1 LIMIT 1");
        SqliteStmt insert =
            db_.Prepare("INSERT INTO [" + std::string(table) + "] (URL) VALUES(?1)");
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
        if (!transaction.Commit()) {
            return DBR_OPEN_FAILED;
        }
        if (failed) {
            return DBR_OPEN_FAILED;
        }
    }
    return DBR_OK;
}
