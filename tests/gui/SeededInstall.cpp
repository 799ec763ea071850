/*
 * Builds a test install from the template, points the program's global install path and settings
 * at it, then runs seed SQL on its default database through CDomainDatabase. Any nonzero return
 * code stops seeding and is reported with qWarning.
 */
#include "SeededInstall.h"

#include <QtGlobal>

#include "GuiTestFolder.h"
#include "app/InstallFolder.h"
#include "app/Settings.h"
#include "db/CDomainDatabase.h"

bool SeedDatabase(const std::string& path, const std::vector<std::string>& statements) {
    CDomainDatabase db(nullptr);
    if (const int rc = db.OpenDatabase(path); rc != 0) {
        qWarning("cannot open %s: %d", path.c_str(), rc);
        return false;
    }
    for (const std::string& statement : statements) {
        if (const int rc = db.ExecuteSQL(statement); rc != 0) {
            qWarning("%s: %d", statement.c_str(), rc);
            return false;
        }
    }
    db.CloseDatabase();
    return true;
}

bool MakeSeededInstall(const QString& folder, const std::vector<std::string>& statements) {
    if (!MakeInstallFolder(folder)) {
        qWarning("cannot lay out an install folder at %s", qPrintable(folder));
        return false;
    }
    g_strInstallPath = folder.toStdString();
    // Settings go back to a default-constructed StSettings, so a value set earlier in the process
    // does not carry into the new install.
    g_Settings = StSettings();
    return SeedDatabase(g_strInstallPath + "/DB/Vexmoor.mdb", statements);
}
