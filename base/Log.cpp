/*
 * Formats log lines and appends them to the log file, holding a process mutex and an exclusive
 * flock while the file is open. Each write opens the file and may first empty it, when a separator
 * line arrives on a file over kLogMaxSize. It then appends at the end and trims the file to its
 * newest part once it passes kLogRunLimit.
 */
#include "base/Log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <ctime>
#include <limits>
#include <mutex>

#include "base/CLocaleFormat.h"
#include "base/InstallPath.h"

namespace {

std::mutex g_logMutex;

bool IsNoValue(double number) {
    // Exact comparison: only the sentinel itself means no number field.
    return number == LOG_NO_VALUE;
}

void AppendNumberField(std::string& line, double number) {
    const double magnitude = std::fabs(number);
    line += "  ";
    // Whole numbers within int range print as integers, 42.0 as "42". Others print fixed, 0.5 as
    // "0.500000", unless very large or very small: 250000.5 prints as "2.500005e+05".
    if (std::isfinite(number) && magnitude == std::floor(magnitude) &&
        magnitude <= static_cast<double>(std::numeric_limits<int>::max())) {
        line += std::to_string(static_cast<int>(number));
    } else if (number != 0.0 && (magnitude >= 100000.0 || magnitude < 0.00001)) {
        line += FormatScientific(number, 6);
    } else {
        line += FormatFixed(number, 6);
    }
}

bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // write may take fewer bytes than asked, so the loop continues from where it stopped.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Keeps the newest kLogMaxSize bytes of the log, from the first line start among them.
void TrimToNewest(int fd, off_t size) {
    std::string tail(static_cast<std::size_t>(kLogMaxSize), '\0');
    const ssize_t n = ::pread(fd, tail.data(), tail.size(), size - kLogMaxSize);
    if (n != static_cast<ssize_t>(tail.size())) {
        return;
    }
    // The tail usually starts mid-line, so everything up to the first CR LF is dropped.
    const std::size_t start = tail.find("\r\n");
    if (start == std::string::npos) {
        return;
    }
    tail.erase(0, start + 2);
    // The kept bytes are moved to the file's start, and the rest is cut off only after the copy
    // fully succeeded.
    if (::pwrite(fd, tail.data(), tail.size(), 0) == static_cast<ssize_t>(tail.size())) {
        (void)::ftruncate(fd, static_cast<off_t>(tail.size()));
    }
}

}  // namespace

std::string FormatLogLine(std::string_view message, double number, std::string_view detail) {
    std::string line;
    line.reserve(message.size() + detail.size() + 10 + (IsNoValue(number) ? 0 : 50));
    line += message;
    if (!IsNoValue(number)) {
        AppendNumberField(line, number);
    }
    if (!detail.empty()) {
        line += "  ";
        line += detail;
    }
    line += "\r\n";
    return line;
}

void WriteLog(std::string_view message, double number, std::string_view detail) {
    const std::string line = FormatLogLine(message, number, detail);
    const std::string path = g_strInstallPath + "/log.dat";

    // One writer at a time inside the process; flock keeps a second process (the command-line
    // program beside the window) from interleaving its lines.
    std::lock_guard lock(g_logMutex);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        return;
    }
    ::flock(fd, LOCK_EX);
    struct stat st {};
    // A new run's separator arriving on an oversized file empties the file first.
    if (::fstat(fd, &st) == 0 && st.st_size > kLogMaxSize &&
        message.substr(0, kLogSeparator.size()) == kLogSeparator) {
        if (::ftruncate(fd, 0) != 0) {
            ::close(fd);
            return;
        }
    }
    ::lseek(fd, 0, SEEK_END);
    // The offset was moved to the end above because the file is opened without O_APPEND.
    WriteAll(fd, line);
    if (::fstat(fd, &st) == 0 && st.st_size > kLogRunLimit) {
        TrimToNewest(fd, st.st_size);
    }
    ::close(fd);
}

void FailAllocation(std::string_view memberName) {
    WriteLog("Memory allocation failed:", LOG_NO_VALUE, memberName);
    throw 258;
}

void WriteStartOfRunLine() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    WriteLog(kLogSeparator, LOG_NO_VALUE, FormatTimeC("Date: %B %d, %Y  %H:%M:%S", local));
}
