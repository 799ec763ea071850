#pragma once
// Shows the busy cursor over the whole program while a table operation runs (moves and
// deletions of many rows take a second or two), and restores the cursor when it goes out of
// scope.

#include <QApplication>
#include <QCursor>

class BusyCursor {
  public:
    BusyCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};
