#pragma once
// Shared pieces of the console tests: a fixture that captures the log lines
// a test produces, and a command that reports the arguments it receives.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/log/log.h"
#include "support/log_capture.h"
#include "vEdiroz/console/command.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/console/server_impl.h"

namespace console_test {

using lines = std::vector<std::string>;

// The lines logged since the last clear.
inline lines& g_logged = support::log_capture::lines();

// Logs "= <name> [<arguments>]" for every call, so that a script's output
// shows what each command received.
class recorder final : public uconsole::command {
public:
    recorder(const char* name, u8 flags) : command(name, flags) {}

    void execute(const char* arguments) override
    {
        received.push_back(arguments);
        rlog("= %s [%s]", name(), arguments);
    }

    lines received;
};

inline uconsole::server_impl& impl()
{
    return *static_cast<uconsole::server_impl*>(console());
}

class console_fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        impl().execute_commit();
        g_logged.clear();
    }

    support::log_capture m_log;

    // Runs every line through execute and returns what was logged.
    static lines run(const lines& script)
    {
        g_logged.clear();
        for (const std::string& line : script)
            console()->execute("%s", line.c_str());
        return g_logged;
    }
};

} // namespace console_test
