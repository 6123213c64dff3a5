#pragma once
// Content files packed into a temporary folder that "@bundle/" points to
// while the object lives: the package registry is made again from them on
// first use, and dropped again, with the previous bundle folder restored,
// when the object goes. Tests run on one thread.

#include <string>
#include <vector>

#include "core/fs/package_registry.h"
#include "core/fs/vfs.h"
#include "formats/package_writer.h"
#include "support/temp_folder.h"

namespace physics_test {

class packed_files {
public:
    explicit packed_files(const std::vector<vfx::content_file>& files) : m_saved(vfs::bundle_folder())
    {
        vfx::package_writer writer(m_folder.path());
        m_written = writer.write_base({{"content0", {}, files}});
        m_error = writer.error();
        vfs::set_bundle_folder(m_folder.path().c_str());
        if (vfs::registry_exists())
            vfs::registry_destroy();
    }
    ~packed_files()
    {
        vfs::registry_destroy();
        vfs::set_bundle_folder(m_saved.c_str());
    }
    packed_files(const packed_files&) = delete;
    packed_files& operator=(const packed_files&) = delete;

    bool written() const { return m_written; }
    const std::string& error() const { return m_error; }

private:
    support::temp_folder m_folder;
    std::string m_saved;
    bool m_written = false;
    std::string m_error;
};

} // namespace physics_test
