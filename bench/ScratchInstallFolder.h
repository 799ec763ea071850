#pragma once

#include <string>

namespace bench {

// A temporary install folder laid out for a document and made the program's one
// (g_strInstallPath), with `threads` job threads and a 10 s time-out; removed with the object.
// The folder is named after `program` (/tmp/kestrova-bench-<program>-XXXXXX) so that one left
// behind by a killed run shows whose it was.
class ScratchInstallFolder {
  public:
    ScratchInstallFolder(const std::string& program, int threads);
    ~ScratchInstallFolder();
    ScratchInstallFolder(const ScratchInstallFolder&) = delete;
    ScratchInstallFolder& operator=(const ScratchInstallFolder&) = delete;

    const std::string& Path() const { return path_; }
    // Why the folder is not ready; empty when it is.
    const std::string& Error() const { return error_; }

  private:
    std::string path_;
    std::string error_;
};

}  // namespace bench
