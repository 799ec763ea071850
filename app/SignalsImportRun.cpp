/*
 * Runs one signals import on a thread of its own, started in the constructor and joined in the
 * destructor. The thread's progress callback copies each step into m_state under m_csState and
 * answers with the stop flag. Stop therefore takes effect at the next step, and Now always returns
 * a consistent snapshot.
 */
#include "app/SignalsImportRun.h"

#include <utility>

#include "db/SignalsStore.h"

SignalsImportRun::SignalsImportRun(std::string storeFolder, SignalsUpdateRequest request) {
    // The thread starts in the constructor body, after every member it touches has been built.
    m_thread = std::thread([this, folder = std::move(storeFolder), request = std::move(request)] {
        Run(folder, request);
    });
}

SignalsImportRun::~SignalsImportRun() {
    Stop();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void SignalsImportRun::Stop() {
    m_bStop = true;
}

SignalsImportRun::State SignalsImportRun::Now() const {
    std::lock_guard lock(m_csState);
    return m_state;
}

void SignalsImportRun::Run(const std::string& storeFolder, SignalsUpdateRequest request) {
    SignalsUpdateResult result;
    SignalsStore store(storeFolder);
    std::string error;
    if (!store.Open(error)) {
        result.error = error;
    } else {
        request.progress = [this](const char* phase, std::uint64_t done, std::uint64_t total) {
            {
                std::lock_guard lock(m_csState);
                m_state.phase = phase;
                m_state.done = done;
                m_state.total = total;
            }
            return !m_bStop.load();
        };
        result = UpdateSignals(store, request);
    }
    // The result is written before `finished` is seen under the lock, so a reader that sees
    // it finished reads the whole result.
    m_result = std::move(result);
    std::lock_guard lock(m_csState);
    m_state.finished = true;
}
