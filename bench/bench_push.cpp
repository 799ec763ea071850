// PushStrStack from 20 job threads at once, 1,000,000 distinct new-domain commands in all,
// with a front end that only counts what it is asked to do. After the threads join, every
// command must be queued and every one must have been shown as a grid row.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/FrontEnd.h"
#include "app/FrontEndEvents.h"
#include "db/CDomainDatabase.h"

namespace {

constexpr int kThreads = 20;
constexpr int kPerThread = 50000;
constexpr std::int64_t kCommands = std::int64_t{kThreads} * kPerThread;

// A front end that counts the grid rows and the flush requests and does nothing else.
class CountingFrontEnd : public FrontEnd {
  public:
    void Post1124() override { flushRequests.fetch_add(1, std::memory_order_relaxed); }
    void Post1125(const std::string&) override {}
    void AppendEvaluationRow(const std::string&) override {
        appendedRows.fetch_add(1, std::memory_order_relaxed);
    }
    void SetProgressBar(int) override {}
    void ReloadGrids() override {}
    void Beep() override {}
    void OpenUrl(const std::string&) override {}

    std::atomic<std::int64_t> flushRequests{0};
    std::atomic<std::int64_t> appendedRows{0};
};

// The commands of each thread, distinct across all threads.
const std::vector<std::vector<std::string>>& ThreadCommands() {
    static const std::vector<std::vector<std::string>> commands = [] {
        std::vector<std::vector<std::string>> all(kThreads);
        for (int t = 0; t < kThreads; ++t) {
            all[t].reserve(kPerThread);
            for (int i = 0; i < kPerThread; ++i) {
                all[t].push_back("Awww.t" + std::to_string(t) + "-candidate-" + std::to_string(i) +
                                 ".com");
            }
        }
        return all;
    }();
    return commands;
}

// How many flush requests a stack of `capacity` owes for `pushes` accepted commands: one when
// it holds capacity - 1999 commands, and one more every further 2000.
std::int64_t ExpectedFlushRequests(std::int64_t capacity, std::int64_t pushes) {
    const std::int64_t nearFull = capacity > 1999 ? capacity - 1999 : 0;
    if (pushes <= nearFull) {
        return 0;
    }
    return (pushes - 1 - nearFull) / 2000 + 1;
}

// state.range(0): the stack's capacity (its flush threshold).
void BM_PushStrStack(benchmark::State& state) {
    const auto capacity = static_cast<std::size_t>(state.range(0));
    const auto& commands = ThreadCommands();
    std::int64_t flushRequests = 0;
    for (auto _ : state) {
        CountingFrontEnd frontEnd;
        FrontEndEvents events(&frontEnd);
        auto database = std::make_unique<CDomainDatabase>(&events, capacity);

        // The threads are started and waiting before the clock starts.
        std::latch ready(kThreads);
        std::latch go(1);
        std::vector<std::thread> threads;
        threads.reserve(kThreads);
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                ready.count_down();
                go.wait();
                for (const std::string& command : commands[t]) {
                    database->PushStrStack(command);
                }
            });
        }
        ready.wait();
        const auto start = std::chrono::steady_clock::now();
        go.count_down();
        for (std::thread& thread : threads) {
            thread.join();
        }
        const auto elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());

        const auto pending = static_cast<std::int64_t>(database->PendingCommands());
        const std::int64_t appended = frontEnd.appendedRows.load();
        if (pending != kCommands || appended != kCommands) {
            state.SkipWithError(("commands lost: " + std::to_string(pending) + " queued, " +
                                 std::to_string(appended) + " rows appended of " +
                                 std::to_string(kCommands))
                                    .c_str());
            break;
        }
        flushRequests += frontEnd.flushRequests.load();
    }
    state.SetItemsProcessed(state.iterations() * kCommands);
    if (state.iterations() > 0) {
        state.counters["post1124"] =
            static_cast<double>(flushRequests) / static_cast<double>(state.iterations());
        state.counters["post1124_expected"] =
            static_cast<double>(ExpectedFlushRequests(state.range(0), kCommands));
    }
}

}  // namespace

// Capacity 100,000 (the default: the stack passes it and keeps asking for a flush) and
// 2,000,000 (never near it).
BENCHMARK(BM_PushStrStack)
    ->ArgName("capacity")
    ->Arg(100000)
    ->Arg(2000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseManualTime();

BENCHMARK_MAIN();
