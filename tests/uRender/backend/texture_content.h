#pragma once
// Packed content for the texture tests: files written into one package of a
// temporary content root, which becomes the package registry while the
// object lives. Tests run on one thread.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/fs/os_file.h"
#include "core/fs/package_registry.h"
#include "content_writers.h"
#include "package_writer.h"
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
        m_package.name = "content0";
        vfx::package_writer writer(m_root.path());
        ASSERT_TRUE(writer.write_base({m_package})) << writer.error();
        vfs::set_bundle_folder(m_root.path().c_str());
        vfs::registry_destroy();
        vfs::registry();
    }

private:
    std::string m_saved_bundle;
    support::temp_folder m_root;
    vfx::content_package m_package;
};

} // namespace texture_test
