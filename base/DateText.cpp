/*
 * Parses, checks and writes calendar dates held as year, month and day. The parsers consume a
 * string_view from the front with TakeNumber and TakeChar, and any failed step fails the whole
 * parse. The numbers then pass through Checked, so every date returned satisfies IsValidDate.
 * FormatIsoDate writes the stored form. ChooseExpiryDate runs the typed text through these parsers
 * and weighs it against the picked calendar date to decide Keep, Set or Invalid. IsoUtc stamps
 * moments in UTC.
 */
#include "base/DateText.h"
#include "base/PlainText.h"

#include <array>
#include <cctype>
#include <ctime>

namespace {

constexpr std::array<std::string_view, 12> kMonthAbbreviations = {
    "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
    static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Indexes by month - 1, so month must already be 1 to 12; IsValidDate tests the month before
    // it calls here.
    return month == 2 && IsLeapYear(year) ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads a run of `minDigits` to `maxDigits` digits from the front of `text`; -1 when there is
// none of that length.
int TakeNumber(std::string_view& text, std::size_t minDigits, std::size_t maxDigits) {
    std::size_t length = 0;
    int value = 0;
    while (length < text.size() && IsDigit(text[length])) {
        // A run longer than maxDigits fails instead of being cut: with at most 2 digits, "123"
        // gives -1 and leaves the text unconsumed.
        if (length == maxDigits) {
            return -1;
        }
        value = value * 10 + (text[length] - '0');
        ++length;
    }
    if (length < minDigits) {
        return -1;
    }
    text.remove_prefix(length);
    return value;
}

bool TakeChar(std::string_view& text, char c) {
    if (text.empty() || text.front() != c) {
        return false;
    }
    text.remove_prefix(1);
    return true;
}

std::optional<CalendarDate> Checked(int year, int month, int day) {
    const CalendarDate date{year, month, day};
    if (!IsValidDate(date)) {
        return std::nullopt;
    }
    return date;
}

std::optional<CalendarDate> ParseIso(std::string_view text) {
    const int year = TakeNumber(text, 4, 4);
    if (year < 0 || !TakeChar(text, '-')) {
        return std::nullopt;
    }
    const int month = TakeNumber(text, 1, 2);
    if (month < 0 || !TakeChar(text, '-')) {
        return std::nullopt;
    }
    const int day = TakeNumber(text, 1, 2);
    if (day < 0 || !text.empty()) {
        return std::nullopt;
    }
    return Checked(year, month, day);
}

std::optional<CalendarDate> ParseSlashed(std::string_view text) {
    const int month = TakeNumber(text, 1, 2);
    if (month < 0 || !TakeChar(text, '/')) {
        return std::nullopt;
    }
    const int day = TakeNumber(text, 1, 2);
    if (day < 0 || !TakeChar(text, '/')) {
        return std::nullopt;
    }
    // The year must be the whole remainder, so "3/5/2024x" or a three-digit year is refused before
    // it is read.
    const std::size_t yearDigits = text.size();
    if (yearDigits != 2 && yearDigits != 4) {
        return std::nullopt;
    }
    int year = TakeNumber(text, yearDigits, yearDigits);
    if (year < 0) {
        return std::nullopt;
    }
    if (yearDigits == 2) {
        // Two digits name a year of this century: "3/5/24" is 2024-03-05.
        year += 2000;
    }
    return Checked(year, month, day);
}

int MonthFromAbbreviation(std::string_view text) {
    if (text.size() != 3) {
        return -1;
    }
    for (std::size_t m = 0; m < kMonthAbbreviations.size(); ++m) {
        const std::string_view name = kMonthAbbreviations[m];
        bool same = true;
        for (std::size_t i = 0; i < 3 && same; ++i) {
            same = std::tolower(static_cast<unsigned char>(text[i])) ==
                   std::tolower(static_cast<unsigned char>(name[i]));
        }
        if (same) {
            return static_cast<int>(m) + 1;
        }
    }
    return -1;
}

}  // namespace

bool IsValidDate(const CalendarDate& date) {
    return date.year >= kFirstDateYear && date.year <= kLastDateYear && date.month >= 1 &&
           date.month <= 12 && date.day >= 1 && date.day <= DaysInMonth(date.year, date.month);
}

std::string FormatIsoDate(const CalendarDate& date) {
    // Starts as all zeros; put writes each field's digits right to left, so year 2024, month 3,
    // day 5 becomes "2024-03-05".
    std::string out(10, '0');
    const auto put = [&out](std::size_t at, int value, int digits) {
        for (int i = digits - 1; i >= 0; --i) {
            out[at + static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
            value /= 10;
        }
    };
    put(0, date.year, 4);
    out[4] = '-';
    put(5, date.month, 2);
    out[7] = '-';
    put(8, date.day, 2);
    return out;
}

std::optional<CalendarDate> ParseTypedDate(std::string_view text) {
    text = TrimBlanks(text);
    // Any slash selects the month-first form; everything else must be ISO.
    if (text.find('/') != std::string_view::npos) {
        return ParseSlashed(text);
    }
    return ParseIso(text);
}

std::optional<CalendarDate> ParseShownDate(std::string_view text) {
    text = TrimBlanks(text);
    if (auto iso = ParseIso(text)) {
        return iso;
    }
    // Not ISO, so try "DD-Mon-YYYY": for "05-Mar-2024" this reads 5, then the dash, leaving
    // "Mar-2024".
    const int day = TakeNumber(text, 1, 2);
    if (day < 0 || !TakeChar(text, '-') || text.size() < 4) {
        return std::nullopt;
    }
    // Four remaining bytes were required above, so the three-letter cut and the dash check after
    // it stay within the text.
    const int month = MonthFromAbbreviation(text.substr(0, 3));
    text.remove_prefix(3);
    if (month < 0 || !TakeChar(text, '-')) {
        return std::nullopt;
    }
    const int year = TakeNumber(text, 4, 4);
    if (year < 0 || !text.empty()) {
        return std::nullopt;
    }
    return Checked(year, month, day);
}

ExpiryChoice ChooseExpiryDate(std::string_view typed, std::size_t minTypedLength,
                              const CalendarDate& calendar, const CalendarDate& today) {
    // Length is counted in UTF-8 characters. At that length the text decides alone, and a failed
    // parse is Invalid rather than falling back to the calendar.
    if (CharacterCount(typed) >= minTypedLength) {
        if (const auto date = ParseTypedDate(typed)) {
            return {ExpiryChoice::Kind::Set, FormatIsoDate(*date)};
        }
        return {ExpiryChoice::Kind::Invalid, {}};
    }
    // A calendar still on today, or holding an impossible date, leaves the stored date untouched.
    if (calendar == today || !IsValidDate(calendar)) {
        return {ExpiryChoice::Kind::Keep, {}};
    }
    return {ExpiryChoice::Kind::Set, FormatIsoDate(calendar)};
}

std::string IsoUtc(std::time_t when) {
    std::tm parts{};
    // Broken down in UTC, matching the Z written after the time.
    gmtime_r(&when, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

std::string IsoUtcNow() {
    return IsoUtc(std::time(nullptr));
}
