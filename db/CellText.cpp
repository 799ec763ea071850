/*
 * Turns stored cell values into the texts the grid and the export show. ValueToText chooses a text
 * by the column's kind, DisplayText applies the grid's rules to a finished text, and GridText runs
 * the first and then the second. The overloads taking a name or an index look the column up in the
 * catalogue and treat a column it does not know as Text. A date is reformatted only when it is a
 * real calendar date.
 */
#include "db/CellText.h"

#include <array>
#include <charconv>
#include <system_error>

#include "base/CLocaleFormat.h"

namespace {

// English month abbreviations, whatever locale the process runs in.
constexpr std::array<std::string_view, 12> kMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Both characters must already be known digits (FormatExpiryDate checks them first); "2004" gives
// 20 at 0 and 4 at 2.
int TwoDigits(std::string_view s, std::size_t at) {
    return (s[at] - '0') * 10 + (s[at + 1] - '0');
}

// Month must be 1 to 12. Gregorian leap rule: 1900 gives 28 for February, 2000 and 2004 give 29.
int DaysInMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) {
        return 29;
    }
    return kDays[month - 1];
}

std::string IntegerText(std::int64_t value) {
    // 24 bytes hold the longest int64 text, the 20 characters of its most negative value.
    char buf[24];
    const auto result = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, result.ptr);
}

// The shortest text that reads back as the same single-precision number: the store keeps
// its reals as floats, and their double digits would be noise.
std::string ShortestText(double value) {
    char buf[32];
    const auto result = std::to_chars(buf, buf + sizeof buf, static_cast<float>(value));
    return std::string(buf, result.ptr);
}

std::string YesNo(bool yes) {
    return yes ? "Yes" : "No";
}

// Integers and reals are "No" only when zero, so 2 or -1 read "Yes".
std::string MonitoringText(const CellValue& value) {
    switch (value.kind) {
        case CellValue::Kind::Integer:
            return YesNo(value.integer != 0);
        case CellValue::Kind::Real:
            return YesNo(value.real != 0.0);
        case CellValue::Kind::Text: {
            // A flag written as text by hand: its numeric value decides; anything that is not
            // a number is shown as it stands.
            double number = 0.0;
            const char* end = value.text.data() + value.text.size();
            const auto result = std::from_chars(value.text.data(), end, number);
            // The whole text must parse: "1" reads "Yes" and "0" reads "No", but "1x" or " 1" are
            // shown as they stand, since from_chars takes no trailing rest or leading blank.
            if (result.ec == std::errc() && result.ptr == end) {
                return YesNo(number != 0.0);
            }
            return std::string(value.text);
        }
        case CellValue::Kind::Null:
            break;
    }
    // Null only gets here when called directly, because ValueToText answers NULL before calling.
    return " ";
}

}  // namespace

std::string_view ColumnName(int index) {
    const ColumnInfo* column = FindColumn(index);
    return column != nullptr ? column->name : std::string_view();
}

std::string ValueToText(std::string_view column, const CellValue& value) {
    const ColumnInfo* info = FindColumn(column);
    return ValueToText(info != nullptr ? info->kind : ColumnKind::Text, value);
}

std::string ValueToText(ColumnKind kind, const CellValue& value) {
    // NULL and empty text both give one blank, whatever the column's kind.
    if (value.kind == CellValue::Kind::Null ||
        (value.kind == CellValue::Kind::Text && value.text.empty())) {
        return " ";
    }
    // Tested before the switch on the value's kind, so a Monitoring integer never prints as a
    // number.
    if (kind == ColumnKind::YesNo) {
        return MonitoringText(value);
    }
    switch (value.kind) {
        case CellValue::Kind::Integer:
            return IntegerText(value.integer);
        case CellValue::Kind::Real:
            if (kind == ColumnKind::Decimal) {
                return ShortestText(value.real);
            }
            return FormatScientific(value.real, 6);
        case CellValue::Kind::Text:
            if (kind == ColumnKind::Date) {
                // Only a text value is taken as a date; an integer in a Date column prints in
                // decimal.
                return FormatExpiryDate(value.text);
            }
            return std::string(value.text);
        case CellValue::Kind::Null:
            break;
    }
    return " ";
}

std::string DisplayText(int column, std::string_view text) {
    const ColumnInfo* info = FindColumn(column);
    return DisplayText(info != nullptr ? info->kind : ColumnKind::Text, text);
}

std::string DisplayText(ColumnKind kind, std::string_view text) {
    // Runs before the flag rule and for every kind. Only the second character counts: "-1" and
    // "-12" show "?", while "-2" or "-x" show "0".
    if (!text.empty() && text[0] == '-') {
        // -1 is "not measured yet"; any other negative value reads as nothing found.
        return text.size() >= 2 && text[1] == '1' ? "?" : "0";
    }
    // Only exactly "1" is "Yes"; "0", "2" and the blank that ValueToText gives for NULL all show
    // "No".
    if (kind == ColumnKind::Flag) {
        return YesNo(text == "1");
    }
    return std::string(text);
}

std::string GridText(ColumnKind kind, const CellValue& value) {
    // For example, a Count integer -1 becomes "-1" and then "?", and a NULL flag becomes " " and
    // then "No".
    return DisplayText(kind, ValueToText(kind, value));
}

std::string FormatExpiryDate(std::string_view iso) {
    // Exactly "YYYY-MM-DD" with a real calendar date; anything else is shown as stored.
    if (iso.size() != 10 || iso[4] != '-' || iso[7] != '-') {
        return std::string(iso);
    }
    for (const std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (!IsDigit(iso[i])) {
            return std::string(iso);
        }
    }
    const int year = TwoDigits(iso, 0) * 100 + TwoDigits(iso, 2);
    const int month = TwoDigits(iso, 5);
    const int day = TwoDigits(iso, 8);
    // Checked against the calendar, so "2003-02-29" stays as stored while "2004-02-29" becomes
    // "29-Feb-2004".
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) {
        return std::string(iso);
    }
    std::string out;
    // "DD-Mon-YYYY" is exactly 11 characters.
    out.reserve(11);
    out.append(iso.substr(8, 2));
    out += '-';
    out.append(kMonthNames[month - 1]);
    out += '-';
    out.append(iso.substr(0, 4));
    return out;
}
