/*
 * Packs a few files into a base index in a temporary folder and checks which edition, menu level
 * and user data folder the global core derives from them. A start writes the package, drops the
 * old registry, loads the new one and then runs the core's two steps, which depend on what the
 * registry lists. The core and the registry are shared by the whole process, so teardown destroys
 * the registry and puts the environment variable back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/fs/os_file.h"
#include "core/fs/package_registry.h"
#include "core/u_core.h"
#include "formats/package_writer.h"
#include "support/temp_folder.h"

namespace {

// The campaign's menu levels: an edition is present when its level file is.
constexpr char first_level[] = "content\\maps\\Oska\\000\\level";
constexpr char second_level[] = "content\\maps\\Tuvo\\000\\level";

class edition_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Copied into a string at once, because the pointer from getenv may not survive the setenv
        // that follows.
        m_saved_data_home = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
        setenv("XDG_DATA_HOME", "/data", 1);
    }

    void TearDown() override
    {
        vfs::registry_destroy();
        setenv("XDG_DATA_HOME", m_saved_data_home.c_str(), 1);
    }

    // Packs the given files into a base index and starts the core's two
    // edition steps over it.
    void start_with(const std::vector<std::string>& paths)
    {
        // The config file goes in for each start, so the package still has an entry when paths is
        // empty.
        vfx::content_package package{"content0", {}, {}};
        package.files.push_back({"content\\config.bin", {1, 2, 3}, false});
        for (const auto& path : paths)
            package.files.push_back({path, {'l', 'e', 'v', 'e', 'l'}, false});
        vfx::package_writer writer(m_folder);
        ASSERT_TRUE(writer.write_base({package})) << writer.error();

        vfs::set_bundle_folder(m_folder.c_str());
        // The next registry() call has to load afresh from the folder just written. Without this,
        // the second row of a table would still see the first row's files.
        vfs::registry_destroy();
        ASSERT_TRUE(vfs::registry().loaded());
        core.choose_edition();
        core.form_user_data_folder();
    }

private:
    support::temp_folder m_temp;
    // Must stay below m_temp: members are initialised in declaration order, and this one reads its
    // path.
    const std::string m_folder = m_temp.path();
    std::string m_saved_data_home;
};

} // namespace

TEST_F(edition_test, content_decides_edition_menu_level_and_user_folder)
{
    // With no level present the first edition's names are the fallback. With both, the menu level
    // is empty and the folder ends in Complete, not in the edition's text.
    const struct {
        const char* what;
        std::vector<std::string> levels;
        const char* edition;
        bool combined;
        const char* menu_level;
        const char* user_data_folder;
    } cases[] = {
        {"neither edition", {}, "Oska", false, "Oska\\000", "/data/Velda_Halvern_Oska/"},
        {"first edition", {first_level}, "Oska", false, "Oska\\000", "/data/Velda_Halvern_Oska/"},
        {"second edition", {second_level}, "Tuvo", false, "Tuvo\\000", "/data/Velda_Halvern_Tuvo/"},
        {"both editions", {first_level, second_level}, "Oska_Tuvo", true, "",
         "/data/Velda_Halvern_Complete/"},
        // Package paths separate with backslashes and compare exactly.
        {"slashes are other names", {"content/maps/Tuvo/000/level"}, "Oska", false, "Oska\\000",
         "/data/Velda_Halvern_Oska/"},
        {"case matters", {"content\\maps\\tuvo\\000\\level"}, "Oska", false, "Oska\\000",
         "/data/Velda_Halvern_Oska/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The rows share one core, so each also checks that nothing sticks from the row before:
        // after both editions, combined must turn false again.
        start_with(c.levels);
        EXPECT_STREQ(core.edition().c_str(), c.edition);
        EXPECT_EQ(core.combined(), c.combined);
        EXPECT_STREQ(core.menu_level().c_str(), c.menu_level);
        EXPECT_STREQ(core.user_data_folder(), c.user_data_folder);
    }
}

TEST_F(edition_test, download_queries_forward_to_the_registry)
{
    start_with({second_level});
    // Packing the level file is not enough to count as downloaded.
    EXPECT_FALSE(core.level_downloaded("Tuvo\\000")) << "no package lists the level";
    EXPECT_TRUE(core.dlc_downloaded()) << "no downloadable package is missing";
}
