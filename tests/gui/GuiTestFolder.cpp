/*
 * Copies the build's template database to test paths, making the parent folder first and replacing
 * any old file; MakeInstallFolder does this for both of an install's database files.
 */
#include "GuiTestFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

bool CopyTemplateDatabase(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QFile::copy does not overwrite an existing file, so any old one is removed first.
    QFile::remove(path);
    if (!QFile::copy(QStringLiteral(KESTROVA_TEMPLATE_DB), path)) {
        return false;
    }
    // The copy keeps the template's permissions; the tests write into it.
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

bool MakeInstallFolder(const QString& folder) {
    return CopyTemplateDatabase(folder + QStringLiteral("/Vexmoor.md")) &&
           CopyTemplateDatabase(folder + QStringLiteral("/DB/Vexmoor.mdb"));
}
