/*
 * Tests how the program finds its install folder. LocateInstallFolder reads InstallPath from a
 * config file under XDG_CONFIG_HOME and uses that folder as it stands. When the key is absent, it
 * lays out a default folder under XDG_DATA_HOME with two SQLite databases and services.ini, then
 * records that folder in the config. PrepareInstallFolder fills in missing files without touching
 * existing ones. The fixture points both XDG variables into a fresh temporary directory, so each
 * test starts from an empty config and data tree. The last tests cover ParseServicesIni,
 * FormatServicesIni and LoadServicesConfig.
 */
#include "app/InstallFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "jobs/ServicesConfig.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Sets an environment variable for the life of the object and puts the old value back.
class ScopedEnv {
  public:
    // The old value is saved before it is overwritten, so the destructor can put it back.
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        // getenv gives null for an unset variable; old_ then stays empty and the destructor unsets
        // the variable instead of setting it to an empty string.
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        ::setenv(name, value.c_str(), 1);
    }
    // Restores the value that was seen when this object was built. Nested guards on the same name
    // are destroyed in reverse order, so the outermost value comes back last.
    ~ScopedEnv() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    // A copy would restore the variable a second time when it was destroyed.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    // Only the pointer is kept, so the name must outlive the object; every caller here passes a
    // string literal.
    const char* name_;
    std::optional<std::string> old_;
};

