// Arbitrary bytes as a downloadable-content descriptor: the catalogue must
// take or refuse it without reading outside the bytes.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/archive/u_archive.h"
#include "vEdiroz/services/dlc.h"
#include "fuzz_target.h"

FUZZ_TARGET(dlc_key)(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(bytes.data(), s32(bytes.size())));
    dlc_server server;
    dlc_server::handle out;
    {
        u_archive_ptr archive = create_u_archive_stream(reader);
        server.load_handle("fuzz", archive.get(), out);
    }
    u_vector<dlc_server::lvl> levels;
    server.levels(levels);
    server.ach_find("fuzz");
    return 0;
}
