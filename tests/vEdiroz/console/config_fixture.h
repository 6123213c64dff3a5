#pragma once
// Shared pieces of the configuration tests: a temporary user data folder,
// a log capture, and file helpers.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/log/log.h"
#include "core/u_core.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"
#include "vEdiroz/console/console.h"

namespace config_test {

using lines = std::vector<std::string>;

// The lines of the fixture's log capture.
inline lines& g_logged = support::log_capture::lines();

inline std::string read_file(const std::string& path)
{
    std::string bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        char block[4096];
        size_t got;
        while ((got = std::fread(block, 1, sizeof(block), file)) > 0)
            bytes.append(block, got);
        std::fclose(file);
    }
    return bytes;
}

inline void write_file(const std::string& path, const std::string& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

inline bool contains(const lines& logged, const std::string& line)
{
    for (const std::string& each : logged)
        if (each == line)
            return true;
    return false;
}

// Points the user data folder at a fresh temporary folder and captures the
// log for each test.
class user_folder_fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(core.set_user_data_folder(m_folder.c_str()));
        console()->execute_commit();
        g_logged.clear();
    }

    std::string path(const char* name) const { return m_folder + name; }

    static lines run(const lines& script)
    {
        g_logged.clear();
        for (const std::string& line : script)
            console()->execute("%s", line.c_str());
        return g_logged;
    }

    support::temp_folder m_temp;
    const std::string m_folder = m_temp.path();
    support::log_capture m_log;
};

} // namespace config_test
