/*
 * Keeps the queued commands in one vector under mutex_, with the last accepted command for
 * dropping exact repeats. Beside it, sixteen sharded sets hold the 64-bit hashes of the queued "A"
 * commands. Push and PushAll add commands and report whether a flush is wanted. TakeAll and Clear
 * empty the vector and then forget every insert hash, and Restore puts taken commands back in
 * front and remembers their inserts again. ContainsInsert reads only the shard of its hash and
 * never takes mutex_.
 */
#include "db/StringStack.h"

#include <functional>
#include <iterator>

namespace {

bool IsInsert(std::string_view command) {
    return !command.empty() && command[0] == 'A';
}

}  // namespace

std::uint64_t StringStack::HashOf(std::string_view command) {
    static_assert(sizeof(std::size_t) == sizeof(std::uint64_t), "64-bit hashes");
    // The static_assert guarantees that std::hash yields 64 bits, which the shift by 60 in ShardOf
    // relies on.
    return std::hash<std::string_view>{}(command);
}

StringStack::InsertShard& StringStack::ShardOf(std::uint64_t hash) const {
    static_assert(kShards == 16, "the top four bits choose the shard");
    // Shifting by 60 leaves the top four bits, a value from 0 to 15, one per shard.
    return inserts_[hash >> 60];
}

void StringStack::RememberInsert(std::string_view command) {
    const std::uint64_t hash = HashOf(command);
    InsertShard& shard = ShardOf(hash);
    std::lock_guard lock(shard.mutex);
    shard.hashes.Insert(hash);
}

void StringStack::ForgetInserts() {
    for (InsertShard& shard : inserts_) {
        NameHashSet gone;
        {
            std::lock_guard lock(shard.mutex);
            // Moving the set out means the shard's lock is held only for the swap, and the old set
            // is freed after the lock is released.
            gone = std::move(shard.hashes);
            shard.hashes.Release();
        }
        // freed here, outside every lock
    }
}

StringStack::PushResult StringStack::Push(std::string_view command) {
    PushResult result;
    std::string owned(command);  // allocated before the lock is taken
    {
        std::lock_guard lock(mutex_);
        const std::size_t before = commands_.size();
        // With capacity 10000, nearFull is 8001, so a flush is asked when 8001, 10001, 12001 …
        // commands are already queued. With a capacity of 1999 or less, nearFull is 0 and the
        // flush is asked at 0, 2000, 4000 … The size is taken before the repeat check, so a
        // dropped repeat can still ask for a flush.
        const std::size_t nearFull = capacity_ > 1999 ? capacity_ - 1999 : 0;
        if (before == nearFull || (before > nearFull && (before - nearFull) % 2000 == 0)) {
            result.flushWanted = true;
        }
        if (command == lastAccepted_) {
            return result;
        }
        lastAccepted_.assign(command);
        commands_.push_back(std::move(owned));
        result.accepted = true;
    }
    // The hash is remembered after mutex_ is released; the shard has its own lock.
    if (IsInsert(command)) {
        RememberInsert(command);
    }
    return result;
}

StringStack::PushResult StringStack::PushAll(std::vector<std::string> commands) {
    PushResult result;
    {
        std::lock_guard lock(mutex_);
        const std::size_t before = commands_.size();
        const std::size_t nearFull = capacity_ > 1999 ? capacity_ - 1999 : 0;
        // A single reservation covers the whole batch, so the pushes below do not reallocate while
        // the lock is held.
        commands_.reserve(before + commands.size());
        for (std::string& command : commands) {
            if (command == lastAccepted_) {
                continue;
            }
            lastAccepted_ = command;
            commands_.push_back(std::move(command));
            result.accepted = true;
            if (IsInsert(commands_.back())) {
                // Here RememberInsert runs while mutex_ is held, so the shard lock is taken inside
                // it.
                RememberInsert(commands_.back());
            }
        }
        // A flush is asked whenever something was added and the size ends past nearFull: with
        // capacity 10000, 7990 queued plus 20 new gives 8010 > 8001.
        result.flushWanted = commands_.size() > nearFull && commands_.size() != before;
    }
    return result;
}

std::vector<std::string> StringStack::TakeAll() {
    std::vector<std::string> taken;
    {
        std::lock_guard lock(mutex_);
        taken.swap(commands_);
        // Once taken, the last command is on its way to the database: the same command pushed
        // after that is new work (the row may have come back since) and must not be dropped.
        lastAccepted_.clear();
    }
    // The hashes are dropped after mutex_ is released, shard by shard under the shard locks.
    ForgetInserts();
    return taken;
}

void StringStack::Restore(std::vector<std::string> commands) {
    // The inserts are remembered before mutex_ is taken, so that both kinds of lock are never held
    // here at once.
    for (const std::string& command : commands) {
        if (IsInsert(command)) {
            RememberInsert(command);
        }
    }
    std::lock_guard lock(mutex_);
    // Taken commands come first, then those pushed since, which keeps the oldest-first order;
    // lastAccepted_ is left as it was.
    commands.insert(commands.end(), std::make_move_iterator(commands_.begin()),
                    std::make_move_iterator(commands_.end()));
    commands_.swap(commands);
}

void StringStack::Clear() {
    std::vector<std::string> dropped;
    {
        std::lock_guard lock(mutex_);
        dropped.swap(commands_);
        lastAccepted_.clear();
    }
    // The dropped commands are freed when the function returns, after the lock is released.
    ForgetInserts();
}

bool StringStack::ContainsInsert(std::string_view command) const {
    const std::uint64_t hash = HashOf(command);
    // The lookup uses the same hash and shard that RememberInsert chose for an equal command.
    InsertShard& shard = ShardOf(hash);
    std::lock_guard lock(shard.mutex);
    return shard.hashes.Contains(hash);
}

std::size_t StringStack::Size() const {
    std::lock_guard lock(mutex_);
    return commands_.size();
}
