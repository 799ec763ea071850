/*
 * Table-driven test of DescribeStatusChanges, which compares two readings of the same rows (the
 * domain first, then status cells) and gives one text line for each cell that changed.
 */
#include "app/StatusChanges.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::vector<std::string>>;

TEST(StatusChanges, OneLinePerChangedCellOfARowInBothReadings) {
    struct Case {
        const char* name;
        Rows before;
        Rows after;
        std::vector<std::string> expected;
    };
    // Rows pair up by their first cell without regard to case, and the lines follow the order of
    // the after rows and use their spelling, so B.NET and b.net report as b.net; an empty cell
    // prints as (none), a blank or unknown later answer counts as no change, and a row found in
    // only one reading gives no line.
    const std::vector<Case> cases{
        {"nothing changed", {{"a.com", "No", "01-Jan-2027"}}, {{"a.com", "No", "01-Jan-2027"}}, {}},
        {"available now",
         {{"a.com", "No", "01-Jan-2027"}},
         {{"a.com", "Yes", "01-Jan-2027"}},
         {"a.com: RegAvailable No -> Yes"}},
        {"both cells, empty as (none)",
         {{"a.com", "No", ""}},
         {{"a.com", "Yes", "02-Feb-2027"}},
         {"a.com: RegAvailable No -> Yes", "a.com: ExpiryDate (none) -> 02-Feb-2027"}},
        {"matched without regard to case, in the order after",
         {{"B.NET", "No", ""}, {"a.com", "No", ""}},
         {{"a.com", "No", ""}, {"b.net", "Yes", ""}},
         {"b.net: RegAvailable No -> Yes"}},
        {"the registry's status moves on",
         {{"a.com", "No", "01-Jan-2027", "redemption"}},
         {{"a.com", "No", "01-Jan-2027", "pending delete"}},
         {"a.com: Status redemption -> pending delete"}},
        {"a check that could not tell is no change; a first answer is",
         {{"a.com", "No", "", " "}, {"b.com", "No", "", "registered"}},
         {{"a.com", "No", "", "available"}, {"b.com", "No", "", "unknown"}},
         {"a.com: Status (none) -> available"}},
        {"rows in one reading only are no change",
         {{"gone.com", "No", ""}},
         {{"new.com", "Yes", ""}},
         {}},
    };
    for (const Case& c : cases) {
        // The case name is printed with a failure, so a failing row of the table can be told
        // apart.
        EXPECT_EQ(DescribeStatusChanges(kStatusColumns, c.before, c.after), c.expected) << c.name;
    }
}

}  // namespace
