// The vediroz program as a person runs it: started headless on the demo
// content in a folder of its own, it must come up, run its configuration and
// shut down cleanly with status 0.
//
// Every start costs a whole start-up and shut-down under the sanitizers:
// the cases share one installation (each names its own configuration, so
// that what "quit" saves for one is not read by another), and checks that
// one start can serve share it.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "demo/demo_install.h"

namespace {

const char* const map_loaded = "* [loader] map loaded in";

// The installation every case starts the program from.
vfx::demo_install& install_of_binary()
{
    static vfx::demo_install install(VEDIROZ_PROGRAM);
    return install;
}

// Starts the program with the arguments, waits (at most a minute) for the
// line in its output, lets it run `more_us` longer and asks it to end; its
// exit status.
int run_until(vfx::demo_install& install, const std::vector<std::string>& arguments, const char* line,
              useconds_t more_us)
{
    const pid_t child = install.start(arguments);
    for (int tick = 0; tick < 1200 && install.output().find(line) == std::string::npos; ++tick)
        usleep(50000);
    usleep(more_us);
    kill(child, SIGTERM);
    return vfx::wait_for_exit(child, 60);
}

// One start: the configuration's lines run (a line with control characters
// reaches standard error escaped), and its "quit" shuts the program down.
TEST(program, configuration_ending_in_quit_shuts_down_cleanly_and_escapes_control_characters)
{
    vfx::demo_install& install = install_of_binary();
    ASSERT_TRUE(install.ready()) << install.error();
    install.write_config("demo.cfg", "\x1b[2j\x1b[31mred\x07tail\nquit\n");
    const pid_t child = install.start({"-cfg", "demo.cfg", "-map", "000"});
    EXPECT_EQ(vfx::wait_for_exit(child, 60), 0) << install.output();
    const std::string log = install.output();
    EXPECT_NE(log.find("- engine-create"), std::string::npos) << log;
    EXPECT_NE(log.find("* initialization finished in"), std::string::npos) << log;
    EXPECT_NE(log.find("\\x1b[2j\\x1b[31mred\\x07tail"), std::string::npos) << log;
    EXPECT_EQ(log.find('\x1b'), std::string::npos) << "a raw escape reached the terminal";
    EXPECT_EQ(log.find('\x07'), std::string::npos) << "a raw bell reached the terminal";
}

// A level without its description is not built: the set-up says so with a
// "!" line and nothing claims the map loaded, the loader still ends (its
// pause is taken back) and the program quits cleanly.
TEST(program, a_map_without_description_is_not_built_and_the_loader_ends)
{
    vfx::demo_install& install = install_of_binary();
    ASSERT_TRUE(install.ready()) << install.error();
    const char* const loader_ended = "POP PAUSE - REASON [loader]";
    EXPECT_EQ(run_until(install, {"-map", "nowhere"}, loader_ended, 0), 0) << install.output();
    const std::string log = install.output();
    const size_t setup = log.find("- connect\n");
    const size_t stop = log.find("! map_setup: the level 'nowhere' cannot be loaded");
    ASSERT_NE(setup, std::string::npos) << log;
    ASSERT_NE(stop, std::string::npos) << log;
    EXPECT_LT(setup, stop);
    EXPECT_NE(log.find("! level: the description 'content\\maps\\nowhere\\level' cannot be read"), std::string::npos)
        << log;
    EXPECT_EQ(log.find(map_loaded), std::string::npos) << log;
    EXPECT_LT(stop, log.find(loader_ended)) << log;
}

// The demo's level "000" loads through the real loader: its description,
// its spawn list; frames run, and a termination request ends the program
// cleanly.
TEST(program, the_demo_level_loads_runs_and_ends_on_request)
{
    vfx::demo_install& install = install_of_binary();
    ASSERT_TRUE(install.ready()) << install.error();
    EXPECT_EQ(run_until(install, {"-map", "000"}, map_loaded, 1000000), 0) << install.output();
    const std::string log = install.output();
    const size_t description = log.find("loading content\\maps\\Oska\\000\\level\n");
    const size_t spawns = log.find("- load dynamic bin\n");
    ASSERT_NE(description, std::string::npos) << log;
    ASSERT_NE(spawns, std::string::npos) << log;
    EXPECT_LT(description, spawns);
    EXPECT_LT(spawns, log.find(map_loaded)) << log;
    EXPECT_EQ(log.find("! map_setup"), std::string::npos) << log;
    EXPECT_EQ(log.find("! level"), std::string::npos) << log;
    // Its render data: the prefetch list's crate is loaded ahead (the prop
    // shows it), the floor is the level geometry, and the decal is made.
    for (const char* line : {"* 0 models inherited from previous level\n", "* 1 models will be preloaded\n",
                             "* 0 models will be discarded\n", "- render-meshes\n", "* decals: "})
        EXPECT_NE(log.find(line), std::string::npos) << line << log;
    EXPECT_EQ(log.find("Can't find model file"), std::string::npos) << log;
    EXPECT_EQ(log.find("Missing model"), std::string::npos) << log;
}

TEST(program, termination_request_ends_the_frame_loop_cleanly)
{
    vfx::demo_install& install = install_of_binary();
    ASSERT_TRUE(install.ready()) << install.error();
    // Until start-up has finished SDL has not yet turned the signal into an
    // event, so wait for the line that says so.
    EXPECT_EQ(run_until(install, {}, "initialization finished", 0), 0) << install.output();
    EXPECT_NE(install.output().find("^map 000"), std::string::npos) << install.output();
}

// The start-up videos play on their own thread while the device starts
// (the legal notice, then the wait video behind the effect list): a
// termination request then is taken once start-up has finished and ends
// the program cleanly, the videos stopped.
TEST(program, termination_request_during_the_start_up_videos_ends_cleanly)
{
    vfx::demo_install& install = install_of_binary();
    ASSERT_TRUE(install.ready()) << install.error();
    EXPECT_EQ(run_until(install, {"-map", "000"}, "playing video: ", 0), 0) << install.output();
    EXPECT_NE(install.output().find("* initialization finished in"), std::string::npos) << install.output();
}

// A file of the person's own, named by an absolute path. The command line
// is lower-cased, so the folder's name is too.
class persons_file {
public:
    persons_file() : m_folder("/tmp/vediroz_persons_" + std::to_string(getpid()))
    {
        std::filesystem::create_directories(m_folder);
    }
    ~persons_file()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    std::string path() const { return m_folder + "/mine.cfg"; }
    void write(const std::string& text) const { std::ofstream(path()) << text; }

private:
    std::string m_folder;
};

TEST(program, an_absolute_cfg_is_the_file_the_person_edits)
{
    vfx::demo_install& install = install_of_binary();
    ASSERT_TRUE(install.ready()) << install.error();
    persons_file mine;
    mine.write("first_edit_marker\nquit\n");
    pid_t child = install.start({"-cfg", mine.path(), "-map", "000"});
    ASSERT_EQ(vfx::wait_for_exit(child, 60), 0) << install.output();
    EXPECT_NE(install.output().find("Unknown command: first_edit_marker"), std::string::npos) << install.output();

    // The second start runs the edited file, not anything "quit" saved.
    mine.write("second_edit_marker\nquit\n");
    child = install.start({"-cfg", mine.path(), "-map", "000"});
    ASSERT_EQ(vfx::wait_for_exit(child, 60), 0) << install.output();
    const std::string log = install.output();
    EXPECT_NE(log.find("Unknown command: second_edit_marker"), std::string::npos) << log;
    EXPECT_EQ(log.find("first_edit_marker"), std::string::npos) << log;
}

} // namespace
