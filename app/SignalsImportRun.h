#pragma once
// One import into the signals store on a thread of its own, for a front end that must not
// wait for it (the window): started by the constructor, asked to stop by Stop, looked at with
// Now, and stopped and joined by the destructor. No Qt here: the window polls it.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "app/SignalsUpdate.h"

class SignalsImportRun {
  public:
    // Where the import stands: the phase ("download", "import", or empty before either),
    // bytes done and the total (0 when unknown), and whether it has ended.
    struct State {
        std::string phase;
        std::uint64_t done = 0;
        std::uint64_t total = 0;
        bool finished = false;
    };

    // Opens the store of `storeFolder` on the new thread and runs `request` into it; the
    // request's own progress callback is not called (the run keeps the progress instead).
    SignalsImportRun(std::string storeFolder, SignalsUpdateRequest request);
    // Stops the import and waits for its thread, which ends at its next progress step.
    ~SignalsImportRun();
    SignalsImportRun(const SignalsImportRun&) = delete;
    SignalsImportRun& operator=(const SignalsImportRun&) = delete;

    // Asks the import to stop; it ends, with nothing of the store changed, at its next step.
    void Stop();
    State Now() const;
    // What the import did; to be read once Now().finished is true.
    const SignalsUpdateResult& Result() const { return m_result; }

  private:
    void Run(const std::string& storeFolder, SignalsUpdateRequest request);

    mutable std::mutex m_csState;
    State m_state;
    std::atomic<bool> m_bStop{false};
    SignalsUpdateResult m_result;
    std::thread m_thread;
};
