#pragma once
// Shared by the package tests: a temporary content root that "@bundle/"
// points to, a package writer over it, the log lines a test produces and
// deterministic test bytes. Tests run on one thread.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/fs/os_file.h"
#include "core/fs/package_registry.h"
#include "core/fs/reader.h"
#include "core/fs/vfs.h"
#include "core/log/log.h"
#include "formats/package_writer.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace package_test {

using support::log_capture;

using bytes = std::vector<u8>;

// Bytes that LZ4 packs about threefold, words drawn from a small vocabulary
// so that packets refer back into earlier ones; the seed varies the content.
inline bytes text_bytes(size_t size, u32 seed = 1)
{
    static const char* const words[] = {"vertex ", "normal ", "index ", "bone ", "weight ",
                                        "light ", "shadow ", "sector ", "portal ", "0123 "};
    bytes out;
    out.reserve(size);
    u32 state = seed;
    while (out.size() < size) {
        state = state * 214013u + 2531011u;
        const char* word = words[(state >> 16) % 10];
        for (const char* c = word; *c && out.size() < size; ++c)
            out.push_back(u8(*c));
        if ((state >> 8) % 7 == 0 && out.size() < size)
            out.push_back(u8(state >> 24));
    }
    return out;
}

inline bytes reader_bytes(const gtl::intrusive_ptr<vfs::ireader>& reader)
{
    if (!reader)
        return {};
    return bytes(reader->data(), reader->data() + reader->size());
}

inline bytes read_os_file(const std::string& path)
{
    bytes out;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        for (int c; (c = std::fgetc(file)) != EOF;)
            out.push_back(u8(c));
        std::fclose(file);
    }
    return out;
}

inline void write_os_file(const std::string& path, const bytes& data)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    if (!data.empty()) {
        ASSERT_EQ(std::fwrite(data.data(), 1, data.size(), file), data.size());
    }
    std::fclose(file);
}


// A temporary content root for "@bundle/", removed with everything in it.
// The global registry is destroyed at the end so the next test starts fresh.
class content_root : public ::testing::Test {
protected:
    content_root()
    {
        vfs::set_bundle_folder(m_path.c_str());
        if (vfs::registry_exists())
            vfs::registry_destroy();
    }
    ~content_root() override
    {
        if (vfs::registry_exists())
            vfs::registry_destroy();
        vfs::set_bundle_folder(m_saved_bundle.c_str());
    }

    const std::string& path() const { return m_path; }
    std::string at(const std::string& name) const { return m_path + name; }

    // A registry of its own over the content root.
    std::unique_ptr<vfs::package_registry> load()
    {
        auto registry = std::make_unique<vfs::package_registry>();
        registry->load_tree("@bundle/");
        return registry;
    }
    // The global registry made again from the content root.
    vfs::package_registry& reload()
    {
        if (vfs::registry_exists())
            vfs::registry_destroy();
        return vfs::registry();
    }

    support::temp_folder m_folder;
    std::string m_path = m_folder.path();
    vfx::package_writer writer{m_path};
    const std::string m_saved_bundle = vfs::bundle_folder();
};

} // namespace package_test
