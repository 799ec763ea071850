#pragma once
// Watches, from another process, what a program does with a database in WAL mode: whether
// it holds the write lock (a write transaction is open) or the checkpoint lock, and how long
// the -wal file is. The locks are the byte-range locks SQLite takes on the -shm file; asking
// about them (F_GETLK) neither takes nor disturbs any lock.

#include <sys/types.h>

#include <cstdint>
#include <string>

class WalWatch {
  public:
    explicit WalWatch(std::string databasePath);
    ~WalWatch();
    WalWatch(const WalWatch&) = delete;
    WalWatch& operator=(const WalWatch&) = delete;

    struct Sample {
        pid_t writer = 0;      // the process holding the write lock, 0 when none
        pid_t checkpoint = 0;  // the process holding the checkpoint lock, 0 when none
        std::int64_t walBytes = 0;
    };
    // The state now. Before the -shm file exists every lock reads as free.
    Sample Look();

  private:
    pid_t Holder(int slot) const;

    std::string m_shmPath;
    std::string m_walPath;
    int m_shm = -1;
};
