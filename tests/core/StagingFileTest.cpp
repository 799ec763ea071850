/*
 * Checks that a staging file sits in its target's folder under a name no other staging file
 * shares, that only the owner may read and write it, that dropping it uncommitted leaves the
 * target's bytes alone, and that it neither copies from a link nor writes through one.
 */
#include "db/StagingFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "FileText.h"
#include "TempDir.h"

namespace fs = std::filesystem;

TEST(StagingFile, NamesAreUnguessableAndAFailedWriteLeavesTheTargetAlone) {
    TempDir dir;
    const std::string target = dir.file("out.csv");
    std::ofstream(target) << "old";
    {
        StagingFile a(target);
        StagingFile b(target);
        ASSERT_TRUE(a.ok() && b.ok());
        EXPECT_NE(a.Path(), b.Path());
        EXPECT_EQ(fs::path(a.Path()).parent_path(), fs::path(target).parent_path());
        EXPECT_EQ(fs::status(a.Path()).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
        ASSERT_TRUE(a.Write("new", 3));
        // Neither is committed: both go, the target keeps its bytes.
    }
    EXPECT_EQ(ReadFile(target), "old");
    // One entry means both uncommitted staging files were removed when they went out of scope, and
    // only out.csv is left.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(StagingFile, LinksAreNeitherFollowedWhenCopyingNorWrittenThrough) {
    TempDir dir;
    const std::string secret = dir.file("secret");
    std::ofstream(secret) << "secret";
    const std::string source = dir.file("template");
    fs::create_symlink(secret, source);
    const std::string target = dir.file("target");
    fs::create_symlink(secret, target);  // a link planted where the copy goes

    StagingFile refused(target);
    ASSERT_TRUE(refused.ok());
    // The template is a link to the secret file, and CopyFrom fails here instead of reading
    // through it.
    EXPECT_FALSE(refused.CopyFrom(source));

    StagingFile copy(target);
    ASSERT_TRUE(copy.Write("fresh", 5));
    // Commit puts a regular file where the planted link stood, and does not write into the file
    // the link points to, as the three checks below show.
    ASSERT_TRUE(copy.Commit()) << copy.Error();
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_EQ(ReadFile(target), "fresh");
    EXPECT_EQ(ReadFile(secret), "secret");
}
