#pragma once
// A file written beside its target under a name nobody can guess, then renamed onto the target
// in one step: the target is never half-written, a planted link at a predictable name cannot
// redirect the write, and a failed write leaves the target as it was.

#include <string>

class StagingFile {
  public:
    // Creates ".<target's name>.XXXXXX" (six random characters) in the target's folder, new
    // and readable by its owner only until it is committed.
    explicit StagingFile(const std::string& target);
    // Removes the staging file unless it was committed.
    ~StagingFile();
    StagingFile(const StagingFile&) = delete;
    StagingFile& operator=(const StagingFile&) = delete;

    bool ok() const { return m_fd >= 0; }
    const std::string& Path() const { return m_strPath; }
    const std::string& Error() const { return m_strError; }
    int Descriptor() const { return m_fd; }

    // Writes bytes at the end of the file; false (Error() says why) when they could not be.
    bool Write(const char* data, std::size_t size);
    // Copies the regular file `source` into the staging file. A symbolic link is not followed.
    bool CopyFrom(const std::string& source);
    // Flushes the file to disk, gives it the mode a new file of the user gets, and renames it
    // onto the target (a link at the target is replaced, never followed). With `replace` false
    // an existing target stays as it is and the commit fails with TargetExists() true.
    bool Commit(bool replace = true);
    bool TargetExists() const { return m_bTargetExists; }

  private:
    std::string m_strTarget;
    std::string m_strPath;
    std::string m_strError;
    int m_fd = -1;
    bool m_bCommitted = false;
    bool m_bTargetExists = false;
};
