#pragma once
// A temporary folder under /tmp, removed with everything in it when the
// object goes.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <string>

namespace support {

class temp_folder {
public:
    temp_folder()
    {
        char pattern[] = "/tmp/vediroz_test_XXXXXX";
        const char* made = mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        m_path = std::string(made ? made : "/tmp") + "/";
    }
    ~temp_folder() { nftw(m_path.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS); }
    temp_folder(const temp_folder&) = delete;
    temp_folder& operator=(const temp_folder&) = delete;

    // The folder, ending in '/'.
    const std::string& path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + name; }

private:
    static int remove_entry(const char* path, const struct stat*, int, struct FTW*)
    {
        ::remove(path);
        return 0;
    }

    std::string m_path;
};

} // namespace support
