// The request channel's state comes from saves: the input is one saved
// state (its archive's options byte first), loaded into a request channel
// that saves it again; loading that copy gives the same request and flags.
#include <cstdint>
#include <memory>

#include "animation/player/scripted.h"
#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "core/fs/storage.h"
#include "fuzz_check.h"
#include "fuzz_target.h"

FUZZ_TARGET(request_state)(const uint8_t* data, size_t size)
{
    // A heap block of exactly the input's size, so a read past it is seen.
    std::unique_ptr<u8[]> bytes(new u8[size ? size : 1]);
    memcpy(bytes.get(), data, size);
    u_archive_ptr in = create_u_archive_stream(gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes.get(), s32(size))));
    if (!in)
        return 0;
    scripted channel;
    channel.load_active(*in, 30);

    gtl::intrusive_ptr<vfs::istorage> storage(new vfs::istorage);
    {
        u_archive_ptr out = create_u_archive_stream(storage, 0);
        channel.save_active(*out);
    }
    u_archive_ptr again =
        create_u_archive_stream(gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(storage->begin(), s32(storage->size()))));
    check(again != nullptr);
    scripted copy;
    copy.load_active(*again, 30);
    check(copy.tracked_request() == channel.tracked_request());
    check(copy.begin0() == channel.begin0() && copy.begin1() == channel.begin1() && copy.ended() == channel.ended());
    return 0;
}
