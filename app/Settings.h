#pragma once
// The user settings record and its file sets.dat: exactly 332 bytes, 32-bit little-endian
// integers, no header.

#include <array>
#include <cstdint>
#include <string>

#include "db/ColumnCatalogue.h"

// The record keeps the order of the grid's 16 described columns; the columns after them keep
// the catalogue's order.
inline constexpr int kGridColumns = static_cast<int>(kDescribedColumnCount);
inline constexpr std::size_t kSettingsFileSize = 332;

struct StSettings {
    std::array<std::int32_t, kGridColumns> nColumnOrder{};  // display position -> column index
    std::int32_t nColumns = kGridColumns;
    std::int32_t nThreads = 20;                // parallel worker jobs of one kind
    std::int32_t nTimeout = 10;                // connection time-out in seconds
    std::array<std::uint8_t, 256> reserved{};  // carried through unchanged

    StSettings();
};

// Ranges the Settings dialog accepts; a stored value outside them takes the default.
inline constexpr int kMinThreads = 1;
inline constexpr int kMaxThreads = 100;
inline constexpr int kMinTimeout = 1;
inline constexpr int kMaxTimeout = 300;

// The 332 bytes of a record, and a record from 332 bytes (fields out of range get their
// defaults: a column order that is not a permutation of 0..15, a thread count or time-out
// outside the dialog's ranges).
std::array<std::uint8_t, kSettingsFileSize> EncodeSettings(const StSettings& settings);
StSettings DecodeSettings(const std::array<std::uint8_t, kSettingsFileSize>& bytes);

// Fills the record from g_strInstallPath + "/sets.dat"; true when the file was used, false
// when the defaults were (missing, unreadable or not 332 bytes; the file is left alone).
bool LoadSettings(StSettings& settings);
// Writes the record; an unwritable file silently loses the changes.
void SaveSettings(const StSettings& settings);

bool LoadSettingsFrom(const std::string& path, StSettings& settings);
void SaveSettingsTo(const std::string& path, const StSettings& settings);

// The process-wide settings, read by grids, start operations and jobs.
extern StSettings g_Settings;

// The thread count and time-out are read by job threads while the Settings dialog may change
// them: these go through atomic accesses.
int SettingThreads();
int SettingTimeout();
void SetSettingThreads(int threads);
void SetSettingTimeout(int seconds);
