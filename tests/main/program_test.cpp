// The vediroz program as a person runs it: started headless on the demo
// content in a folder of its own, it must come up, run its configuration and
// shut down cleanly with status 0.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include <unistd.h>

#include "demo_install.h"

namespace {

TEST(program, configuration_ending_in_quit_shuts_down_cleanly)
{
    vfx::demo_install install(VEDIROZ_PROGRAM);
    ASSERT_TRUE(install.ready()) << install.error();
    install.write_config("demo.cfg", "quit\n");
    const pid_t child = install.start({"-cfg", "demo.cfg", "-map", "000"});
    EXPECT_EQ(vfx::wait_for_exit(child, 60), 0) << install.output();
    const std::string log = install.output();
    EXPECT_NE(log.find("- engine-create"), std::string::npos) << log;
    EXPECT_NE(log.find("* initialization finished in"), std::string::npos) << log;
}

TEST(program, termination_request_ends_the_frame_loop_cleanly)
{
    vfx::demo_install install(VEDIROZ_PROGRAM);
    ASSERT_TRUE(install.ready()) << install.error();
    const pid_t child = install.start({});
    // Until start-up has finished SDL has not yet turned the signal into an
    // event, so wait for the line that says so.
    for (int tick = 0; tick < 1200 && install.output().find("initialization finished") == std::string::npos; ++tick)
        usleep(50000);
    kill(child, SIGTERM);
    EXPECT_EQ(vfx::wait_for_exit(child, 60), 0) << install.output();
    EXPECT_NE(install.output().find("^map 000"), std::string::npos) << install.output();
}

} // namespace
