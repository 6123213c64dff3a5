// The sequence player's state comes from saves: the input is a whole
// archive (its options byte first) that a player of the demo body's
// sequences loads as its saved state, the description's part included. A
// load leaves at most 32 blends, each free or playing a sequence of the
// table with no more slots than the player has; the player then saves and
// loads its state again.
#include <cstdint>
#include <cstring>
#include <memory>

#include "animation/player/direct_player.h"
#include "animation/player/skeleton_sequence.h"
#include "animation/skeleton/cskeleton.h"
#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "core/fs/storage.h"
#include "demo_skeleton.h"
#include "fuzz_check.h"
#include "models/sequence_writer.h"
#include "fuzz_target.h"

namespace {

gtl::intrusive_ptr<uskeleton::model_value> demo_body()
{
    static const gtl::intrusive_ptr<uskeleton::model_value> model = [] {
        gtl::intrusive_ptr<uskeleton::model_value> made(new uskeleton::model_value);
        made->name = "demo_body";
        made->skeleton = demo_skeleton();
        return made;
    }();
    return model;
}

// The demo body's sequences, read once from the writer's file.
gtl::intrusive_ptr<skeleton_sequence_value> demo_sequences()
{
    static const vfx::bytes file = vfx::sequence_archive(vfx::demo_body_sequences());
    gtl::intrusive_ptr<skeleton_sequence_value> value(new skeleton_sequence_value);
    value->name = "demo_body";
    u_archive_ptr in = create_u_archive_stream(gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(file.data(), s32(file.size()))));
    check(value->load(in.get(), demo_body()));
    return value;
}

void check_blends(skeleton_sequence& player)
{
    for (u32 i = 0; i < skeleton_sequence::max_blends; ++i) {
        const uskeleton::sequence_blend& b = *player.blend_by_idx(i);
        check(b.state <= uskeleton::sequence_blend::state_fading_out);
        check(b.state == uskeleton::sequence_blend::state_free || b.seq_idx < player.sequences().size());
        check(b.motion_blends.size() == 2);
    }
}

} // namespace

FUZZ_TARGET(sequence_state)(const uint8_t* data, size_t size)
{
    // A heap block of exactly the input's size, so a read past it is seen.
    std::unique_ptr<u8[]> bytes(new u8[size ? size : 1]);
    memcpy(bytes.get(), data, size);
    cskeleton instance;
    instance.model = demo_body();
    instance.construct();
    instance.create_animated(nullptr);
    direct_player& motions = *static_cast<direct_player*>(instance.is_animated());
    skeleton_sequence player(instance, motions, demo_sequences());
    player.construct();
    u_archive_ptr in = create_u_archive_stream(gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes.get(), s32(size))));
    if (!in)
        return 0;
    player.load_active(*in, 30);
    check_blends(player);

    gtl::intrusive_ptr<vfs::istorage> storage(new vfs::istorage);
    {
        u_archive_ptr out = create_u_archive_stream(storage, 0);
        player.save_active(*out);
    }
    u_archive_ptr again =
        create_u_archive_stream(gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(storage->begin(), s32(storage->size()))));
    skeleton_sequence reloaded(instance, motions, demo_sequences());
    reloaded.construct();
    reloaded.load_active(*again, 30);
    check(!again->failed());
    check_blends(reloaded);
    for (u32 i = 0; i < skeleton_sequence::max_blends; ++i)
        check(reloaded.blend_by_idx(i)->state == player.blend_by_idx(i)->state);
    return 0;
}
