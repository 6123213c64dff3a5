#pragma once
// Menu files made by the writers, read in place: their bytes are kept until
// the test clears them, as long as the pages that read them may look back.

#include <deque>
#include <vector>

#include "core/archive/archive_types.h"
#include "core/archive/u_archive.h"

namespace menu_test {

inline std::deque<std::vector<u8>>& kept_files()
{
    static std::deque<std::vector<u8>> files;
    return files;
}

inline u_archive_ptr read_file(std::vector<u8> bytes)
{
    const std::vector<u8>& kept = kept_files().emplace_back(std::move(bytes));
    gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(kept.data(), s32(kept.size())));
    return create_u_archive_stream(reader);
}

} // namespace menu_test
