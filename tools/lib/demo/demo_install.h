#pragma once
// A throw-away installation of the program on the demo content, for the
// tests and benchmarks that run the real executable:
//
//   vfx::demo_install install(VEDIROZ_PROGRAM);
//   install.write_config("demo.cfg", "quit\n");
//   pid_t child = install.start({"-cfg", "demo.cfg", "-map", "000"});
//   int status = vfx::wait_for_exit(child, 60);
//
// A folder under /tmp holds a copy of the program beside its packed demo
// content and shader caches ("@bundle/" is the program's folder), a working
// folder and a user data folder, and is removed with everything in it when
// the object goes. The program runs headless (offscreen video, dummy audio).

#include <string>
#include <vector>

#include <sys/types.h>

namespace vfx {

class demo_install {
public:
    explicit demo_install(const std::string& program);
    ~demo_install();
    demo_install(const demo_install&) = delete;
    demo_install& operator=(const demo_install&) = delete;

    // Everything was written; otherwise error() says what failed.
    bool ready() const { return m_error.empty(); }
    const std::string& error() const { return m_error; }

    // A file of the working folder.
    void write_config(const std::string& name, const std::string& text);
    // Starts the program in the working folder with the arguments; its
    // standard error goes to a file that output() reads, emptied first.
    pid_t start(const std::vector<std::string>& arguments);
    std::string output() const;
    // The file that output() reads.
    std::string log_path() const { return m_root + "/stderr.txt"; }

private:
    std::string m_root;
    std::string m_error;
};

// The child's exit status (128 + the signal when a signal ended it); -1 when
// it has not ended within the time, after which it is killed, so a hang
// fails instead of stalling the run.
int wait_for_exit(pid_t child, int seconds);

} // namespace vfx
