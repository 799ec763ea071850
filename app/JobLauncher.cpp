/*
 * Runs each job on its own std::thread and keeps its entry in m_running until the thread is
 * joined. Jobs that report IsCapped may run only up to m_cap() at once (at least 1); the rest wait
 * in m_pending and start in order as capped threads end. Threads are never joined by themselves:
 * Launch, each ending thread, Close and the destructor collect entries marked ended under
 * m_csLaunch and join them outside the lock. Each thread holds a shared_ptr to the launcher, so
 * the launcher lives until its last thread returns. Close refuses new jobs, drops pending ones,
 * waits up to a bound and detaches what still runs.
 */
#include "app/JobLauncher.h"

#include <algorithm>
#include <vector>

#include "base/Log.h"
#include "jobs/CJobThread.h"

// m_cap is called at each check, so a changed setting applies from the next launch. m_dropped is
// called only for a pending job whose thread could not be started.
JobLauncher::JobLauncher(std::function<int()> cap, std::function<void(const BatchState&)> dropped)
    : m_cap(std::move(cap)), m_dropped(std::move(dropped)) {}

JobLauncher::~JobLauncher() {
    // Entries are swapped out under the lock and joined after it is released, so an ending thread
    // can still take the lock.
    std::list<Running> running;
    std::deque<Pending> pending;
    {
        std::lock_guard lock(m_csLaunch);
        running.swap(m_running);
        pending.swap(m_pending);
    }
    for (Running& entry : running) {
        if (!entry.thread.joinable()) {
            continue;
        }
        // The last thread to let go of a closed launcher ends it on its own way out.
        if (entry.thread.get_id() == std::this_thread::get_id()) {
            entry.thread.detach();
        } else {
            entry.thread.join();
        }
    }
}

std::list<JobLauncher::Running> JobLauncher::TakeEndedLocked() {
    std::list<Running> ended;
    for (auto it = m_running.begin(); it != m_running.end();) {
        // `next` is taken first because splice moves `it` into the other list; list iterators held
        // elsewhere stay valid.
        const auto next = std::next(it);
        if (it->ended) {
            ended.splice(ended.end(), m_running, it);
        }
        it = next;
    }
    return ended;
}

void JobLauncher::Join(std::list<Running>& ended) {
    // An ended thread has only its way out left to run: these joins are short.
    for (Running& entry : ended) {
        if (entry.thread.joinable()) {
            entry.thread.join();
        }
    }
    ended.clear();
}

void JobLauncher::JoinEnded() {
    std::list<Running> ended;
    {
        std::lock_guard lock(m_csLaunch);
        ended = TakeEndedLocked();
    }
    Join(ended);
}

JobLauncher::Result JobLauncher::Launch(std::unique_ptr<CJobThread> job,
                                        const std::shared_ptr<BatchState>& batch) {
    // Joins the threads that already ended, so their entries do not pile up between launches.
    JoinEnded();
    const bool capped = job->IsCapped();
    {
        std::lock_guard lock(m_csLaunch);
        if (m_bClosed) {
            return Result::Failed;
        }
        if (capped) {
            // With a cap of 2 and two capped jobs running, a third is queued and Queued is
            // returned; a cap of 0 or below counts as 1.
            if (m_nCappedRunning >= std::max(1, m_cap())) {
                m_pending.push_back(Pending{std::move(job), batch});
                return Result::Queued;
            }
            // The slot is taken under the lock before the thread exists, so two launches cannot
            // both take the last one.
            ++m_nCappedRunning;
        }
    }
    if (StartThread(std::move(job), capped)) {
        return Result::Started;
    }
    // The reserved slot is handed back, and pending jobs get a chance at it.
    if (capped) {
        {
            std::lock_guard lock(m_csLaunch);
            --m_nCappedRunning;
        }
        StartPending();
    }
    return Result::Failed;
}

