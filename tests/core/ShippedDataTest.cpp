#include "app/ShippedData.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "support/TempDir.h"

namespace {

// The build lays the shipped data out as an install does: share/kestrova one level above the
// program's folder; KESTROVA_DATA_DIR points elsewhere.
TEST(ShippedData, FoundBesideTheProgramOrWhereTheVariableSays) {
    unsetenv("KESTROVA_DATA_DIR");
    const std::filesystem::path built =
        std::filesystem::path(KESTROVA_TEMPLATE_DB).parent_path() / "share/kestrova/Vexmoor.md";
    const std::string found = ShippedDataFile("Vexmoor.md");
    ASSERT_FALSE(found.empty());
    EXPECT_TRUE(std::filesystem::equivalent(found, built)) << found;
    EXPECT_EQ(ShippedDataFile("no-such-file"), "");

    TempDir dir;
    setenv("KESTROVA_DATA_DIR", dir.path().c_str(), 1);
    EXPECT_EQ(ShippedDataFile("Vexmoor.md"), "");
    unsetenv("KESTROVA_DATA_DIR");
}

}  // namespace
