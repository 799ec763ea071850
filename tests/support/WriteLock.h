#pragma once
// Another program's write lock on a database file (BEGIN IMMEDIATE on a connection of its
// own), held until Release() or the end of the object.

#include <string>

struct sqlite3;

class WriteLock {
  public:
    explicit WriteLock(const std::string& path);
    ~WriteLock();
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;

    void Release();

  private:
    sqlite3* db_ = nullptr;
};
