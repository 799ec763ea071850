/*
 * Manages one staging file from creation to commit: the constructor creates it under a unique name
 * beside the target, Write and CopyFrom append bytes, and Commit flushes it, sets its mode and
 * renames it onto the target. Every failure leaves its reason in m_strError for Error(). m_fd is
 * -1 when creation failed or once Commit has closed it, so later writes fail. m_bCommitted decides
 * whether the destructor removes the staging name.
 */
#include "db/StagingFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>  // renameat2
#include <cstring>
#include <vector>

namespace {

std::string Reason(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// umask can only be read by setting it, so it is set to 0 and restored at once; with a umask of
// 022 the mode is 0666 & ~022 = 0644.
mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

StagingFile::StagingFile(const std::string& target) : m_strTarget(target) {
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    // For target "out/list.csv" the pattern is "out/.list.csv.XXXXXX"; for "list.csv" it is
    // ".list.csv.XXXXXX" in the current folder.
    std::string pattern = (slash == std::string::npos ? "" : folder + "/") + "." + name + ".XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // mkostemp replaces the X's inside the buffer and creates the file exclusively, so the chosen
    // name is read back from the buffer below.
    m_fd = ::mkostemp(buffer.data(), O_CLOEXEC);
    if (m_fd < 0) {
        m_strError = Reason("cannot create a file in " + folder);
        return;
    }
    m_strPath = buffer.data();
}

StagingFile::~StagingFile() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
    // An empty path means creation failed and there is nothing to remove.
    if (!m_bCommitted && !m_strPath.empty()) {
        ::unlink(m_strPath.c_str());
    }
}

bool StagingFile::Write(const char* data, std::size_t size) {
    if (m_fd < 0) {
        return false;
    }
    // write may take fewer bytes than asked; the loop moves past what it took and retries a call
    // cut short by a signal.
    while (size > 0) {
        const ssize_t n = ::write(m_fd, data, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            m_strError = Reason("cannot write " + m_strTarget);
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool StagingFile::CopyFrom(const std::string& source) {
    // O_NOFOLLOW makes open fail on a symbolic link; the fstat below checks the file that was
    // actually opened, not the name.
    const int in = ::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) {
        m_strError = Reason("cannot read " + source);
        return false;
    }
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        m_strError = source + " is not a regular file";
        ::close(in);
        return false;
    }
    char buffer[1 << 16];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0) {
            break;
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            m_strError = Reason("cannot read " + source);
            ok = false;
            break;
        }
        if (!Write(buffer, static_cast<std::size_t>(n))) {
            ok = false;
            break;
        }
    }
    ::close(in);
    return ok;
}

bool StagingFile::Commit(bool replace) {
    if (m_fd < 0) {
        return false;
    }
    // The data is flushed before the rename, so the target name never points at bytes that are not
    // yet on disk.
    if (::fchmod(m_fd, NewFileMode()) != 0 || ::fsync(m_fd) != 0) {
        m_strError = Reason("cannot write " + m_strTarget);
        return false;
    }
    // A close can report a failed delayed write; m_fd becomes -1 on both paths so the destructor
    // does not close it again.
    if (::close(m_fd) != 0) {
        m_fd = -1;
        m_strError = Reason("cannot write " + m_strTarget);
        return false;
    }
    m_fd = -1;
    if (!replace) {
        // One step that fails when the target exists; a file system without it gets a link,
        // which fails the same way, and the staging name is then removed.
        if (::renameat2(AT_FDCWD, m_strPath.c_str(), AT_FDCWD, m_strTarget.c_str(),
                        RENAME_NOREPLACE) == 0) {
            m_bCommitted = true;
            return true;
        }
        // EINVAL or ENOSYS means the file system lacks the no-replace rename; link likewise fails
        // with EEXIST when the target exists.
        if (errno == EINVAL || errno == ENOSYS) {
            if (::link(m_strPath.c_str(), m_strTarget.c_str()) == 0) {
                ::unlink(m_strPath.c_str());
                m_bCommitted = true;
                return true;
            }
        }
        // errno here comes from renameat2 or from link, whichever ran last.
        m_bTargetExists = errno == EEXIST;
        m_strError = Reason("cannot write " + m_strTarget);
        return false;
    }
    // rename replaces an existing target in one step.
    if (::rename(m_strPath.c_str(), m_strTarget.c_str()) != 0) {
        m_strError = Reason("cannot replace " + m_strTarget);
        return false;
    }
    m_bCommitted = true;
    return true;
}
