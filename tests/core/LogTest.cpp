/*
 * These tests cover the log writer. FormatLogLine builds a line from a message, an optional number
 * and an optional detail, joined by two spaces and ended with CRLF. WriteLog appends such lines to
 * log.dat in the folder named by g_strInstallPath. The LogFile fixture points that global at a
 * fresh temporary folder for each test and puts the old value back afterwards. The tests check
 * when an oversized file is started afresh, how a long run stays bounded, that concurrent writers
 * lose nothing, and that a line is dropped when the file can't be opened.
 */
#include "base/Log.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <latch>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/InstallFolder.h"
#include "support/TempDir.h"

namespace {

TEST(LogLine, Layout) {
    struct Case {
        std::string_view message;
        double number;
        std::string_view detail;
        std::string_view expected;
    };
    // LOG_NO_VALUE leaves out the number. Whole numbers up to 2147483647, including 0 and
    // negatives, print as integers. Other values print with six decimals from 0.00001 up to at
    // least 99999.5, but in exponent form at 123456.5, at 0.000001 and for 3e9. An empty message
    // with no value and no detail is a bare CRLF.
    const Case cases[] = {
        {"Caught unknown exception!", LOG_NO_VALUE, "", "Caught unknown exception!\r\n"},
        {"Memory allocation failed:", LOG_NO_VALUE, "x", "Memory allocation failed:  x\r\n"},
        {"n", 3.0, "", "n  3\r\n"},
        {"n", -3.0, "", "n  -3\r\n"},
        {"n", 2.5, "", "n  2.500000\r\n"},
        {"n", 0.0, "", "n  0\r\n"},
        {"n", 123456.5, "", "n  1.234565e+05\r\n"},
        {"n", 0.000001, "", "n  1.000000e-06\r\n"},
        {"n", -0.000001, "", "n  -1.000000e-06\r\n"},
        {"n", 99999.5, "", "n  99999.500000\r\n"},
        {"n", 0.00001, "", "n  0.000010\r\n"},
        // Whole but beyond 32 bits: no longer written as an integer.
        {"n", 3e9, "", "n  3.000000e+09\r\n"},
        {"n", 2147483647.0, "", "n  2147483647\r\n"},
        {"n", 2.5, "d", "n  2.500000  d\r\n"},
        {"", LOG_NO_VALUE, "", "\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(FormatLogLine(c.message, c.number, c.detail), c.expected);
    }
}

// Pins the sentinel's exact bits, so any change to its value fails here.
TEST(LogLine, NoValueSentinelHasItsBitPattern) {
    EXPECT_EQ(std::bit_cast<std::uint64_t>(LOG_NO_VALUE), 0x40001948B0FBFDBAull);
}

class LogFile : public ::testing::Test {
  protected:
    // dir_ is declared before saved_, so the temporary folder already exists when the constructor
    // body points the install path at it.
    LogFile() : saved_(g_strInstallPath) { g_strInstallPath = dir_.path(); }
    ~LogFile() override { g_strInstallPath = saved_; }

    std::string LogPath() const { return dir_.file("log.dat"); }

    std::string Contents() const {
        std::ifstream in(LogPath(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Truncates first, so each case starts from a log of exactly size bytes, whatever the previous
    // case left.
    void Fill(std::size_t size) const {
        std::ofstream out(LogPath(), std::ios::binary | std::ios::trunc);
        out << std::string(size, 'a');
    }

    TempDir dir_;
    std::string saved_;
};

TEST_F(LogFile, AppendsLinesToTheFile) {
    WriteLog("first");
    WriteLog("second", LOG_NO_VALUE, "detail");
    EXPECT_EQ(Contents(), "first\r\nsecond  detail\r\n");
}

TEST_F(LogFile, OversizedLogIsStartedAfreshOnlyBySeparatorLines) {
    const std::string separator(kLogSeparator);
    const std::string line40 = separator + "\r\n";
    struct Case {
        const char* name;
        std::size_t size;
        std::string message;
        bool emptied;
    };
    // Only a line beginning with the full separator empties a file larger than 100000 bytes. Text
    // after the separator still counts. A file of exactly 100000 bytes, a separator one hyphen
    // short, and an ordinary line at 200000 bytes all just append.
    const Case cases[] = {
        {"one byte over", 100001, separator, true},
        {"exactly at the limit", 100000, separator, false},
        {"separator with more text", 100001, separator + " more", true},
        {"39 hyphens", 100001, separator.substr(1), false},
        {"ordinary line", 200000, "Caught unknown exception!", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fill(c.size);
        WriteLog(c.message);
        const std::string line = c.message + "\r\n";
        const std::string contents = Contents();
        if (c.emptied) {
            EXPECT_EQ(contents, line);
        } else {
            // A kept file must be the old bytes followed by the new line, with nothing trimmed.
            ASSERT_EQ(contents.size(), c.size + line.size());
            EXPECT_EQ(contents.substr(c.size), line);
        }
    }
}

TEST_F(LogFile, ALongRunKeepsItsNewestLinesOnceTheLogPassesItsRunLimit) {
    // No separator comes during a run: lines alone must keep the file bounded.
    const std::string detail(100, 'd');
    // Each line is about 112 bytes, so 12000 lines write well over a megabyte. Without trimming
    // the file would far exceed kLogRunLimit. The file is checked after every 500th line.
    for (int i = 0; i < 12000; ++i) {
        WriteLog("line " + std::to_string(i), LOG_NO_VALUE, detail);
        if (i % 500 != 499) {
            continue;
        }
        const std::string contents = Contents();
        ASSERT_LE(static_cast<long>(contents.size()), kLogRunLimit + 200) << i;
        // Whole lines only, the newest last.
        EXPECT_EQ(contents.rfind("line " + std::to_string(i) + "  "),
                  contents.size() -
                      FormatLogLine("line " + std::to_string(i), LOG_NO_VALUE, detail).size());
        // rfind from position 0 can only match at the start. Trimming must therefore cut at a line
        // boundary, not inside a line.
        EXPECT_EQ(contents.rfind("line ", 0), 0u);
    }
    // Trimming keeps more than half of kLogMaxSize, so old lines are shed a part at a time rather
    // than the file being emptied.
    EXPECT_GT(static_cast<long>(Contents().size()), kLogMaxSize / 2);
}

TEST_F(LogFile, ConcurrentWritersLoseNoLine) {
    constexpr int kThreads = 8;
    constexpr int kLinesEach = 1000;
    // The latch holds all eight threads until each has arrived, so their writes overlap as much as
    // possible.
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &start] {
            start.arrive_and_wait();
            for (int i = 0; i < kLinesEach; ++i) {
                WriteLog("thread " + std::to_string(t), LOG_NO_VALUE, "line " + std::to_string(i));
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }

    std::set<std::string> expected;
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kLinesEach; ++i) {
            expected.insert("thread " + std::to_string(t) + "  line " + std::to_string(i));
        }
    }
    std::set<std::string> found;
    std::size_t lines = 0;
    const std::string contents = Contents();
    // Splits the file on CRLF. A tail without one means a write was torn or interleaved.
    for (std::size_t at = 0; at < contents.size();) {
        const std::size_t end = contents.find("\r\n", at);
        ASSERT_NE(end, std::string::npos) << "unterminated line at " << at;
        found.insert(contents.substr(at, end - at));
        ++lines;
        at = end + 2;
    }
    // With 8000 lines counted and the set equal to the expected 8000, each line appears exactly
    // once.
    EXPECT_EQ(lines, expected.size());
    EXPECT_EQ(found, expected);
}

TEST_F(LogFile, UnopenableLogDropsTheLineQuietly) {
    // The install path now names a folder that does not exist, so the open fails. WriteLog must
    // return without throwing, and the later write in the real folder leaves only "kept".
    g_strInstallPath = dir_.file("missing-folder");
    WriteLog("lost");
    g_strInstallPath = dir_.path();
    WriteLog("kept");
    EXPECT_EQ(Contents(), "kept\r\n");
}

}  // namespace
