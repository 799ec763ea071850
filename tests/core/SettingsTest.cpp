/*
 * Checks that the sets.dat settings file loads into StSettings and saves back out. Each test
 * points g_strInstallPath at a fresh temporary folder, writes a byte image built with PutInt, then
 * calls LoadSettings and checks the fields. The image holds sixteen column-order ints at offset 0,
 * the number of columns at 64, threads at 68, the time-out at 72, and reserved bytes from 76 to
 * kSettingsFileSize. The tests cover a byte-exact round trip, files of the wrong size, a first run
 * with no file, out-of-range fields falling back one by one, and a save that cannot be written.
 */
#include "app/Settings.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/InstallFolder.h"
#include "support/TempDir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes the int little-endian through an unsigned copy. 300 becomes 0x2C, 0x01, 0, 0, and -1
// becomes four 0xFF bytes.
void PutInt(Bytes& bytes, std::size_t at, std::int32_t value) {
    const auto u = static_cast<std::uint32_t>(value);
    for (int k = 0; k < 4; ++k) {
        bytes[at + k] = static_cast<std::uint8_t>(u >> (8 * k));
    }
}

// A valid sets.dat that differs from the defaults everywhere: the column order reversed,
// 7 threads, a 300-second time-out (two significant bytes) and a pattern in the reserved part.
Bytes SampleFile() {
    // Byte 76 gets 76 * 7 + 1 = 533, which truncates to 21. This makes the reserved part distinct
    // from the all-zero defaults, so a save that dropped it would not compare equal.
    Bytes bytes(kSettingsFileSize);
    for (int i = 0; i < 16; ++i) {
        PutInt(bytes, 4 * i, 15 - i);
    }
    PutInt(bytes, 64, 16);
    PutInt(bytes, 68, 7);
    PutInt(bytes, 72, 300);
    for (std::size_t i = 76; i < kSettingsFileSize; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
    }
    return bytes;
}

// ASSERT_EQ inside the loop stops at the first non-zero reserved byte rather than reporting every
// one of them.
void ExpectDefaults(const StSettings& s) {
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(s.nColumnOrder[i], i);
    }
    EXPECT_EQ(s.nColumns, 16);
    EXPECT_EQ(s.nThreads, 20);
    EXPECT_EQ(s.nTimeout, 10);
    for (const std::uint8_t b : s.reserved) {
        ASSERT_EQ(b, 0);
    }
}

class SettingsFile : public ::testing::Test {
  protected:
    // dir_ is declared before saved_, so the temporary folder already exists when the body takes
    // its path. The destructor puts back the install path for later tests.
    SettingsFile() : saved_(g_strInstallPath) { g_strInstallPath = dir_.path(); }
    ~SettingsFile() override { g_strInstallPath = saved_; }

    std::string Path() const { return dir_.file("sets.dat"); }

    void Write(const Bytes& bytes) const {
        std::ofstream out(Path(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }

    Bytes Read() const {
        std::ifstream in(Path(), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }

    TempDir dir_;
    std::string saved_;
};

TEST_F(SettingsFile, RoundTripsByteForByte) {
    const Bytes sample = SampleFile();
    Write(sample);

    StSettings s;
    ASSERT_TRUE(LoadSettings(s));
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(s.nColumnOrder[i], 15 - i);
    }
    EXPECT_EQ(s.nColumns, 16);
    EXPECT_EQ(s.nThreads, 7);
    EXPECT_EQ(s.nTimeout, 300);

    // Removing the file first makes the comparison see only what SaveSettings wrote, including the
    // reserved bytes carried through s.reserved.
    std::filesystem::remove(Path());
    SaveSettings(s);
    EXPECT_EQ(Read(), sample);
}

TEST_F(SettingsFile, WrongSizeGivesDefaultsAndLeavesTheFileAlone) {
    for (const std::size_t size : {std::size_t{0}, kSettingsFileSize - 1, kSettingsFileSize + 1}) {
        SCOPED_TRACE(size);
        Bytes bytes = SampleFile();
        bytes.resize(size, 0);
        Write(bytes);

        StSettings s;
        // The preset 55 shows that a failed load overwrites fields with defaults instead of
        // leaving the caller's values.
        s.nThreads = 55;
        EXPECT_FALSE(LoadSettings(s));
        ExpectDefaults(s);
        // A file of the wrong size is neither rewritten nor truncated by the load.
        EXPECT_EQ(Read(), bytes);
    }
}

TEST_F(SettingsFile, FirstRunUsesDefaultsAndSavesA332ByteFile) {
    StSettings s;
    EXPECT_FALSE(LoadSettings(s));
    ExpectDefaults(s);
    // Loading never creates the file; only SaveSettings does.
    EXPECT_FALSE(std::filesystem::exists(Path()));

    SaveSettings(s);
    EXPECT_EQ(std::filesystem::file_size(Path()), kSettingsFileSize);
    StSettings again;
    EXPECT_TRUE(LoadSettings(again));
    ExpectDefaults(again);
}

TEST_F(SettingsFile, OutOfRangeFieldTakesItsDefaultAlone) {
    struct Case {
        const char* name;
        std::size_t offset;
        std::int32_t value;
        bool orderDefault;
        std::int32_t threads;
        std::int32_t timeout;
    };
    // Column order is all or nothing: a repeated or out-of-range index, or a column count other
    // than 16, restores the whole identity order. Threads accept 1 to 100 and the time-out 1 to
    // 300. Any other value takes its own default while the other fields keep the sample's values,
    // and the load still returns true.
    const Case cases[] = {
        {"repeated column", 4, 15, true, 7, 300},  {"column index 16", 0, 16, true, 7, 300},
        {"column index -1", 0, -1, true, 7, 300},  {"15 columns in use", 64, 15, true, 7, 300},
        {"0 threads", 68, 0, false, 20, 300},      {"101 threads", 68, 101, false, 20, 300},
        {"-1 threads", 68, -1, false, 20, 300},    {"1 thread", 68, 1, false, 1, 300},
        {"100 threads", 68, 100, false, 100, 300}, {"0 s time-out", 72, 0, false, 7, 10},
        {"301 s time-out", 72, 301, false, 7, 10}, {"1 s time-out", 72, 1, false, 7, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes = SampleFile();
        // Offset 4 is the second column slot, so the value 15 repeats the first slot's 15.
        PutInt(bytes, c.offset, c.value);
        Write(bytes);

        StSettings s;
        EXPECT_TRUE(LoadSettings(s));
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(s.nColumnOrder[i], c.orderDefault ? i : 15 - i) << "position " << i;
        }
        EXPECT_EQ(s.nColumns, 16);
        EXPECT_EQ(s.nThreads, c.threads);
        EXPECT_EQ(s.nTimeout, c.timeout);
        EXPECT_TRUE(std::equal(s.reserved.begin(), s.reserved.end(), bytes.begin() + 76));
    }
}

TEST_F(SettingsFile, UnwritableFolderLosesTheSaveQuietly) {
    g_strInstallPath = dir_.file("missing-folder");
    // A save into a folder that does not exist returns without throwing and does not create the
    // folder.
    SaveSettings(StSettings());
    EXPECT_FALSE(std::filesystem::exists(dir_.file("missing-folder")));
}

}  // namespace
