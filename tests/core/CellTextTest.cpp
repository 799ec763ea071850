/*
 * Checks the cell-text rules one at a time and then chained. ColumnName maps a column index to its
 * catalogue name. ValueToText turns a stored CellValue into text, choosing the rule by column name
 * and value kind. DisplayText then rewrites that text by column index, as the grid shows it. The
 * small helpers build one CellValue of each kind, so each case reads as a single line.
 */
#include "db/CellText.h"
#include "db/ColumnCatalogue.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A default CellValue; the cases use it as the empty cell, which every column shows as a single
// space.
CellValue Null() {
    return {};
}

// Each helper sets the kind and only the member that goes with it.
CellValue Int(std::int64_t v) {
    CellValue value;
    value.kind = CellValue::Kind::Integer;
    value.integer = v;
    return value;
}

CellValue Real(double v) {
    CellValue value;
    value.kind = CellValue::Kind::Real;
    value.real = v;
    return value;
}

CellValue Text(std::string_view v) {
    CellValue value;
    value.kind = CellValue::Kind::Text;
    value.text = v;
    return value;
}

TEST(ColumnName, FollowsTheSixteenColumnList) {
    std::string joined;
    // Joining the first 16 names with commas must rebuild kColumnList16 exactly, so both their
    // order and their spelling are checked.
    for (int i = 0; i < 16; ++i) {
        if (i > 0) {
            joined += ',';
        }
        joined += ColumnName(i);
    }
    EXPECT_EQ(joined, kColumnList16);
    // An index before the first column gives an empty name rather than failing.
    EXPECT_EQ(ColumnName(-1), "");
    // The columns after the 16 follow in the catalogue's order; past its end there is none.
    EXPECT_EQ(ColumnName(16), kColumns[16].name);
    // kColumns.size() is one past the last index, so it gives an empty name too.
    EXPECT_EQ(ColumnName(static_cast<int>(kColumns.size())), "");
}

TEST(ValueToText, GoesByColumnAndKind) {
    struct Case {
        std::string_view column;
        CellValue value;
        std::string_view expected;
    };
    // Reals print in exponent form, e.g. 1.5 as "1.500000e+00". Any nonzero Monitoring integer
    // reads "Yes". Only a real calendar date is reformatted: 2004-02-29 and 2000-02-29 are leap
    // days, but 2005-02-29 and 1900-02-29 are not, so those two stay as stored.
    const Case cases[] = {
        {"URL", Text("www.example.com"), "www.example.com"},
        {"Notes", Text("call back, maybe"), "call back, maybe"},
        {"Notes", Text(""), " "},
        {"Notes", Null(), " "},
        {"MSN", Int(1234), "1234"},
        {"MSN", Int(-1), "-1"},
        {"Total", Int(0), "0"},
        {"Total", Int(9000000000), "9000000000"},
        {"Google", Real(1.5), "1.500000e+00"},
        {"Google", Real(-0.00012), "-1.200000e-04"},
        {"Monitoring", Int(1), "Yes"},
        {"Monitoring", Int(-1), "Yes"},
        {"Monitoring", Int(0), "No"},
        {"Monitoring", Null(), " "},
        {"Monitoring", Text("0"), "No"},
        {"Monitoring", Text("1"), "Yes"},
        {"ExpiryDate", Text("2004-03-07"), "07-Mar-2004"},
        {"ExpiryDate", Text("2004-12-31"), "31-Dec-2004"},
        {"ExpiryDate", Text("2004-02-29"), "29-Feb-2004"},
        {"ExpiryDate", Text("2000-02-29"), "29-Feb-2000"},
        {"ExpiryDate", Null(), " "},
        {"ExpiryDate", Text(""), " "},
        // Only a real calendar date is reformatted; anything else is shown as stored.
        {"ExpiryDate", Text("2005-02-29"), "2005-02-29"},
        {"ExpiryDate", Text("1900-02-29"), "1900-02-29"},
        {"ExpiryDate", Text("2004-13-01"), "2004-13-01"},
        {"ExpiryDate", Text("2004-04-31"), "2004-04-31"},
        {"ExpiryDate", Text("2004-3-7"), "2004-3-7"},
        {"ExpiryDate", Text("2004-03-07 10:00"), "2004-03-07 10:00"},
        {"ExpiryDate", Text("soon"), "soon"},
        // Dates belong to ExpiryDate alone.
        {"Notes", Text("2004-03-07"), "2004-03-07"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " -> " + std::string(c.expected));
        EXPECT_EQ(ValueToText(c.column, c.value), c.expected);
    }
}

TEST(DisplayText, AppliesTheGridRules) {
    struct Case {
        int column;
        std::string_view text;
        std::string_view expected;
    };
    // Column 1 looks only at the second character of a negative: "-1" and "-15" give "?", while
    // "-5" and "-" give "0". Column 12 shows "1" as "Yes", "-1" as "?" and anything else as "No".
    const Case cases[] = {
        {1, "-1", "?"},
        {1, "-5", "0"},
        {1, "-", "0"},
        {1, "-15", "?"},  // the second character decides
        {8, "17", "17"},
        {9, "1", "Yes"},
        {10, "0", "No"},
        {11, "-1", "?"},
        {12, "1", "Yes"},
        {12, "0", "No"},
        {12, "-1", "?"},
        {12, "2", "No"},
        {12, " ", "No"},
        {13, " ", " "},
        {13, "07-Mar-2004", "07-Mar-2004"},
        {14, "Yes", "Yes"},
        {0, "www.example.com", "www.example.com"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.column) + " " + std::string(c.text));
        EXPECT_EQ(DisplayText(c.column, c.text), c.expected);
    }
}

TEST(DisplayText, StoredValuesAsTheGridShowsThem) {
    // Chains ValueToText, given the column's name, into DisplayText, the same two steps that turn
    // a stored value into a grid cell.
    auto shown = [](int column, const CellValue& value) {
        return DisplayText(column, ValueToText(ColumnName(column), value));
    };
    EXPECT_EQ(shown(12, Int(1)), "Yes");
    EXPECT_EQ(shown(12, Int(0)), "No");
    // Int(-1) becomes "-1", which column 12 shows as "?".
    EXPECT_EQ(shown(12, Int(-1)), "?");
    EXPECT_EQ(shown(2, Int(-1)), "?");
    // "-5" has '5' as its second character, so column 2 shows "0".
    EXPECT_EQ(shown(2, Int(-5)), "0");
    EXPECT_EQ(shown(13, Null()), " ");
    EXPECT_EQ(shown(13, Text("2004-03-07")), "07-Mar-2004");
    EXPECT_EQ(shown(14, Int(1)), "Yes");
    EXPECT_EQ(shown(14, Int(0)), "No");
}

}  // namespace
