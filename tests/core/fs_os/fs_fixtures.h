/*
 * Gives tests a private directory and a view of the log without cleanup code of their own:
 * constructors set up and destructors undo. The file helpers take full paths, which temp_folder
 * builds with operator/, and work on raw bytes. All log captures share one static list of lines.
 */
#pragma once
// Shared by the file-system tests: a temporary folder that is removed with
// everything in it, a capture of the log lines a test produces, and small
// file helpers. Tests run on one thread.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "core/log/log.h"
#include "core/types.h"

namespace fs_test {

using bytes = std::vector<u8>;

class temp_folder {
public:
    temp_folder()
    {
        // A writable array, because mkdtemp() replaces the X characters in place.
        char pattern[] = "/tmp/vediroz_fs_XXXXXX";
        const char* made = mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        m_path = std::string(made ? made : "/tmp") + "/";
    }
    ~temp_folder()
    {
        // FTW_DEPTH visits a folder after its contents, since remove() fails on a folder that is
        // not empty. FTW_PHYS keeps links from being followed, so only the link itself is removed.
        nftw(m_path.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
    }
    // A copy would remove the same folder a second time, possibly while the other object still
    // uses it.
    temp_folder(const temp_folder&) = delete;
    temp_folder& operator=(const temp_folder&) = delete;

    // The folder, ending in '/'.
    const std::string& path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + name; }

private:
    static int remove_entry(const char* path, const struct stat*, int, struct FTW*)
    {
        ::remove(path);
        // Zero lets the walk go on, even when an entry could not be removed.
        return 0;
    }

    std::string m_path;
};

// Collects every log line while it lives.
class log_capture {
public:
    log_capture()
    {
        // Cleared on construction because the list outlives each capture; lines of an earlier test
        // would otherwise match.
        lines().clear();
        log_add_callback(record);
    }
    ~log_capture() { log_rem_callback(record); }
    log_capture(const log_capture&) = delete;
    log_capture& operator=(const log_capture&) = delete;

    // Static because the log calls a plain function that carries no object. Two captures alive at
    // once would therefore share their lines.
    static std::vector<std::string>& lines()
    {
        static std::vector<std::string> seen;
        return seen;
    }
    // True when a line holds `text`.
    bool has(const char* text) const
    {
        for (const std::string& line : lines())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    bool has_error() const
    {
        // An error is a line whose first character is '!'.
        for (const std::string& line : lines())
            if (!line.empty() && line[0] == '!')
                return true;
        return false;
    }

private:
    static void record(const char* line) { lines().push_back(line); }
};

inline void write_file(const std::string& path, const bytes& content)
{
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    if (!content.empty())
        fwrite(content.data(), 1, content.size(), file);
    fclose(file);
}

// A file that can't be opened gives the same empty result as an empty one; use exists() to tell
// them apart.
inline bytes read_file(const std::string& path)
{
    bytes content;
    FILE* file = fopen(path.c_str(), "rb");
    if (!file)
        return content;
    // Kept as int so that a 0xFF byte is not mistaken for EOF.
    int c;
    while ((c = fgetc(file)) != EOF)
        content.push_back(u8(c));
    fclose(file);
    return content;
}

inline bool exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

inline bool is_folder(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

inline bytes text_bytes(const char* text)
{
    return bytes(text, text + strlen(text));
}

} // namespace fs_test
