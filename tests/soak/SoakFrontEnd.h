#pragma once
// The soak's front end: it numbers every domain the string stack accepted (shown as a new grid
// row) and remembers, for each posted 1124, how many had been accepted by then, so that the
// driver can check that the flush of that 1124 applied all of them.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "app/FrontEnd.h"

class SoakFrontEnd : public FrontEnd {
  public:
    void Post1124() override;
    void Post1125(const std::string& progressText) override;
    void AppendEvaluationRow(const std::string& domain) override;
    void SetProgressBar(int) override {}
    void ReloadGrids() override {}
    void Beep() override {}
    void OpenUrl(const std::string&) override {}

    // Takes the posted 1124s, oldest first: each is the number of domains accepted before it.
    std::vector<std::size_t> TakePosts();
    // Waits up to `ms` for a post.
    void WaitForPost(int ms);
    std::size_t Posts1124() const;
    std::size_t Accepted() const;
    // Accepted domains [from, to).
    std::vector<std::string> AcceptedRange(std::size_t from, std::size_t to) const;

  private:
    mutable std::mutex mutex_;
    std::condition_variable posted_;
    std::vector<std::string> accepted_;
    std::deque<std::size_t> marks_;
    std::size_t posts1124_ = 0;
};