// Binary mode keeps CR LF bytes as written. A file that cannot be opened reads as an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Parent folders are created first, so a config can be written before LocateInstallFolder has made
// its folder. trunc replaces any earlier content.
void WriteFile(const std::string& path, std::string_view text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

class InstallFolder : public ::testing::Test {
  protected:
    // The config path the tests expect under XDG_CONFIG_HOME.
    std::string ConfigFile() const { return dir_.file("config/Harrowfield/Vexmoor.conf"); }
    // The default install folder the tests expect under XDG_DATA_HOME.
    std::string DefaultFolder() const { return dir_.file("data/Kestrova"); }

    TempDir dir_;
    // Members are built in declaration order, so dir_ exists before these guards call dir_.file.
    // Moving dir_ below them would build the paths from an unmade TempDir.
    ScopedEnv config_{"XDG_CONFIG_HOME", dir_.file("config")};
    ScopedEnv data_{"XDG_DATA_HOME", dir_.file("data")};
};

TEST_F(InstallFolder, FirstRunLaysOutTheDefaultFolderAndRecordsIt) {
    const InstallFolderResult first = LocateInstallFolder();
    ASSERT_TRUE(first.ok) << first.error;
    EXPECT_TRUE(first.created);
    EXPECT_EQ(first.path, DefaultFolder());

    for (const char* name : {"Vexmoor.md", "DB/Vexmoor.mdb", "services.ini"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(fs::is_regular_file(DefaultFolder() + "/" + name));
    }
    // services.ini holds credentials: its owner alone reads it.
    EXPECT_EQ(fs::status(DefaultFolder() + "/services.ini").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // A freshly laid-out services.ini leaves AllowPrivateAddresses at false.
    EXPECT_FALSE(LoadServicesConfig(DefaultFolder() + "/services.ini").AllowPrivateAddresses);
    // Both databases are real SQLite files.
    EXPECT_EQ(ReadFile(DefaultFolder() + "/Vexmoor.md").substr(0, 16),
              std::string("SQLite format 3\0", 16));
    // DB/Vexmoor.mdb is byte-for-byte the same as Vexmoor.md.
    EXPECT_EQ(ReadFile(DefaultFolder() + "/DB/Vexmoor.mdb"),
              ReadFile(DefaultFolder() + "/Vexmoor.md"));
    // The config holds exactly one line, with the chosen folder and a trailing LF.
    EXPECT_EQ(ReadFile(ConfigFile()), "InstallPath=" + DefaultFolder() + "\n");

    // The second call finds InstallPath in the config, so it creates nothing and reports the same
    // folder.
    const InstallFolderResult second = LocateInstallFolder();
    ASSERT_TRUE(second.ok) << second.error;
    EXPECT_FALSE(second.created);
    EXPECT_EQ(second.path, DefaultFolder());
}

TEST_F(InstallFolder, ConfigWithoutInstallPathIsAFirstRun) {
    // A config that exists but has no InstallPath key counts as a first run. The check below only
    // looks for the new key, so other lines may remain.
    WriteFile(ConfigFile(), "[General]\nOther=1\n");
    const InstallFolderResult result = LocateInstallFolder();
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_TRUE(result.created);
    EXPECT_EQ(result.path, DefaultFolder());
    EXPECT_TRUE(fs::is_regular_file(DefaultFolder() + "/DB/Vexmoor.mdb"));
    EXPECT_NE(ReadFile(ConfigFile()).find("InstallPath=" + DefaultFolder()), std::string::npos);
}

TEST_F(InstallFolder, ConfigNamingAnExistingFolderIsUsedAsItStands) {
    const std::string folder = dir_.file("elsewhere");
    fs::create_directories(folder);
    // Leading blanks, a trailing slash, trailing blanks and CR LF are all trimmed: the path that
    // comes back equals folder exactly.
    WriteFile(ConfigFile(), "  InstallPath=" + folder + "/  \r\n");

    const InstallFolderResult result = LocateInstallFolder();
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_FALSE(result.created);
    EXPECT_EQ(result.path, folder);
    // A valid InstallPath means the default folder is never made.
    EXPECT_FALSE(fs::exists(DefaultFolder()));
}

TEST_F(InstallFolder, ConfigNamingAMissingFolderIsAnError) {
    const std::string missing = dir_.file("gone");
    WriteFile(ConfigFile(), "InstallPath=" + missing + "\n");

    const InstallFolderResult result = LocateInstallFolder();
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find(missing), std::string::npos) << result.error;
    // The error is a single line that names the missing path.
    EXPECT_EQ(result.error.find('\n'), std::string::npos);
    // The missing folder is reported, not created.
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_FALSE(fs::exists(DefaultFolder()));
}

TEST_F(InstallFolder, PreparingKeepsWhatIsAlreadyThere) {
    const std::string folder = dir_.file("kept");
    // Existing files hold content the layout would not write; the checks below prove they survive
    // while the missing Vexmoor.md is added.
    WriteFile(folder + "/services.ini", "[Services]\nListingHost=127.0.0.1:8080\n");
    WriteFile(folder + "/DB/Vexmoor.mdb", "user data");

    std::string error;
    ASSERT_TRUE(PrepareInstallFolder(folder, error)) << error;
    EXPECT_EQ(ReadFile(folder + "/services.ini"), "[Services]\nListingHost=127.0.0.1:8080\n");
    EXPECT_EQ(ReadFile(folder + "/DB/Vexmoor.mdb"), "user data");
    EXPECT_TRUE(fs::is_regular_file(folder + "/Vexmoor.md"));
}

TEST_F(InstallFolder, RelativeXdgVariablesFallBackToHome) {
    // These guards shadow the fixture's guards and are destroyed first, so the fixture's values
    // come back before the fixture restores the originals.
    ScopedEnv home("HOME", dir_.file("home"));
    ScopedEnv config("XDG_CONFIG_HOME", "relative/config");
    ScopedEnv data("XDG_DATA_HOME", "");
    // A relative XDG_CONFIG_HOME and an empty XDG_DATA_HOME are both ignored in favour of
    // HOME/.config and HOME/.local/share.
    EXPECT_EQ(InstallConfigFilePath(), dir_.file("home/.config/Harrowfield/Vexmoor.conf"));
    EXPECT_EQ(DefaultInstallFolderPath(), dir_.file("home/.local/share/Kestrova"));
}

TEST(ServicesConfig, MissingKeysKeepTheirDefaults) {
    const ServicesConfig defaults;
    // The input has a ';' comment line, CR LF endings, blanks around key and value, a value that
    // itself holds '=', and an unknown key. The expectations show the value splits at the first
    // '=' only.
    const ServicesConfig parsed = ParseServicesIni(
        "; local test servers\r\n"
        "[Services]\r\n"
        "  ListingHost = 127.0.0.1:8080  \r\n"
        "BackorderPassword=a=b\r\n"
        "Unknown=1\r\n");
    EXPECT_EQ(parsed.ListingHost, "127.0.0.1:8080");
    EXPECT_EQ(parsed.BackorderPassword, "a=b");
    EXPECT_EQ(parsed.RegistrarBase, defaults.RegistrarBase);
    EXPECT_EQ(parsed.BackorderUrl, defaults.BackorderUrl);
    EXPECT_EQ(parsed.BackorderLogin, defaults.BackorderLogin);
    EXPECT_EQ(parsed.ShopBase, defaults.ShopBase);
    EXPECT_EQ(parsed.WhoisBase, defaults.WhoisBase);
    EXPECT_EQ(parsed.RegistrarHome, defaults.RegistrarHome);
}

TEST(ServicesConfig, KeysOutsideTheServicesSectionAreIgnored) {
    const ServicesConfig defaults;
    // Only keys inside [Services] are read: one before any section, one in [Other] and one in a
    // section after [Services] all keep their defaults.
    const ServicesConfig parsed = ParseServicesIni(
        "ShopBase=http://before-any-section/\n"
        "[Other]\n"
        "RegistrarBase=http://other/\n"
        "[Services]\n"
        "WhoisBase=http://127.0.0.1:9/\n"
        "[More]\n"
        "RegistrarHome=http://more/\n");
    EXPECT_EQ(parsed.ShopBase, defaults.ShopBase);
    EXPECT_EQ(parsed.RegistrarBase, defaults.RegistrarBase);
    EXPECT_EQ(parsed.RegistrarHome, defaults.RegistrarHome);
    EXPECT_EQ(parsed.WhoisBase, "http://127.0.0.1:9/");
}

TEST(ServicesConfig, WrittenFileReadsBackTheSameValues) {
    ServicesConfig config;
    config.RegistrarBase = "http://127.0.0.1:1/";
    config.ListingHost = "127.0.0.1:2";
    config.BackorderUrl = "http://127.0.0.1:3/soap";
    config.BackorderLogin = "partner";
    // A password with ';', '#' and '=' must round-trip unchanged through FormatServicesIni and
    // LoadServicesConfig.
    config.BackorderPassword = "p; #=x";
    config.ShopBase = "http://127.0.0.1:4/";
    config.WhoisBase = "http://127.0.0.1:5/";
    config.RegistrarHome = "http://127.0.0.1:6/";
    // The flag is flipped from its default, so a match below proves it was written and read, not
    // just defaulted.
    config.AllowPrivateAddresses = !ServicesConfig().AllowPrivateAddresses;

    TempDir dir;
    WriteFile(dir.file("services.ini"), FormatServicesIni(config));
    const ServicesConfig read = LoadServicesConfig(dir.file("services.ini"));
    EXPECT_EQ(read.RegistrarBase, config.RegistrarBase);
    EXPECT_EQ(read.ListingHost, config.ListingHost);
    EXPECT_EQ(read.BackorderUrl, config.BackorderUrl);
    EXPECT_EQ(read.BackorderLogin, config.BackorderLogin);
    EXPECT_EQ(read.BackorderPassword, config.BackorderPassword);
    EXPECT_EQ(read.ShopBase, config.ShopBase);
    EXPECT_EQ(read.WhoisBase, config.WhoisBase);
    EXPECT_EQ(read.RegistrarHome, config.RegistrarHome);
    EXPECT_EQ(read.AllowPrivateAddresses, config.AllowPrivateAddresses);

    // A missing file yields the defaults.
    EXPECT_EQ(LoadServicesConfig(dir.file("missing.ini")).ListingHost,
              ServicesConfig().ListingHost);
}

}  // namespace
