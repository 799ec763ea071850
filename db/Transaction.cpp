/*
 * Wraps BEGIN IMMEDIATE and a single COMMIT or ROLLBACK around a connection.
 */
#include "db/Transaction.h"

Transaction::Transaction(SqliteDb& db) : db_(db), began_(db.Exec("BEGIN IMMEDIATE")) {}

Transaction::~Transaction() {
    Rollback();
}

bool Transaction::Commit() {
    if (!began_) {
        return false;
    }
    // Clearing began_ first keeps the destructor from rolling back a second time.
    began_ = false;
    if (db_.Exec("COMMIT")) {
        return true;
    }
    // ROLLBACK runs only if the connection is still inside a transaction.
    if (db_.InTransaction()) {
        db_.Exec("ROLLBACK");
    }
    return false;
}

void Transaction::Rollback() {
    if (began_ && db_.InTransaction()) {
        db_.Exec("ROLLBACK");
    }
    began_ = false;
}
