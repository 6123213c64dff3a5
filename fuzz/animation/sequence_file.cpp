// Sequence files come from the configuration: the input is a model's
// sequence archive (its options byte first), loaded against a model on the
// demo skeleton. Every sequence the description keeps indexes only
// parameters the skeleton has, within at most four parameters of two keys
// or more and a grid of the keys' product; each name finds its sequence;
// graph edges index the table; and the description writes back a file that
// loads again to as many sequences.
#include <cstdint>
#include <memory>

#include "animation/manager/skeleton_manager.h"
#include "animation/player/skeleton_sequence_value.h"
#include "animation/skeleton/model_value.h"
#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "core/fs/storage.h"
#include "demo_skeleton.h"
#include "fuzz_check.h"
#include "fuzz_target.h"

namespace {

void check_sequences(const skeleton_sequence_value& value, const uskeleton::skeleton_value& skeleton)
{
    for (const uskeleton::anim_sequence& seq : value.sequences) {
        check(seq.params.size() <= uskeleton::anim_sequence::max_params);
        u32 grid = 1;
        for (const uskeleton::anim_sequence::param& p : seq.params) {
            check(p.index < skeleton.params.size() && p.keys.size() >= 2);
            grid *= p.keys.size();
        }
        check(seq.motions.size() == grid);
        check(value.find_seq(seq.name) < value.sequences.size());
    }
    for (const uskeleton::anim_graph_rec& e : value.graph)
        check(e.src < value.sequences.size() && e.dst < value.sequences.size());
    check(value.max_param_cnt <= uskeleton::anim_sequence::max_params);
}

} // namespace

FUZZ_TARGET(sequence_file)(const uint8_t* data, size_t size)
{
    static const gtl::intrusive_ptr<uskeleton::model_value> model = [] {
        gtl::intrusive_ptr<uskeleton::model_value> m(new uskeleton::model_value);
        m->name = "demo_body";
        m->skeleton = demo_skeleton();
        return m;
    }();
    // A heap block of exactly the input's size, so a read past it is seen.
    std::unique_ptr<u8[]> bytes(new u8[size ? size : 1]);
    memcpy(bytes.get(), data, size);
    u_archive_ptr in = create_u_archive_stream(gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes.get(), s32(size))));
    gtl::intrusive_ptr<skeleton_sequence_value> value(new skeleton_sequence_value);
    value->name = "fuzz";
    (void)value->load(in.get(), model);
    check_sequences(*value, *model->skeleton);

    gtl::intrusive_ptr<vfs::istorage> storage(new vfs::istorage);
    {
        u_archive_ptr out = create_u_archive_stream(storage, 0);
        value->save(*out, model);
    }
    u_archive_ptr again =
        create_u_archive_stream(gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(storage->begin(), s32(storage->size()))));
    gtl::intrusive_ptr<skeleton_sequence_value> reloaded(new skeleton_sequence_value);
    (void)reloaded->load(again.get(), model);
    check_sequences(*reloaded, *model->skeleton);
    check(reloaded->sequences.size() == value->sequences.size());
    // The prefetch requests the loads made are dropped with each input.
    g_skeleton->mpf_begin();
    return 0;
}
