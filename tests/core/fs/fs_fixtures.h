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
#include "support/log_capture.h"
#include "support/temp_folder.h"
#include "core/types.h"

namespace fs_test {

using support::log_capture;
using support::temp_folder;

using bytes = std::vector<u8>;



inline void write_file(const std::string& path, const bytes& content)
{
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    if (!content.empty())
        fwrite(content.data(), 1, content.size(), file);
    fclose(file);
}

inline bytes read_file(const std::string& path)
{
    bytes content;
    FILE* file = fopen(path.c_str(), "rb");
    if (!file)
        return content;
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
