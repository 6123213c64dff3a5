#pragma once
// A temporary folder under /tmp, removed with everything in it when the
// object goes. When no folder can be made the test stops there: it must not
// write, nor delete, anywhere else.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ftw.h>
#include <string>

namespace support {

class temp_folder {
public:
    temp_folder()
    {
        char pattern[] = "/tmp/vediroz_test_XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made) {
            std::fprintf(stderr, "no temporary folder: %s\n", std::strerror(errno));
            std::abort();
        }
        m_path = std::string(made) + "/";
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
