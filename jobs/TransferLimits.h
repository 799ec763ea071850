#pragma once
// The time limits of one transfer of a session: the stall limit (once connected, nothing moved
// for this long) and the whole-transfer deadline, which a streamed download may outlast while
// it averages kMinDownloadBytesPerSecond from its start.

#include <chrono>
#include <cstdint>

class TransferLimits {
  public:
    using Clock = std::chrono::steady_clock;
    enum class Over { kNone, kStall, kDeadline };

    static constexpr long kDefaultStallSeconds = 60;
    static constexpr long kDefaultTotalSeconds = 300;
    // A streamed download (a zone file of gigabytes) may outlast the whole-transfer limit while
    // it keeps this average pace from its start; a trickle ends at the limit as a page does.
    static constexpr std::int64_t kMinDownloadBytesPerSecond = 64 << 10;

    // The limits in milliseconds; 0 takes the defaults above.
    TransferLimits(long stallMs, long totalMs);

    // A transfer begins now: not yet connected, nothing moved.
    void Begin();
    // The request is about to go out on a connection: the stall limit applies from here on.
    void Connected();
    // A followed redirect may connect elsewhere: the connect time-out governs again.
    void Reconnecting() { connected_ = false; }
    // Bytes moved (a header line, a chunk of the body).
    void Moved() { lastActivity_ = Clock::now(); }
    // The transfer's totals so far; a change counts as activity.
    void Progress(std::int64_t down, std::int64_t up);

    // Whether the transfer must end now; `streamed`: a download that may outlast the deadline.
    Over Check(bool streamed) const;

    std::chrono::milliseconds StallLimit() const { return stallLimit_; }
    std::chrono::milliseconds TotalLimit() const { return totalLimit_; }

  private:
    bool KeepsDownloadPace() const;

    std::chrono::milliseconds stallLimit_;
    std::chrono::milliseconds totalLimit_;
    bool connected_ = false;          // the request is about to go out on a connection
    Clock::time_point lastActivity_;  // connection ready, or the last bytes moved
    Clock::time_point started_;       // the transfer began
    Clock::time_point deadline_;      // the whole transfer ends here (a download: see above)
    std::int64_t lastDown_ = 0;
    std::int64_t lastUp_ = 0;
};
