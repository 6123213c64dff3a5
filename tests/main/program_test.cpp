// The vediroz program as a person runs it: started headless on the demo
// content in a folder of its own, it must come up, run its configuration and
// shut down cleanly with status 0.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "content_writers.h"
#include "package_writer.h"

namespace fs = std::filesystem;

namespace {

// A lower-case folder holding a copy of the program beside its packed demo
// content ("@bundle/" is the program's folder), a working folder and a user
// data folder.
class program_folder {
public:
    program_folder()
    {
        char pattern[] = "/tmp/vediroz_run_XXXXXX";
        const char* made = mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        m_root = made ? made : "/tmp";
        fs::create_directories(m_root / "bin");
        fs::create_directories(m_root / "work");
        fs::create_directories(m_root / "data");
        fs::copy_file(VEDIROZ_PROGRAM, m_root / "bin" / "vediroz");
        EXPECT_TRUE(vfx::write_demo_content((m_root / "tree").string()));
        vfx::package_writer writer((m_root / "bin").string());
        EXPECT_TRUE(writer.write_folder((m_root / "tree").string())) << writer.error();
    }
    ~program_folder() { fs::remove_all(m_root); }

    void write_config(const std::string& name, const std::string& text)
    {
        std::ofstream(m_root / "work" / name) << text;
    }

    // Starts the program with the arguments; its standard error goes to a
    // file that output() reads.
    pid_t start(const std::vector<std::string>& arguments)
    {
        const pid_t child = fork();
        if (child != 0)
            return child;
        if (chdir((m_root / "work").c_str()) != 0)
            _exit(126);
        const int log = open((m_root / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(log, 2);
        setenv("XDG_DATA_HOME", (m_root / "data").c_str(), 1);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::vector<char*> argv;
        const std::string program = (m_root / "bin" / "vediroz").string();
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }

    std::string output() const
    {
        std::ifstream in(m_root / "stderr.txt");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    fs::path m_root;
};

// The child's exit status; -1 when it has not ended within the time (it is
// then killed), so a hang fails the test instead of stalling the run.
int wait_for_exit(pid_t child, int seconds)
{
    for (int tick = 0; tick < seconds * 20; ++tick) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        usleep(50000);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return -1;
}

TEST(program, configuration_ending_in_quit_shuts_down_cleanly)
{
    program_folder folder;
    folder.write_config("demo.cfg", "quit\n");
    const pid_t child = folder.start({"-cfg", "demo.cfg", "-map", "000"});
    EXPECT_EQ(wait_for_exit(child, 60), 0) << folder.output();
    const std::string log = folder.output();
    EXPECT_NE(log.find("- engine-create"), std::string::npos) << log;
    EXPECT_NE(log.find("* initialization finished in"), std::string::npos) << log;
}

TEST(program, termination_request_ends_the_frame_loop_cleanly)
{
    program_folder folder;
    const pid_t child = folder.start({});
    // Until start-up has finished SDL has not yet turned the signal into an
    // event, so wait for the line that says so.
    for (int tick = 0; tick < 1200 && folder.output().find("initialization finished") == std::string::npos; ++tick)
        usleep(50000);
    kill(child, SIGTERM);
    EXPECT_EQ(wait_for_exit(child, 60), 0) << folder.output();
    EXPECT_NE(folder.output().find("^map 000"), std::string::npos) << folder.output();
}

} // namespace
