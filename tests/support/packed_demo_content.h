#pragma once
// The demo content's tree written under a test's root and packed there, as
// the program is started on it.

#include <string>

#include "content_writers.h"
#include "package_writer.h"

namespace support {

inline bool write_packed_demo_content(const std::string& root)
{
    const std::string tree = root + "tree";
    vfx::package_writer writer(root);
    return vfx::write_demo_content(tree) && writer.write_folder(tree);
}

} // namespace support
