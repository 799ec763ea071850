#pragma once
// Dates the user types or picks in the record dialog, and the expiry date that a dialog's
// entries stand for. Dates are stored as ISO "YYYY-MM-DD" text.

#include <cstddef>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include "base/FieldChecks.h"  // CharacterCount

struct CalendarDate {
    int year = 0;
    int month = 0;  // 1 to 12
    int day = 0;    // 1 to the length of the month

    friend bool operator==(const CalendarDate&, const CalendarDate&) = default;
};

// Years a typed or stored date may have; anything outside is taken for a typing error.
inline constexpr int kFirstDateYear = 1900;
inline constexpr int kLastDateYear = 9999;

// True for a day of the Gregorian calendar within the years above.
bool IsValidDate(const CalendarDate& date);

// A moment as "YYYY-MM-DDTHH:MM:SSZ" in UTC, the form facts and imports are stamped with.
std::string IsoUtc(std::time_t when);
// The present moment as IsoUtc writes it.
std::string IsoUtcNow();

// "YYYY-MM-DD".
std::string FormatIsoDate(const CalendarDate& date);

// A date typed or pasted by the user: "MM/DD/YY", "MM/DD/YYYY" or "YYYY-MM-DD", month and day
// with one or two digits, blanks around it allowed. A two-digit year is one of 2000 to 2099.
// nullopt when the text is none of these or names no real day.
std::optional<CalendarDate> ParseTypedDate(std::string_view text);

// A date as the grid shows it, "DD-Mon-YYYY" with an English month abbreviation (any case),
// or as it is stored, "YYYY-MM-DD". nullopt for anything else.
std::optional<CalendarDate> ParseShownDate(std::string_view text);

// What the record dialog's date entries mean for the stored expiry date.
struct ExpiryChoice {
    enum class Kind {
        Keep,     // leave the stored date as it is
        Set,      // store `iso`
        Invalid,  // the typed text is long enough to count but is not a date
    };
    Kind kind = Kind::Keep;
    std::string iso;
};

// A typed text of `minTypedLength` characters or more is the date and must parse. A shorter
// one is ignored: the calendar's date is stored, unless the calendar still shows today, which
// means no date was picked.
ExpiryChoice ChooseExpiryDate(std::string_view typed, std::size_t minTypedLength,
                              const CalendarDate& calendar, const CalendarDate& today);
