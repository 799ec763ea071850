#include "db/InsertLookahead.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <system_error>

#include <sqlite3.h>

#include "base/PlainText.h"
#include "db/NameHashSet.h"
#include "db/QueueCommand.h"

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
        sqlite3_busy_timeout(db, 1000);
    }
    names.Reserve(rows_ + commands_.size());
    for (const char* sql : {"SELECT URL FROM [Main] WHERE URL IS NOT NULL",
                            "SELECT URL FROM [Temp] WHERE URL IS NOT NULL"}) {
        sqlite3_stmt* select = nullptr;
        ok = ok && sqlite3_prepare_v2(db, sql, -1, &select, nullptr) == SQLITE_OK;
        int step = SQLITE_DONE;
        while (ok && !stop_.load(std::memory_order_relaxed) &&
               (step = sqlite3_step(select)) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
            names.Insert(FoldedHash(
                std::string_view(text != nullptr ? text : "",
                                 static_cast<std::size_t>(sqlite3_column_bytes(select, 0)))));
        }
        ok = ok && step == SQLITE_DONE;
        sqlite3_finalize(select);
    }
    sqlite3_close_v2(db);
    return ok && !stop_.load(std::memory_order_relaxed);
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
        const std::optional<QueueCommand> command = ParseQueueCommand(commands_[i]);
        if (command) {
            switch (command->kind) {
                case QueueCommand::Kind::Insert:
                case QueueCommand::Kind::DropFacts:  // inserts its name as "A" does
                    if (!command->domain.empty()) {
                        const std::uint64_t hash = FoldedHash(command->domain);
                        if (!names.Contains(hash)) {
                            surelyNew_[i] = 1;
                            names.Insert(hash);
                        }
                    }
                    break;
                case QueueCommand::Kind::Delete:
                case QueueCommand::Kind::DeleteWhere:
                    return;  // what it deletes is not known here
                case QueueCommand::Kind::Update:
                    for (const QueueAssignment& value : command->values) {
                        if (EqualsNoCase(value.column, "URL")) {
                            return;  // a name changes
                        }
                    }
                    break;
                default:
                    break;
            }
        }
        reached_.store(i + 1, std::memory_order_release);
    }
}
