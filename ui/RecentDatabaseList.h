#pragma once
// The databases opened last, newest first, at most four, kept in the user's settings of the
// program (organisation Harrowfield, application Kestrova) so that they survive a restart.

#include <QString>
#include <QStringList>

class RecentDatabaseList {
  public:
    static constexpr int kMaxEntries = 4;

    // Reads the list from the settings; entries beyond the fourth are dropped.
    RecentDatabaseList();

    const QStringList& Entries() const { return m_entries; }
    // Puts `path` (made absolute) at the front, removing an older entry of the same file, and
    // saves the list.
    void Add(const QString& path);
    // Takes `path` out of the list, if it is there, and saves the list.
    void Remove(const QString& path);

  private:
    void Save() const;

    QStringList m_entries;
};
