// Skeleton files come from the content packages: the input is a whole
// skeleton archive (its options byte first, so plain and tagged layouts
// are both reached). A definition that loads must hold only ids that name
// its own bones and attachment points, and its lookups must answer within
// them. Its driven and dynamic bones then run on an instance (without
// motions, so no twister loads): records naming bones, points or twisters
// the skeleton lacks are passed over.
#include <cstdint>
#include <memory>

#include "animation/procedural/procedural_bones.h"
#include "animation/skeleton/cskeleton.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/fs/reader.h"
#include "fuzz_check.h"
#include "fuzz_target.h"

namespace {

bool bone_or_none(const uskeleton::skeleton_value& s, u16 id) { return id == uskeleton::no_id || id < s.bones.size(); }

u32 attachment_points(const uskeleton::skeleton_value& s)
{
    return s.bones.size() + s.locators.size() + s.aux_bones.size();
}

void check_loaded(uskeleton::skeleton_value& s)
{
    check(s.bones.size() <= uskeleton::skeleton_value::max_bones);
    check(bone_or_none(s, s.root));
    for (const uskeleton::bone_def& bone : s.bones) {
        check(bone_or_none(s, bone.parent_id));
        for (u8 child : bone.children)
            check(child < s.bones.size());
        check(s.attp_id(bone.name) < s.bones.size());
    }
    for (const uskeleton::locator_def& locator : s.locators)
        check(locator.parent_id == uskeleton::no_id || locator.parent_id < attachment_points(s));
    for (const uskeleton::aux_bone_def& aux : s.aux_bones)
        check(aux.parent_id == uskeleton::no_id || aux.parent_id < attachment_points(s));
    for (const uskeleton::part_def& part : s.partitions)
        check(part.infl.size() == s.bones.size());
    for (const uskeleton::ik_chain& chain : s.ik_chains)
        check(chain.b0 < s.bones.size() && chain.b1 < s.bones.size() && chain.b2 < s.bones.size());
    for (u16 fixed : s.fixed_bones)
        check(fixed < s.bones.size());
    for (const procedural::driven_bone& driven : s.driven_bones)
        check(bone_or_none(s, driven.bone_id));
    for (const uskeleton::collection& c : s.collections) {
        u32 mask = 0;
        for (int i = 0; i < 3; ++i) {
            const uskeleton::motion_id id = s.motion_id_ex(c.name, &mask);
            check(id == uskeleton::no_id || (s.motions && id < s.motions->motions.size()));
        }
    }
    char name[procedural::display_name_size];
    for (const procedural::driven_bone& driven : s.driven_bones)
        driven.name(name);
}

// The passes over an instance of the definition, twice (the dynamic
// states are made, then stepped).
void run_procedural_bones(const gtl::intrusive_ptr<uskeleton::skeleton_value>& s)
{
    if (s->bones.size() > 128 || s->root == uskeleton::no_id)
        return;
    s->motions.reset();
    gtl::intrusive_ptr<uskeleton::model_value> model(new uskeleton::model_value);
    model->skeleton = s;
    cskeleton instance;
    instance.model = model;
    instance.construct();
    for (int pass = 0; pass < 2; ++pass) {
        instance.calc_bones(&instance.bone_defs()[s->root]);
        procedural::apply_driven_bones(instance);
        procedural::apply_dynamic_bones(instance);
    }
    check(instance.dynamic_bone_states.size() == s->dynamic_bones.size());
}

} // namespace

FUZZ_TARGET(skeleton_file)(const uint8_t* data, size_t size)
{
    // A heap block of exactly the input's size, so a read past it is seen.
    std::unique_ptr<u8[]> bytes(new u8[size ? size : 1]);
    memcpy(bytes.get(), data, size);
    gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(bytes.get(), s32(size)));
    archive_ptr in = create_archive_stream(reader);
    gtl::intrusive_ptr<uskeleton::skeleton_value> skeleton(new uskeleton::skeleton_value);
    skeleton->name = "fuzz_body";
    if (in && skeleton->load(*in)) {
        check_loaded(*skeleton);
        run_procedural_bones(skeleton);
    }
    return 0;
}
