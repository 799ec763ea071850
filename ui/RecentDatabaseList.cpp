/*
 * Keeps the recent-database list in the program's QSettings: the constructor reads it once, and
 * each Add or Remove that changes it writes the whole list back through Save.
 */
#include "ui/RecentDatabaseList.h"

#include <QFileInfo>
#include <QSettings>

namespace {

const QString kOrganisation = QStringLiteral("Harrowfield");
const QString kApplication = QStringLiteral("Kestrova");
const QString kKey = QStringLiteral("RecentDatabases");

QString Normalised(const QString& path) {
    return QFileInfo(path).absoluteFilePath();
}

}  // namespace

RecentDatabaseList::RecentDatabaseList() {
    const QSettings settings(kOrganisation, kApplication);
    for (const QString& entry : settings.value(kKey).toStringList()) {
        // Empty or repeated stored entries are skipped, and entries beyond the limit are not
        // taken.
        if (!entry.isEmpty() && !m_entries.contains(entry) && m_entries.size() < kMaxEntries) {
            m_entries.append(entry);
        }
    }
}

void RecentDatabaseList::Add(const QString& path) {
    if (path.isEmpty()) {
        return;
    }
    const QString entry = Normalised(path);
    m_entries.removeAll(entry);
    m_entries.prepend(entry);
    while (m_entries.size() > kMaxEntries) {
        m_entries.removeLast();
    }
    Save();
}

void RecentDatabaseList::Remove(const QString& path) {
    // Both the absolute form and the text as given are removed, so an entry read from settings in
    // another form also goes; Save runs only if something was removed.
    if (m_entries.removeAll(Normalised(path)) + m_entries.removeAll(path) > 0) {
        Save();
    }
}

void RecentDatabaseList::Save() const {
    QSettings settings(kOrganisation, kApplication);
    settings.setValue(kKey, m_entries);
}
