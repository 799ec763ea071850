/*
 * Tracks one transfer's stall limit and whole-transfer deadline on the steady clock. Begin sets
 * the deadline and must run before Check; Connected starts the stall clock, and Progress or Moved
 * refresh it.
 */
#include "jobs/TransferLimits.h"

TransferLimits::TransferLimits(long stallMs, long totalMs)
    : stallLimit_(stallMs > 0 ? stallMs : kDefaultStallSeconds * 1000),
      totalLimit_(totalMs > 0 ? totalMs : kDefaultTotalSeconds * 1000) {}

void TransferLimits::Begin() {
    connected_ = false;
    lastDown_ = 0;
    lastUp_ = 0;
    started_ = Clock::now();
    deadline_ = started_ + totalLimit_;
}

void TransferLimits::Connected() {
    connected_ = true;
    lastActivity_ = Clock::now();
}

void TransferLimits::Progress(std::int64_t down, std::int64_t up) {
    if (down != lastDown_ || up != lastUp_) {
        lastDown_ = down;
        lastUp_ = up;
        lastActivity_ = Clock::now();
    }
}

TransferLimits::Over TransferLimits::Check(bool streamed) const {
    // A streamed download may pass the deadline only while it keeps the pace.
    if (Clock::now() >= deadline_ && !(streamed && KeepsDownloadPace())) {
        return Over::kDeadline;
    }
    // Before Connected, no stall is checked, since the connect time-out governs that phase.
    if (connected_ && Clock::now() - lastActivity_ >= stallLimit_) {
        return Over::kStall;
    }
    return Over::kNone;
}

bool TransferLimits::KeepsDownloadPace() const {
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - started_).count();
    // Whole seconds are truncated. For example, at 10.7 s it needs 10 × 65536 = 655,360 bytes
    // downloaded.
    return lastDown_ >= kMinDownloadBytesPerSecond * static_cast<std::int64_t>(seconds);
}
