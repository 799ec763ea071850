#include "WalWatch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The unix VFS keeps its WAL locks as single bytes of the -shm file from offset 120 on: the
// write lock first, then the checkpoint lock.
constexpr off_t kLockBase = 120;
constexpr int kWriteSlot = 0;
constexpr int kCheckpointSlot = 1;

}  // namespace

WalWatch::WalWatch(std::string databasePath)
    : m_shmPath(databasePath + "-shm"), m_walPath(databasePath + "-wal") {}

WalWatch::~WalWatch() {
    if (m_shm >= 0) {
        close(m_shm);
    }
}

pid_t WalWatch::Holder(int slot) const {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kLockBase + slot;
    lock.l_len = 1;
    if (fcntl(m_shm, F_GETLK, &lock) != 0 || lock.l_type == F_UNLCK) {
        return 0;
    }
    return lock.l_pid;
}

WalWatch::Sample WalWatch::Look() {
    Sample sample;
    if (m_shm < 0) {
        // Read-only: this process never locks the file, so closing it later releases nothing
        // of the program's.
        m_shm = open(m_shmPath.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (m_shm >= 0) {
        sample.writer = Holder(kWriteSlot);
        sample.checkpoint = Holder(kCheckpointSlot);
    }
    struct stat st {};
    if (stat(m_walPath.c_str(), &st) == 0) {
        sample.walBytes = st.st_size;
    }
    return sample;
}
