/*
 * Creates a template database file from the compiled-in schema and Engines SQL, run inside one
 * BEGIN/COMMIT, and removes the file again on any failure, so either a complete file or none
 * remains.
 */
#include "db/TemplateDatabase.h"

#include <filesystem>
#include <system_error>

#include "db/SqliteDb.h"

bool CreateTemplateDatabase(const std::string& path, std::string& error) {
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
        error = path + " already exists";
        return false;
    }
    bool ok = false;
    {
        SqliteDb db;
        if (!db.Create(path)) {
            error = "cannot create " + path + ": " + db.LastError();
        } else if (!db.Exec("BEGIN") || !db.Exec(kTemplateSchemaSql) ||
                   !db.Exec(kTemplateEnginesSql) || !db.Exec("COMMIT")) {
            error = "cannot build the template database " + path + ": " + db.LastError();
        } else {
            ok = true;
        }
    }
    if (!ok) {
        std::filesystem::remove(path, ec);
    }
    return ok;
}
