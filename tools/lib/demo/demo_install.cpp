/*
 * Builds a temporary installation, runs the program in it as a child process and collects its
 * standard error. The constructor does all the writing and stops at the first failure it reports,
 * so ready() has to hold before start() is called. The child is then handed to wait_for_exit,
 * which bounds its run time.
 */
#include "demo/demo_install.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "formats/content_writers.h"
#include "formats/package_writer.h"
#include "graphics/shader_cache_writer.h"
#include "formats/video_writer.h"

namespace fs = std::filesystem;

namespace vfx {

demo_install::demo_install(const std::string& program)
{
    char pattern[] = "/tmp/vediroz_run_XXXXXX";
    if (!mkdtemp(pattern)) {
        m_error = "cannot make a folder under /tmp";
        return;
    }
    // Set before the remaining steps, so that the destructor also removes a half-built folder.
    m_root = pattern;
    std::error_code error;
    fs::create_directories(m_root + "/bin", error);
    fs::create_directories(m_root + "/work", error);
    fs::create_directories(m_root + "/data", error);
    fs::copy_file(program, m_root + "/bin/vediroz", error);
    if (error) {
        m_error = "cannot copy the program: " + error.message();
        return;
    }
    // The shader caches are read as plain files beside the program, as
    // scripts/run.sh places them.
    if (!write_demo_content(m_root + "/tree") || !write_demo_videos(m_root + "/bin") ||
        !write_demo_shaders(m_root + "/bin")) {
        m_error = "cannot write the demo content";
        return;
    }
    package_writer writer(m_root + "/bin");
    if (!writer.write_folder(m_root + "/tree"))
        m_error = writer.error();
}

demo_install::~demo_install()
{
    if (m_root.empty())
        return;
    std::error_code ignored;
    fs::remove_all(m_root, ignored);
}

void demo_install::write_config(const std::string& name, const std::string& text)
{
    std::ofstream(m_root + "/work/" + name) << text;
}

pid_t demo_install::start(const std::vector<std::string>& arguments)
{
    const std::string program = m_root + "/bin/vediroz";
    const std::string log = log_path();
    const std::string work = m_root + "/work";
    const std::string data = m_root + "/data";
    // The pointers lead into the strings above and the caller's arguments, which must stay alive
    // until execv.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    // Emptied before the child runs: a caller that waits for a line must
    // not find it in the output of an earlier start.
    std::ofstream(log, std::ios::trunc);
    // The parent returns here, and so does a failed fork, with -1.
    const pid_t child = fork();
    if (child != 0)
        return child;
    // _exit skips the exit handlers and stream buffers copied from the parent. A status of 126
    // means no working folder, 127 that the program could not be run.
    if (chdir(work.c_str()) != 0)
        _exit(126);
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 2);
    // Set in the child, so the caller's own environment stays as it was.
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    execv(program.c_str(), argv.data());
    _exit(127);
}

std::string demo_install::output() const
{
    std::ifstream in(log_path());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

int wait_for_exit(pid_t child, int seconds)
{
    // Waits without polling, so that timing a short run is not rounded to a
    // polling step; the alarm interrupts the wait (no SA_RESTART).
    struct sigaction on_alarm {};
    // An empty handler rather than SIG_IGN, since an ignored signal would not interrupt waitpid.
    on_alarm.sa_handler = [](int) {};
    struct sigaction previous {};
    sigaction(SIGALRM, &on_alarm, &previous);
    // With 0 seconds no alarm is set and the wait has no limit.
    alarm(unsigned(seconds));
    int status = 0;
    const pid_t ended = waitpid(child, &status, 0);
    // Cancelled before the old handler returns, whose default action would end this process.
    alarm(0);
    sigaction(SIGALRM, &previous, nullptr);
    if (ended != child) {
        kill(child, SIGKILL);
        // Reaps the killed child, so that no zombie remains.
        waitpid(child, nullptr, 0);
        return -1;
    }
    // A child ended by SIGSEGV (11) gives 139.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace vfx
