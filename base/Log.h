#pragma once
// The diagnostic log, log.dat in the install folder: one line per event, the message, an
// optional number field and an optional detail, ended by CR LF.

#include <string>
#include <string_view>

// The number that means "no number field" (bit pattern 0x40001948B0FBFDBA).
inline constexpr double LOG_NO_VALUE = 2.0123456789876544;

// The 40-hyphen start-of-run separator.
inline constexpr std::string_view kLogSeparator = "----------------------------------------";

// Size above which the log is started afresh when a separator line is written.
inline constexpr long kLogMaxSize = 100000;
// Size past which the log is trimmed at once, whatever line is written: a long run keeps its
// newest kLogMaxSize bytes (from a line start) instead of growing without bound.
inline constexpr long kLogRunLimit = 10 * kLogMaxSize;

// The bytes of one log line, CR LF included.
std::string FormatLogLine(std::string_view message, double number, std::string_view detail);

// Appends one line to g_strInstallPath + "/log.dat". Callable from any thread; calls are
// serialised so that no line is lost. Reports nothing: an unopenable file drops the line.
void WriteLog(std::string_view message, double number = LOG_NO_VALUE, std::string_view detail = {});

// Writes "Memory allocation failed:" with the member name as detail and throws the integer
// 258, the program's way of abandoning an operation whose structure could not be allocated.
[[noreturn]] void FailAllocation(std::string_view memberName);

// The start-of-run line: the separator with "Date: %B %d, %Y  %H:%M:%S" of the local time.
void WriteStartOfRunLine();
