/*
 * Checks how dates are read and how an expiry date is chosen. ParseTypedDate accepts
 * month/day/year with a two- or four-digit year, and ISO year-month-day. ParseShownDate accepts
 * day-abbreviated month-year, and ISO. ChooseExpiryDate weighs the typed text against a calendar
 * pick and today's date. The helpers Typed and Shown turn each parse into an ISO string, or "none"
 * on failure, so every case compares plain strings.
 */
#include "base/DateText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

std::string Typed(std::string_view text) {
    const auto date = ParseTypedDate(text);
    return date ? FormatIsoDate(*date) : "none";
}

std::string Shown(std::string_view text) {
    const auto date = ParseShownDate(text);
    return date ? FormatIsoDate(*date) : "none";
}

// Two-digit years are read into the 2000s, so 99 reads as 2099. Leap days follow the century rule,
// so 2000 has one and 1900 does not. Whitespace around the text is trimmed. Spaces inside, a sign,
// an extra digit, a trailing character or a slash-separated ISO form each reject the text. Years
// below 1900, and year zero, are out of range.
TEST(ParseTypedDate, ReadsTheThreeFormsAndRefusesTheRest) {
    struct Case {
        std::string_view text;
        std::string_view iso;
    };
    const Case cases[] = {
        {"03/07/04", "2004-03-07"},
        {"3/7/04", "2004-03-07"},
        {"12/31/99", "2099-12-31"},
        {"03/07/2004", "2004-03-07"},
        {"3/7/2004", "2004-03-07"},
        {"2004-03-07", "2004-03-07"},
        {"2004-3-7", "2004-03-07"},
        {"  03/07/2004\t", "2004-03-07"},
        {"02/29/2024", "2024-02-29"},
        {"2000-02-29", "2000-02-29"},
        // Not a real day.
        {"02/29/2023", "none"},
        {"1900-02-29", "none"},
        {"13/01/2004", "none"},
        {"00/10/2004", "none"},
        {"04/31/2004", "none"},
        {"2004-03-00", "none"},
        // Not one of the forms.
        {"", "none"},
        {"07-Mar-2004", "none"},
        {"March 7, 2004", "none"},
        {"03/07/204", "none"},
        {"03/07/20045", "none"},
        {"003/07/2004", "none"},
        {"03-07-2004", "none"},
        {"04-03-07", "none"},
        {"03/07/2004x", "none"},
        {"03 / 07 / 2004", "none"},
        {"+3/7/2004", "none"},
        {"2004/03/07", "none"},
        // Years out of range.
        {"01/01/1899", "none"},
        {"0000-01-01", "none"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Typed(c.text), c.iso) << '"' << c.text << '"';
    }
}

// The month must be a three-letter English abbreviation, in any letter case. A full month name, a
// foreign abbreviation, or a day the month lacks (the 31st of February) each fail.
TEST(ParseShownDate, ReadsTheGridTextAndTheStoredText) {
    EXPECT_EQ(Shown("07-Mar-2004"), "2004-03-07");
    EXPECT_EQ(Shown("7-mar-2004"), "2004-03-07");
    EXPECT_EQ(Shown("31-DEC-1999"), "1999-12-31");
    EXPECT_EQ(Shown("2004-03-07"), "2004-03-07");
    EXPECT_EQ(Shown("31-Feb-2004"), "none");
    EXPECT_EQ(Shown("07-Mrz-2004"), "none");
    EXPECT_EQ(Shown("07-March-2004"), "none");
    EXPECT_EQ(Shown(" "), "none");
    EXPECT_EQ(Shown("soon"), "none");
}

// When the typed text has at least threshold characters, it must parse as a date, giving Set or
// Invalid and ignoring the calendar. When it is shorter, the calendar decides: Set with the
// calendar date, or Keep when that date equals today. Trace: "3/07/04" has 7 characters. With
// threshold 7 it is read and set. With threshold 8 it is ignored, and a calendar at today gives
// Keep.
TEST(ChooseExpiryDate, TypedTextFromTheThresholdOnElseTheCalendarUnlessToday) {
    const CalendarDate today{2024, 5, 20};
    const CalendarDate picked{2025, 1, 15};
    using Kind = ExpiryChoice::Kind;
    struct Case {
        std::string_view typed;
        std::size_t threshold;
        CalendarDate calendar;
        Kind kind;
        std::string_view iso;
    };
    const Case cases[] = {
        // Seven characters count for Edit, not for New.
        {"3/7/04x", 7, today, Kind::Invalid, ""},
        {"3/07/04", 7, today, Kind::Set, "2004-03-07"},
        {"3/07/04", 8, today, Kind::Keep, ""},
        {"3/07/04", 8, picked, Kind::Set, "2025-01-15"},
        {"03/07/04", 8, today, Kind::Set, "2004-03-07"},
        // Shorter text is ignored, even when it is a date.
        {"3/7/04", 7, picked, Kind::Set, "2025-01-15"},
        {"3/7/04", 7, today, Kind::Keep, ""},
        {"", 7, today, Kind::Keep, ""},
        // Long enough and not a date: refused, whatever the calendar says.
        {"next week", 7, picked, Kind::Invalid, ""},
        {"02/30/2024", 8, picked, Kind::Invalid, ""},
    };
    // Both kind and iso are checked, since iso stays empty for Keep and Invalid.
    for (const Case& c : cases) {
        const ExpiryChoice choice = ChooseExpiryDate(c.typed, c.threshold, c.calendar, today);
        EXPECT_EQ(choice.kind, c.kind) << '"' << c.typed << "\" " << c.threshold;
        EXPECT_EQ(choice.iso, c.iso) << '"' << c.typed << "\" " << c.threshold;
    }
}

TEST(ChooseExpiryDate, CountsCharactersNotBytes) {
    const CalendarDate today{2024, 5, 20};
    // Six characters, twelve bytes: shorter than the threshold, so ignored.
    EXPECT_EQ(ChooseExpiryDate("éééééé", 7, today, today).kind, ExpiryChoice::Kind::Keep);
    // CharacterCount counts UTF-8 code points, so each two-byte é counts once. That count is what
    // ChooseExpiryDate compares against the threshold.
    EXPECT_EQ(CharacterCount("éééééé"), 6u);
    EXPECT_EQ(CharacterCount("03/07/04"), 8u);
}

}  // namespace
