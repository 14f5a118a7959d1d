/*
 * Checks how app::InitialiseFolders picks and creates the configuration and output folders from
 * the executable's path and the environment, and how app::InstallDefaultFilters seeds the filter
 * presets. The fixture aims the data, home and documents variables at a temporary tree. Results
 * are read back through the shared base::ProjectDir() and the ImageDir key of Config.ini.
 */
#include "app/startup.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "base/ini_file.h"
#include "base/project_dir.h"
#include "test_support.h"

using testing_support::TempDir;

namespace {

// Points the per-user data and documents folders into a temporary home.
class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        // base::ProjectDir() holds state across calls, so it is cleared before and after each test
        // to keep one test's folders out of the next.
        base::DestroyProjectDir();
        // The data home is three levels deep and not created here, so the first test shows that
        // start-up makes the missing parents itself.
        m_data = m_home.Path() / "deep/nested/share";
        m_docs = m_home.Path() / "Documents";
        ::setenv("XDG_DATA_HOME", m_data.c_str(), 1);
        ::setenv("HOME", m_home.Path().c_str(), 1);
        std::filesystem::create_directories(m_docs);
        ::setenv("XDG_DOCUMENTS_DIR", m_docs.c_str(), 1);
    }
    void TearDown() override { base::DestroyProjectDir(); }

    // Trailing slashes matter: the folders are compared as strings, and ProjectDir reports them
    // ending in a slash.
    std::string ExpectedConfig() const { return (m_data / "Kelvane/Photerra/").string(); }
    std::string ExpectedOutput() const { return (m_docs / "Kelvane/Photerra/").string(); }
    base::IniFile ConfigIni() const { return base::IniFile(ExpectedConfig() + "Config.ini"); }

    TempDir m_home;
    std::filesystem::path m_data, m_docs;
};

}  // namespace

TEST_F(StartupTest, CreatesConfigurationFolderWithParentsAndDefaultOutput) {
    app::InitialiseFolders("/usr/bin/photerra");
    EXPECT_EQ(base::ProjectDir().ConfigFolder(), ExpectedConfig());
    EXPECT_TRUE(std::filesystem::is_directory(ExpectedConfig()));
    EXPECT_EQ(base::ProjectDir().OutputFolder(), ExpectedOutput());
    EXPECT_TRUE(std::filesystem::is_directory(ExpectedOutput()));
    EXPECT_EQ(ConfigIni().ReadString("Other", "ImageDir", ""), ExpectedOutput());
}

TEST_F(StartupTest, Project1InAnyCaseUsesItsOwnFolder) {
    const std::filesystem::path folder = m_home.Path() / "portable";
    std::filesystem::create_directories(folder);
    for (const char* name : {"project1", "PROJECT1.EXE", "Project1.Exe"}) {
        // Each call replaces the folders set by the one before, so the loop checks every spelling
        // in turn.
        app::InitialiseFolders(folder / name);
        EXPECT_EQ(base::ProjectDir().ConfigFolder(), folder.string() + "/") << name;
    }
    // project2 differs only in its digit and falls back to the per-user configuration folder.
    app::InitialiseFolders(folder / "project2");
    EXPECT_EQ(base::ProjectDir().ConfigFolder(), ExpectedConfig());
}

TEST_F(StartupTest, ImageDirRules) {
    const std::filesystem::path existing = m_home.Path() / "pictures";
    std::filesystem::create_directories(existing);
    std::filesystem::create_directories(ExpectedConfig());
    struct Case {
        std::string stored;  // "" = key absent
        std::string expected;
    };
    const std::filesystem::path deleted = m_home.Path() / "gone";
    // A stored folder that exists is kept with exactly one trailing slash. An absent key, "0" or a
    // folder that is gone gives the default output, and the result is written back into the key.
    for (const Case& c :
         {Case{existing.string(), existing.string() + "/"}, Case{existing.string() + "/", existing.string() + "/"},
          Case{"", ExpectedOutput()}, Case{"0", ExpectedOutput()}, Case{deleted.string(), ExpectedOutput()}}) {
        // Removing Config.ini makes each case start with only the key it writes.
        std::filesystem::remove(ExpectedConfig() + "Config.ini");
        if (!c.stored.empty()) ConfigIni().WriteString("Other", "ImageDir", c.stored);
        app::InitialiseFolders("/usr/bin/photerra");
        EXPECT_EQ(base::ProjectDir().OutputFolder(), c.expected) << c.stored;
        EXPECT_EQ(ConfigIni().ReadString("Other", "ImageDir", ""), c.expected) << c.stored;
    }
    EXPECT_FALSE(std::filesystem::exists(deleted)) << "a stale ImageDir is replaced, not recreated";
}

TEST_F(StartupTest, FirstStartInstallsTheBundledFilters) {
    TempDir data;
    std::filesystem::create_directories(data / "Filters");
    testing_support::WriteFile(data / "Filters/Default.Config", "[Config]\nFilterCount=0\n");
    TempDir config;
    // True means the presets were copied; config has no Filters folder yet, so installing makes
    // it.
    EXPECT_TRUE(app::InstallDefaultFilters(data.Path(), config.Path()));
    EXPECT_TRUE(std::filesystem::exists(config / "Filters/Default.Config"));
    // The user's own presets are never overwritten by a later start.
    testing_support::WriteFile(config / "Filters/Default.Config", "mine");
    EXPECT_FALSE(app::InstallDefaultFilters(data.Path(), config.Path()));
    EXPECT_EQ(testing_support::ReadFile(config / "Filters/Default.Config"), "mine");
}
