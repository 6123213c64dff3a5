/*
 * Lets a test feed lines to the console and compare the log they produce, with files kept in a
 * folder of its own. SetUp creates that folder, runs console lines left waiting and only then
 * hooks the log, so earlier output stays out of g_logged. After that, run() empties g_logged
 * before its script, and later output keeps adding to it until the next run(). TearDown unhooks
 * the log before deleting the folder.
 */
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
#include "vEdiroz/console/console.h"

namespace config_test {

using lines = std::vector<std::string>;

inline lines g_logged;

inline void capture(const char* line)
{
    g_logged.push_back(line);
}

// A file that cannot be opened reads as an empty string, just like an empty file. Binary mode
// keeps "\r\n" visible to the tests.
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
    // A failed ASSERT leaves only this helper; the calling test carries on.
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
        // This must be a writable array, because mkdtemp puts the real name over the X characters.
        char pattern[] = "/tmp/vediroz_config_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_folder = std::string(pattern) + "/";
        ASSERT_TRUE(core.set_user_data_folder(m_folder.c_str()));
        console()->execute_commit();
        log_clear_callbacks();
        g_logged.clear();
        log_add_callback(capture);
    }
    void TearDown() override
    {
        log_clear_callbacks();
        std::string remove = "rm -rf '" + m_folder + "'";
        EXPECT_EQ(std::system(remove.c_str()), 0);
    }

    std::string path(const char* name) const { return m_folder + name; }

    static lines run(const lines& script)
    {
        g_logged.clear();
        // The "%s" keeps percent signs in a script line from being read as a format.
        for (const std::string& line : script)
            console()->execute("%s", line.c_str());
        return g_logged;
    }

    std::string m_folder;
};

} // namespace config_test
