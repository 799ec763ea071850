#pragma once
// The job launcher: runs each job on a thread it owns and joins, keeps the harvesting
// sub-jobs under their cap (those over it wait in a queue) and counts the live threads.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

class CJobThread;
struct BatchState;

class JobLauncher : public std::enable_shared_from_this<JobLauncher> {
  public:
    // Made shared (std::make_shared): each thread holds the launcher while it ends. `cap`
    // gives the number of capped jobs that may run at once, read at each decision; `dropped`
    // hears of a queued job that never got a thread (its count is to be taken back).
    JobLauncher(std::function<int()> cap, std::function<void(const BatchState&)> dropped);
    // Joins every thread still held; Close first to bound the wait.
    ~JobLauncher();
    JobLauncher(const JobLauncher&) = delete;
    JobLauncher& operator=(const JobLauncher&) = delete;

    enum class Result { Started, Queued, Failed };
    // Starts a job that has been handed its record, or queues it while the cap is reached.
    // Failed: no thread could be made; the job is gone and the caller takes its count back.
    Result Launch(std::unique_ptr<CJobThread> job, const std::shared_ptr<BatchState>& batch);
    // Jobs still waiting for a place are dropped.
    void DropPending();
    // Joins the threads that have ended and frees their jobs.
    void JoinEnded();
    // Job threads alive now.
    int LiveJobs() const;
    // Waits, at most `bound`, until no job thread is alive; true when none is.
    bool WaitIdle(std::chrono::milliseconds bound);
    // Waits, at most `bound`, for every thread to end and joins them; a thread still running
    // after that is let go (its jobs must have been cut off first). True when all were joined.
    bool Close(std::chrono::milliseconds bound);

  private:
    struct Running {
        std::unique_ptr<CJobThread> job;
        std::thread thread;
        bool ended = false;
    };
    struct Pending {
        std::unique_ptr<CJobThread> job;
        std::shared_ptr<BatchState> batch;
    };

    // Starts the thread of a job whose place is taken; false when it could not.
    bool StartThread(std::unique_ptr<CJobThread> job, bool capped);
    // Starts queued jobs while the cap allows.
    void StartPending();
    // The end of a job's thread, on that thread.
    void ThreadEnded(std::list<Running>::iterator self, bool capped);
    // Takes the threads that have ended out of the list (under the lock).
    std::list<Running> TakeEndedLocked();
    static void Join(std::list<Running>& ended);

    std::function<int()> m_cap;
    std::function<void(const BatchState&)> m_dropped;

    mutable std::mutex m_csLaunch;
    std::condition_variable m_cvLaunch;
    std::list<Running> m_running;
    std::deque<Pending> m_pending;
    int m_nCappedRunning = 0;
    int m_nLiveThreads = 0;
    bool m_bClosed = false;
};
