#pragma once
// The real engine of a test process, started as the program starts it
// (vediroz_initialize) over content that the suite writes into a temporary
// root, before the suite's first test, and ended with "quit" after its last
// one. The user data folder lies in the root too, so saves stay there.
//
//   bool write(const std::string& root);   // root ends in '/'
//   class my_suite : public support::demo_engine<&write> {};
//
// SDL stays up at the end: its video libraries must stay loaded for the
// leak check to tell their blocks by library name (gl_leaks.h). A test that
// fails prints the engine's last log lines, which say what the engine was
// doing while the test waited.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/fs/os_file.h"
#include "core/log/log.h"
#include "formats/content_writers.h"
#include "game/startup/startup.h"
#include "support/engine_frames.h"
#include "support/gl_leaks.h"
#include "support/temp_folder.h"
#include "vEdiroz/console/console.h"

namespace support {

// Starts the engine headless over the content `write` puts into `root`,
// with the user data folder inside it; false when the content could not be
// written (the engine is not started).
inline bool start_engine_in(const temp_folder& root, bool (*write)(const std::string& root))
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("XDG_DATA_HOME", (root.path() + "data").c_str(), 1);
    if (!write(root.path()))
        return false;
    vfs::set_bundle_folder(root.path().c_str());
    vediroz_initialize();
    // A test names no map, so the start is a player's and opens the main
    // menu once the map has loaded; the suites play as a developer's start
    // does, so the page is closed again right after it.
    console()->execute_deferred("hidemenu");
    return true;
}

// The configuration a suite's content writer puts into the content root,
// console lines; the engine reads it while the user data folder holds none.
inline bool write_user_config(const std::string& root, const std::string& lines)
{
    return vfx::write_file(root + "user.cfg", vfx::bytes(lines.begin(), lines.end()));
}

// For a suite whose cases read no pixels, called by its content writer:
// the frames draw a quarter of the window's pixels and leave the sun out
// (scripts/run.sh's gameplay checks draw so too). A cheaper frame shortens
// only what waits on frames, not what waits on game time: that wants
// support::fixed_frame_time as well.
inline bool write_check_config(const std::string& root)
{
    return write_user_config(root, "r_supersample 0.25\nr_sun 0\n");
}

// The engine's log lines that hold the text.
inline int logged(const char* text)
{
    int count = 0;
    log_lock();
    for (const str_shared& line : log_file())
        count += std::strstr(line.c_str(), text) != nullptr;
    log_unlock();
    return count;
}

template <bool (*WriteContent)(const std::string& root)>
class demo_engine : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_root = new temp_folder;
        ASSERT_TRUE(start_engine_in(*s_root, WriteContent));
    }
    static void TearDownTestSuite()
    {
        console()->execute("quit");
        frames(3);
        vediroz_destroy();
        delete s_root;
        s_root = nullptr;
    }

    void TearDown() override
    {
        if (!HasFailure())
            return;
        std::fprintf(stderr, "--- the engine's last log lines\n");
        log_lock();
        for (const str_shared& line : log_file())
            log_write_escaped(stderr, line.c_str());
        log_unlock();
    }

    static inline temp_folder* s_root = nullptr;
};

} // namespace support
