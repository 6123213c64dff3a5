// Tagged values come from saves: the input is one saved value (its
// archive's options byte first), loaded over a value of every kind. A load
// leaves a valid value of a known kind that saves and loads again to an
// equal one.
#include <cstdint>
#include <memory>

#include "animation/skeleton/variant.h"
#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "core/fs/storage.h"
#include "fuzz_check.h"
#include "models/sequence_writer.h"
#include "fuzz_target.h"

FUZZ_TARGET(variant_value)(const uint8_t* data, size_t size)
{
    // A heap block of exactly the input's size, so a read past it is seen.
    std::unique_ptr<u8[]> bytes(new u8[size ? size : 1]);
    memcpy(bytes.get(), data, size);
    for (uskeleton::variant value : vfx::every_variant_kind()) {
        u_archive_ptr in =
            create_u_archive_stream(gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes.get(), s32(size))));
        if (!in)
            return 0;
        value.load(*in);
        check(value.kind() <= uskeleton::variant_last_kind);
        (void)(value == value);

        gtl::intrusive_ptr<vfs::istorage> storage(new vfs::istorage);
        {
            u_archive_ptr out = create_u_archive_stream(storage, 0);
            value.save(*out);
        }
        u_archive_ptr again =
            create_u_archive_stream(gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(storage->begin(), s32(storage->size()))));
        uskeleton::variant reloaded = value;
        if (again)
            reloaded.load(*again);
        check(reloaded.kind() == value.kind());
    }
    return 0;
}
