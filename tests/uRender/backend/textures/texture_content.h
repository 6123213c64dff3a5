#pragma once
// Packed content for the texture tests: files written into one package of a
// temporary content root, which becomes the package registry while the
// object lives. Tests run on one thread.
//
// Making the content (slot files, crunch files, skies, light maps) costs
// far more than a case that reads it: mount_once makes a package once per
// key for the whole test binary, and every case of that key finds it linked
// into its own fresh content root, beside the plain files the case writes.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/fs/os_file.h"
#include "core/fs/package_registry.h"
#include "formats/content_writers.h"
#include "formats/package_writer.h"
#include "support/temp_folder.h"

namespace texture_test {

using bytes = std::vector<u8>;

class texture_content {
public:
    texture_content() : m_saved_bundle(vfs::bundle_folder()) {}
    ~texture_content()
    {
        vfs::registry_destroy();
        vfs::set_bundle_folder(m_saved_bundle.c_str());
    }
    texture_content(const texture_content&) = delete;
    texture_content& operator=(const texture_content&) = delete;

    // A file under its content path ("content\\textures\\a.bin"); `pack`
    // stores it as LZ4 packets.
    void add(const std::string& path, const bytes& data, bool pack = false)
    {
        m_package.files.push_back({path, data, pack});
    }

    // A plain file in the content root, outside the package (the shader
    // caches are read so).
    void add_os_file(const std::string& name, const bytes& data)
    {
        ASSERT_TRUE(vfx::write_file(m_root.path() + "/" + name, data));
    }

    // Writes the package and makes it the registry.
    void mount()
    {
        write_package(m_root.path());
        make_registry();
    }

    // Makes the registry of the package written for `key`: the first call
    // of a key runs `fill` (which add()s the files) and writes the package,
    // which lives until the binary ends; every call links it into this
    // object's root.
    template <class Fill>
    void mount_once(const std::string& key, Fill fill)
    {
        static std::map<std::string, std::unique_ptr<support::temp_folder>> packages;
        std::unique_ptr<support::temp_folder>& written = packages[key];
        if (!written) {
            fill();
            written = std::make_unique<support::temp_folder>();
            write_package(written->path());
            m_package.files.clear();
        }
        namespace fs = std::filesystem;
        for (const fs::directory_entry& entry : fs::directory_iterator(written->path())) {
            const fs::path to = fs::path(m_root.path()) / entry.path().filename();
            std::error_code failed;
            fs::create_hard_link(entry.path(), to, failed);
            if (failed)
                fs::copy_file(entry.path(), to, fs::copy_options::overwrite_existing);
        }
        make_registry();
    }

private:
    void write_package(const std::string& folder)
    {
        m_package.name = "content0";
        vfx::package_writer writer(folder);
        ASSERT_TRUE(writer.write_base({m_package})) << writer.error();
    }
    void make_registry()
    {
        vfs::set_bundle_folder(m_root.path().c_str());
        vfs::registry_destroy();
        vfs::registry();
    }

    std::string m_saved_bundle;
    support::temp_folder m_root;
    vfx::content_package m_package;
};

} // namespace texture_test