bool JobLauncher::StartThread(std::unique_ptr<CJobThread> job, bool capped) {
    std::lock_guard lock(m_csLaunch);
    // The entry is stored with ended false; its list iterator stays valid for the thread to mark
    // later.
    const auto self = m_running.insert(m_running.end(), Running{std::move(job), {}, false});
    ++m_nLiveThreads;
    try {
        // Under the lock: the thread cannot end, and be joined, before it is stored.
        self->thread = std::thread([this, self, capped, keep = shared_from_this()] {
            self->job->Run();
            ThreadEnded(self, capped);
        });
    } catch (...) {
        WriteLog("Caught unknown exception!", LOG_NO_VALUE, "");
        --m_nLiveThreads;
        m_running.erase(self);
        m_cvLaunch.notify_all();
        return false;
    }
    return true;
}

void JobLauncher::ThreadEnded(std::list<Running>::iterator self, bool capped) {
    std::list<Running> ended;
    {
        std::lock_guard lock(m_csLaunch);
        // Only threads that ended before this one are joined here, so no two threads ever
        // wait for each other.
        ended = TakeEndedLocked();
        // Marked ended only after the earlier ones were taken, so a later call joins this thread,
        // never the thread itself.
        self->ended = true;
        --m_nLiveThreads;
        if (capped) {
            --m_nCappedRunning;
        }
        m_cvLaunch.notify_all();
    }
    Join(ended);
    // A capped slot may have been freed, so pending jobs are tried outside the lock.
    StartPending();
}

void JobLauncher::StartPending() {
    for (;;) {
        Pending next;
        {
            std::lock_guard lock(m_csLaunch);
            // Stops once the launcher is closed, the queue is empty or the cap is reached; each
            // pass reserves one slot.
            if (m_bClosed || m_pending.empty() || m_nCappedRunning >= std::max(1, m_cap())) {
                return;
            }
            next = std::move(m_pending.front());
            m_pending.pop_front();
            // Jobs of a stopped batch are discarded without calling m_dropped.
            if (next.batch->stopped) {
                continue;  // its batch is over: dropped
            }
            ++m_nCappedRunning;
        }
        if (!StartThread(std::move(next.job), true)) {
            {
                std::lock_guard lock(m_csLaunch);
                --m_nCappedRunning;
            }
            // The batch is told that this job will not run.
            m_dropped(*next.batch);
        }
    }
}

void JobLauncher::DropPending() {
    // The jobs are destroyed when `dropped` leaves scope, after the lock is released.
    std::deque<Pending> dropped;
    {
        std::lock_guard lock(m_csLaunch);
        dropped.swap(m_pending);
    }
}

int JobLauncher::LiveJobs() const {
    std::lock_guard lock(m_csLaunch);
    return m_nLiveThreads;
}

bool JobLauncher::WaitIdle(std::chrono::milliseconds bound) {
    std::unique_lock lock(m_csLaunch);
    // True when no thread is live within the bound; the count falls as each thread ends, before it
    // is joined.
    return m_cvLaunch.wait_for(lock, bound, [this] { return m_nLiveThreads == 0; });
}

bool JobLauncher::Close(std::chrono::milliseconds bound) {
    std::deque<Pending> dropped;
    std::list<Running> ended;
    bool all = false;
    {
        std::unique_lock lock(m_csLaunch);
        m_bClosed = true;
        dropped.swap(m_pending);
        // wait_for releases the lock while waiting, so ending threads can lower the count; new
        // launches are already refused.
        all = m_cvLaunch.wait_for(lock, bound, [this] { return m_nLiveThreads == 0; });
        ended = TakeEndedLocked();
        // A thread still running past the bound is let go; its entry stays, and it holds the
        // launcher until it ends.
        for (Running& entry : m_running) {
            if (entry.thread.joinable()) {
                entry.thread.detach();
            }
        }
    }
    Join(ended);
    return all;
}
