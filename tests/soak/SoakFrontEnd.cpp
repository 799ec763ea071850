/*
 * Records, under one mutex, each domain appended to the evaluation grid and, for each Post1124
 * call, how many domains had been accepted at that moment. A test waits with WaitForPost, drains
 * the marks with TakePosts and reads the domains between two marks with AcceptedRange. Post1125
 * does nothing.
 */
#include "SoakFrontEnd.h"

#include <algorithm>
#include <chrono>

void SoakFrontEnd::Post1124() {
    std::lock_guard lock(mutex_);
    // The mark is the accepted count at this moment, so marks 3 and 7 bound the rows returned by
    // AcceptedRange(3, 7).
    marks_.push_back(accepted_.size());
    ++posts1124_;
    posted_.notify_all();
}

// Deliberately does nothing.
void SoakFrontEnd::Post1125(const std::string&) {}

void SoakFrontEnd::AppendEvaluationRow(const std::string& domain) {
    std::lock_guard lock(mutex_);
    accepted_.push_back(domain);
}

std::vector<std::size_t> SoakFrontEnd::TakePosts() {
    std::lock_guard lock(mutex_);
    std::vector<std::size_t> marks(marks_.begin(), marks_.end());
    // Clearing makes the next WaitForPost wait for a fresh post.
    marks_.clear();
    return marks;
}

void SoakFrontEnd::WaitForPost(int ms) {
    std::unique_lock lock(mutex_);
    // Returns after `ms` milliseconds even with no post; the caller finds out through TakePosts.
    posted_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return !marks_.empty(); });
}

std::size_t SoakFrontEnd::Posts1124() const {
    std::lock_guard lock(mutex_);
    return posts1124_;
}

std::size_t SoakFrontEnd::Accepted() const {
    std::lock_guard lock(mutex_);
    return accepted_.size();
}

std::vector<std::string> SoakFrontEnd::AcceptedRange(std::size_t from, std::size_t to) const {
    std::lock_guard lock(mutex_);
    // `to` is clamped to the accepted count; an empty or reversed range gives an empty vector.
    to = std::min(to, accepted_.size());
    if (from >= to) {
        return {};
    }
    return {accepted_.begin() + static_cast<std::ptrdiff_t>(from),
            accepted_.begin() + static_cast<std::ptrdiff_t>(to)};
}
