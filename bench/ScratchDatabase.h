#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <string>

namespace bench {

// A private copy of the template database in a temporary folder of its own, removed with the
// object.
class ScratchDatabase {
  public:
    ScratchDatabase();
    ~ScratchDatabase();
    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;

    const std::string& Path() const { return path_; }
    // Why there is no copy; empty when there is one.
    const std::string& Error() const { return error_; }
    // Opens the copy and runs `insertRows` on it in one transaction, committed when it returns
    // true. Why the copy cannot be used, or an empty text when it can.
    std::string Fill(const std::function<bool(sqlite3*)>& insertRows) const;

  private:
    std::filesystem::path dir_;
    std::string path_;
    std::string error_;
};

}  // namespace bench
