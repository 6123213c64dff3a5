// Constrained-bone records as an animation graph's constrained-bone block
// stores them: the input is an archive (its options byte first) holding
// "bones_cnt_pre", a section "bone<i>" per record with its two parent
// lists, then "bones_cnt". Each record is bound to the demo skeleton, named
// and saved again. A bound list is never empty, sorted by falling weight,
// and its bone ids are bones of the skeleton or 0xFFFF. The bound records
// then run through both passes on an instance of the demo skeleton.
#include <cstdint>
#include <cstdio>
#include <memory>

#include "animation/procedural/constrained_bone.h"
#include "animation/skeleton/cskeleton.h"
#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "core/fs/storage.h"
#include "demo_skeleton.h"
#include "fuzz_check.h"
#include "fuzz_target.h"

namespace {

// Records past this many are not read: the block keeps a 16-bit count.
constexpr u32 most_records = 0xFFFF;

void check_bound(const procedural::constrained_bone::parent_bones& list, u32 bones)
{
    check(!list.bone_ids.empty());
    for (u32 i = 0; i < list.bone_ids.size(); ++i) {
        const u16 bone = list.bone_ids[i].bone;
        check(bone < bones || bone == 0xFFFF);
        check(i == 0 || !(list.bone_ids[i].weight > list.bone_ids[i - 1].weight));
    }
}

cskeleton& demo_instance()
{
    static cskeleton* instance = [] {
        gtl::intrusive_ptr<uskeleton::model_value> model(new uskeleton::model_value);
        model->skeleton = demo_skeleton();
        cskeleton* made = new cskeleton;
        made->model = model;
        made->construct();
        return made;
    }();
    return *instance;
}

void run_passes(const procedural::constrained_bones& list)
{
    cskeleton& instance = demo_instance();
    instance.calc_bones(&instance.bone_defs()[demo_skeleton()->root]);
    procedural::apply_posrot_constrains(instance, list);
    procedural::apply_lookat_constrains(instance, list);
}

} // namespace

FUZZ_TARGET(constrained_bones)(const uint8_t* data, size_t size)
{
    const uskeleton::skeleton_value& skeleton = *demo_skeleton();
    // A heap block of exactly the input's size, so a read past it is seen.
    std::unique_ptr<u8[]> bytes(new u8[size ? size : 1]);
    memcpy(bytes.get(), data, size);
    gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(bytes.get(), s32(size)));
    u_archive_ptr in = create_u_archive_stream(reader);
    if (!in)
        return 0;
    const u32 count = in->r_u32(0, "bones_cnt_pre");
    gtl::intrusive_ptr<vfs::istorage> storage(new vfs::istorage);
    u_archive_ptr out = create_u_archive_stream(storage, in->options());
    char name[32];
    char shown[procedural::display_name_size];
    procedural::constrained_bones list;
    for (u32 i = 0; i < count && i < most_records && !in->failed(); ++i) {
        std::snprintf(name, sizeof(name), "%s%u", "bone", i);
        const u_archive::ptr section = in->do_r_section(0, name);
        if (!section)
            break;
        procedural::constrained_bone record;
        record.load(*section);
        record.sync(skeleton);
        check(record.bone_id < skeleton.bones.size() || record.bone_id == 0xFFFF);
        check_bound(record.position, skeleton.bones.size());
        check_bound(record.orientation, skeleton.bones.size());
        record.name(shown);
        record.save(*out->do_w_section(0, name, "section"));
        (void)list.push_back(record);
    }
    run_passes(list);
    (void)in->r_u32(0, "bones_cnt");
    return 0;
}
