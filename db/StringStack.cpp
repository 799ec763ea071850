#include "db/StringStack.h"

#include <iterator>

StringStack::PushResult StringStack::Push(std::string_view command) {
    PushResult result;
    std::lock_guard lock(mutex_);
    const std::size_t before = commands_.size();
    const std::size_t nearFull = capacity_ > 1999 ? capacity_ - 1999 : 0;
    if (before == nearFull || (before > nearFull && (before - nearFull) % 2000 == 0)) {
        result.flushWanted = true;
    }
    if (command == lastAccepted_) {
        return result;
    }
    commands_.emplace_back(command);
    lastAccepted_ = command;
    if (!command.empty() && command[0] == 'A') {
        inserts_.emplace(command);
    }
    result.accepted = true;
    return result;
}

std::vector<std::string> StringStack::TakeAll() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> taken;
    taken.swap(commands_);
    inserts_.clear();
    return taken;
}

void StringStack::Restore(std::vector<std::string> commands) {
    std::lock_guard lock(mutex_);
    for (const std::string& command : commands) {
        if (!command.empty() && command[0] == 'A') {
            inserts_.insert(command);
        }
    }
    commands.insert(commands.end(), std::make_move_iterator(commands_.begin()),
                    std::make_move_iterator(commands_.end()));
    commands_.swap(commands);
}

void StringStack::Clear() {
    std::lock_guard lock(mutex_);
    commands_.clear();
    inserts_.clear();
}

bool StringStack::ContainsInsert(std::string_view command) const {
    std::lock_guard lock(mutex_);
    return inserts_.find(std::string(command)) != inserts_.end();
}

std::size_t StringStack::Size() const {
    std::lock_guard lock(mutex_);
    return commands_.size();
}
