#include <gtest/gtest.h>

#include <SDL.h>
#include <algorithm>
#include <cstdlib>
#include <sched.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/fs/os_file.h"
#include "core/fs/package_registry.h"
#include "core/log/log.h"
#include "core/u_core.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace {


bool logged(const std::string& start)
{
    for (const auto& kept : support::log_capture::lines())
        if (kept.compare(0, start.size(), start) == 0)
            return true;
    return false;
}

} // namespace

// The whole start-up runs once per process, so one test walks it in order.
TEST(core_startup, first_call_starts_everything_and_later_calls_only_count)
{
    // A display SDL cannot open must cost only the video subsystem.
    setenv("SDL_VIDEODRIVER", "no_such_driver", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const support::log_capture log;
    support::temp_folder bundle, data_home;
    vfs::set_bundle_folder(bundle.path().c_str());
    setenv("XDG_DATA_HOME", data_home.path().c_str(), 1);

    ASSERT_EQ(init_counter, 0u);
    core._initialize("VEdiroz", "", true);
    EXPECT_EQ(init_counter, 1u);

    EXPECT_STREQ(core.application_name(), "vediroz");
    EXPECT_STREQ(core.content_root(), "@bundle/");
    EXPECT_STREQ(core.user_name(), "user");
    EXPECT_STREQ(core.platform_name(), "mac");
    EXPECT_TRUE(vfs::registry_exists());

    // No content at all: the first edition.
    EXPECT_STREQ(core.edition().c_str(), "Oska");
    EXPECT_FALSE(core.combined());
    EXPECT_STREQ(core.menu_level().c_str(), "Oska\\000");
    EXPECT_EQ(core.user_data_folder(), data_home.path() + "Velda_Halvern_Oska/");

    EXPECT_EQ(platform.kind(), 2u);
    // Counted within the affinity mask, which a pinned run (taskset) narrows.
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof(allowed), &allowed), 0);
    long usable = std::min(long(CPU_COUNT(&allowed)), sysconf(_SC_NPROCESSORS_ONLN));
    EXPECT_EQ(platform.processor_count(), u32(usable > 255 ? 255 : usable));
    EXPECT_EQ(platform.counter.ticks_per_second, SDL_GetPerformanceFrequency());
    EXPECT_GT(platform.counter.seconds_per_tick, 0.0f);
    EXPECT_TRUE(logged("* VFS: content_root = @bundle/"));
    EXPECT_TRUE(logged("! SDL: no video subsystem"));
    EXPECT_FALSE(SDL_WasInit(SDL_INIT_VIDEO));
    EXPECT_EQ(SDL_WasInit(SDL_INIT_TIMER | SDL_INIT_EVENTS | SDL_INIT_AUDIO),
              u32(SDL_INIT_TIMER | SDL_INIT_EVENTS | SDL_INIT_AUDIO));

    // A second start-up only counts: it does not form the folder again.
    ASSERT_TRUE(core.set_user_data_folder("/elsewhere/"));
    core._initialize("Other", "", false);
    EXPECT_EQ(init_counter, 2u);
    EXPECT_STREQ(core.application_name(), "vediroz");
    EXPECT_STREQ(core.user_data_folder(), "/elsewhere/");

    // The matching second shut-down releases nothing; the last one does.
    core._destroy(0);
    EXPECT_EQ(init_counter, 1u);
    EXPECT_TRUE(vfs::registry_exists());
    core._destroy(0);
    EXPECT_EQ(init_counter, 0u);
    EXPECT_FALSE(vfs::registry_exists());

    SDL_Quit();
}
