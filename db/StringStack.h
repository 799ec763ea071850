#pragma once
// The queue of one-line commands through which job threads hand their database changes to
// the thread that owns the database. Push from any thread; take from the owning thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "db/NameHashSet.h"

class StringStack {
  public:
    explicit StringStack(std::size_t capacity) : capacity_(capacity) {}

    struct PushResult {
        bool accepted = false;     // false only for a repeat of the last accepted command
        bool flushWanted = false;  // the stack has just come near its capacity
    };

    // Queues a command unless it repeats the last accepted one exactly. A stack at or past
    // its capacity keeps growing rather than dropping anything; it asks for a flush when it
    // comes within 2000 commands of the capacity, and again every further 2000 commands.
    PushResult Push(std::string_view command);
    // Queues the commands as Push does each of them, all under one hold of the stack, so that
    // no flush can take some of them without the others: they reach the database in one
    // transaction. Asks for a flush when the stack comes near its capacity.
    PushResult PushAll(std::vector<std::string> commands);

    // Takes every queued command, oldest first, leaving the stack empty. A repeat of the last
    // accepted command is queued again after this: only repeats within one flush are dropped.
    std::vector<std::string> TakeAll();
    // Puts commands taken by TakeAll back in front of whatever was pushed since.
    void Restore(std::vector<std::string> commands);
    // Drops every queued command (a new database was opened).
    void Clear();

    std::size_t Size() const;
    // True when this "A" command is queued now. The stack keeps a 64-bit hash of each queued
    // "A": another command's hash equal to it would answer yes, a chance of about one in
    // 10^13 per lookup beside a million queued inserts.
    bool ContainsInsert(std::string_view command) const;
    std::size_t Capacity() const { return capacity_; }

  private:
    const std::size_t capacity_;
    mutable std::mutex mutex_;
    std::vector<std::string> commands_;
    std::string lastAccepted_;

    // The hashes of the queued "A" commands, in shards of their own so that pushes from many
    // threads do not queue behind one lock. A shard is chosen by a hash's top bits, its slot
    // by the low ones; a flush forgets them all by dropping 16 arrays.
    struct InsertShard {
        std::mutex mutex;
        NameHashSet hashes;
    };
    static constexpr std::size_t kShards = 16;
    static std::uint64_t HashOf(std::string_view command);
    InsertShard& ShardOf(std::uint64_t hash) const;
    void RememberInsert(std::string_view command);
    void ForgetInserts();
    mutable std::array<InsertShard, kShards> inserts_;
};
