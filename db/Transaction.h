#pragma once
// One write transaction on a connection: begun by the constructor ("BEGIN IMMEDIATE"), rolled
// back by the destructor unless Commit() ended it.

#include "db/SqliteDb.h"

class Transaction {
  public:
    explicit Transaction(SqliteDb& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // False when the transaction could not be begun (the database is busy or read-only).
    bool Began() const { return began_; }
    // Commits what was written; a commit that fails is rolled back. True when committed.
    bool Commit();
    // Gives up everything written since the start.
    void Rollback();

  private:
    SqliteDb& db_;
    bool began_;
};
