#pragma once
// Domains shared by the parallel threads of one start: each thread takes the next one under
// the list's lock until the list is used up, so every domain goes to exactly one thread.
// A start makes a list of its own, so a second start never changes the list of the first.

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

class WorkList {
  public:
    WorkList() = default;
    explicit WorkList(std::vector<std::string> items, std::vector<std::string> engines = {})
        : items_(std::move(items)), engines_(std::move(engines)) {}

    // The next domain, or an empty string when the list is used up.
    std::string Pop();
    // The next entry with its engine list; false when the list is used up.
    bool Pop(std::string& entry, std::string& engines);
    // Starts again from the first entry.
    void Rewind();
    // Replaces the entries, read again from the start.
    void Replace(std::vector<std::string> items);
    std::size_t Count() const;

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> items_;
    std::vector<std::string> engines_;  // parallel to items_, or empty
    std::size_t next_ = 0;
};
