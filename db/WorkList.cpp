/*
 * Hands out entries in order under one mutex, advancing a shared cursor.
 */
#include "db/WorkList.h"

std::string WorkList::Pop() {
    std::lock_guard lock(mutex_);
    if (next_ >= items_.size()) {
        return {};
    }
    return items_[next_++];
}

bool WorkList::Pop(std::string& entry, std::string& engines) {
    std::lock_guard lock(mutex_);
    if (next_ >= items_.size()) {
        return false;
    }
    entry = items_[next_];
    // An engines list shorter than the entries gives an empty string.
    engines = next_ < engines_.size() ? engines_[next_] : std::string();
    ++next_;
    return true;
}

void WorkList::Rewind() {
    std::lock_guard lock(mutex_);
    next_ = 0;
}

void WorkList::Replace(std::vector<std::string> items) {
    std::lock_guard lock(mutex_);
    items_ = std::move(items);
    // The new entries have no engine lists, so the second Pop gives each an empty one.
    engines_.clear();
    next_ = 0;
}

std::size_t WorkList::Count() const {
    std::lock_guard lock(mutex_);
    return items_.size();
}
