#include "db/InsertLookahead.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <system_error>

#include <sqlite3.h>

#include "base/PlainText.h"
#include "db/NameHashSet.h"
#include "db/QueueCommand.h"
#include "db/SchemaCheck.h"

namespace {

// The hash a name is known by: FNV-1a over the name with its ASCII capitals made small, as
// the URL columns compare.
std::uint64_t FoldedHash(std::string_view name) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : name) {
        const char small = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        hash = (hash ^ static_cast<unsigned char>(small)) * 1099511628211ull;
    }
    return hash;
}

// True for a command that may delete rows or change a name.
bool MayChangeNames(std::string_view text) {
    const std::optional<QueueCommand> command = ParseQueueCommand(text);
    if (!command) {
        return false;  // the flush passes over it
    }
    switch (command->kind) {
        case QueueCommand::Kind::Delete:
        case QueueCommand::Kind::DeleteWhere:
            return true;
        case QueueCommand::Kind::Update:
            for (const QueueAssignment& value : command->values) {
                if (EqualsNoCase(value.column, "URL")) {
                    return true;
                }
            }
            return false;
        default:
            return false;
    }
}

}  // namespace

InsertLookahead::InsertLookahead(std::string path, const std::vector<std::string>& commands,
                                 std::size_t rows)
    : path_(std::move(path)), commands_(commands), rows_(rows), surelyNew_(commands.size(), 0) {
    try {
        thread_ = std::thread(&InsertLookahead::Walk, this);
    } catch (const std::system_error&) {
        // No thread: nothing is marked and every insert is asked of the tables.
    }
}

InsertLookahead::~InsertLookahead() {
    stop_.store(true, std::memory_order_relaxed);
    Wait();
}

void InsertLookahead::Wait() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

bool InsertLookahead::SurelyNew(std::size_t index) const {
    return index < reached_.load(std::memory_order_acquire) && surelyNew_[index] != 0;
}

bool InsertLookahead::ReadNames(NameHashSet& names) const {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                              nullptr) == SQLITE_OK;
    if (ok) {
        HardenConnection(db);  // as every connection of the program
        sqlite3_busy_timeout(db, 1000);
        ok = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;  // one snapshot
    }
    // The hashes first, then into the set in one pass, where the look-ups of neighbouring
    // hashes overlap instead of each waiting behind a step of SQLite.
    std::vector<std::uint64_t> hashes;
    hashes.reserve(rows_);
    for (const char* sql : {"SELECT URL FROM [Main] WHERE URL IS NOT NULL",
                            "SELECT URL FROM [Temp] WHERE URL IS NOT NULL"}) {
        sqlite3_stmt* select = nullptr;
        ok = ok && sqlite3_prepare_v2(db, sql, -1, &select, nullptr) == SQLITE_OK;
        int step = SQLITE_DONE;
        while (ok && !stop_.load(std::memory_order_relaxed) &&
               (step = sqlite3_step(select)) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
            const auto size = static_cast<std::size_t>(sqlite3_column_bytes(select, 0));
            hashes.push_back(FoldedHash(std::string_view(text != nullptr ? text : "", size)));
        }
        ok = ok && step == SQLITE_DONE;
        sqlite3_finalize(select);
    }
    sqlite3_close_v2(db);
    if (!ok || stop_.load(std::memory_order_relaxed)) {
        return false;
    }
    names.Reserve(hashes.size() + commands_.size());
    names.InsertAll(hashes);
    return true;
}

void InsertLookahead::Walk() {
    NameHashSet names;
    if (!ReadNames(names)) {
        return;
    }
    for (std::size_t i = 0; i < commands_.size(); ++i) {
        if (stop_.load(std::memory_order_relaxed)) {
            return;
        }
        // "A", "G" and "L" insert the name they add (read without a parse); the others are
        // read whole to tell whether they may delete or rename rows.
        const std::string_view added = AddedDomain(commands_[i]);
        if (!added.empty()) {
            const std::uint64_t hash = FoldedHash(added);
            if (!names.Contains(hash)) {
                surelyNew_[i] = 1;
                names.Insert(hash);
            }
        } else if (MayChangeNames(commands_[i])) {
            return;
        }
        reached_.store(i + 1, std::memory_order_release);
    }
}
