/*
 * Translates between the ids of a loaded skeleton and the names stored in an archive. Reading
 * takes the name from the stream first and only then looks it up in the skeleton reached through
 * the model, so the field is consumed even when there is no skeleton. Writing goes the other way
 * and still writes the field, with an empty name, when the id cannot be resolved. The anonymous
 * helpers hold the null and range checks that most of the public functions rely on. Attachment
 * points can also be stored as a checksum of their name, through a separate pair of functions.
 */
#include "animation/skeleton/skeleton_fields.h"

#include "animation/manager/skeleton_manager.h"
#include "animation/skeleton/model_value.h"
#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_value.h"

using namespace archive_fields;

namespace {

// Stands for "no name" in the stored form; saving and loading must both use it.
constexpr u32 no_attp_code = 0xFFFFFFFF;

// The model description behind a render model: its skeleton control's;
// null for a model without control.
const uskeleton::model_value* description_of(model_control model)
{
    // The pointer is borrowed, not counted: it stays valid only while the control keeps its
    // reference to the description.
    return model.control ? model.control->model.get() : nullptr;
}

// A null description passes through as a null skeleton, so callers can chain from an empty model
// pointer and test once at the end.
const uskeleton::skeleton_value* skeleton_of(const uskeleton::model_value* description)
{
    return description ? description->skeleton.get() : nullptr;
}

const uskeleton::skeleton_value* skeleton_of(model_control model)
{
    return skeleton_of(description_of(model));
}

bool empty(const str_shared& text) { return text.size() == 0; }

// The position of the first element named `name` in a list of named
// records; no_id when none is (an empty name names nothing).
template <class List>
u16 position_of(const List& list, const str_shared& name)
{
    // Without this test an empty stored name would match the first record that has no name itself.
    if (empty(name))
        return no_id;
    for (u32 i = 0; i < list.size(); ++i)
        if (list[i].name == name)
            return u16(i);
    return no_id;
}

// The name of element `index` of a list of named records; null beyond it.
template <class List>
str_shared name_at(const List& list, u32 index)
{
    // The index is a u32, so callers can pass a computed difference as well as a plain u16 id. The
    // range test makes any id past the list an empty name instead of an access beyond it.
    return index < list.size() ? list[index].name : str_shared();
}

// Shared by the archive readers and motion_named, so a stored name and a name given in code
// resolve to the same id.
u16 motion_id(const uskeleton::skeleton_value* skeleton, const str_shared& motion)
{
    return skeleton ? skeleton->find_motion(motion) : no_id;
}

str_shared prefetched_motion(archive_stream& ar, u64 key, const char* name,
                             const uskeleton::skeleton_value* skeleton)
{
    str_shared motion = r_reference(ar, key, name, "animation_str");
    // An empty name requests nothing. For any other name g_skeleton is dereferenced, so the
    // skeleton manager must exist before such a field is read. The name is returned whether or not
    // the skeleton has that motion.
    if (!empty(motion))
        g_skeleton->mpf_request(skeleton ? skeleton->name : str_shared(), motion);
    return motion;
}

} // namespace

// Stores only the checksum, so the text can be recovered later only if the string container holds
// the name at load time. The archive key is 0 and the field goes by its text key, which load_attp
// must repeat exactly.
void save_attp(archive_stream& ar, const char* key, const str_shared& name)
{
    ar.w_u32(0, key, "u32", name.size() == 0 ? no_attp_code : name.crc());
}

str_shared load_attp(archive_stream& ar, const char* key)
{
    const u32 code = ar.r_u32(0, key);
    // The reserved code is answered here, without asking the string container.
    return code == no_attp_code ? str_shared() : str_shared::from_crc(code, 0);
}

// ---- reading ------------------------------------------------------------------

u16 r_anim(archive_stream& ar, u64 key, const char* name, const model_value_ptr& model)
{
    // The name is read as an argument of the call, so the field leaves the stream even when the
    // model is null and the result is no_id.
    return motion_id(skeleton_of(model.get()), r_reference(ar, key, name, "animation_str"));
}

u16 r_anim(archive_stream& ar, u64 key, const char* name, model_control model)
{
    return motion_id(skeleton_of(model), r_reference(ar, key, name, "animation_str"));
}

str_shared r_anim_str(archive_stream& ar, u64 key, const char* name, const model_value_ptr& model)
{
    return prefetched_motion(ar, key, name, skeleton_of(model.get()));
}

str_shared r_anim_str(archive_stream& ar, u64 key, const char* name, model_control model)
{
    return prefetched_motion(ar, key, name, skeleton_of(model));
}

u16 r_part(archive_stream& ar, u64 key, const char* name, model_control model)
{
    const str_shared part = r_reference(ar, key, name, "part_id");
    const uskeleton::skeleton_value* skeleton = skeleton_of(model);
    // The name was read above, before this test, so a missing skeleton does not shift the fields
    // that follow.
    return skeleton ? skeleton->partition_id(part) : no_id;
}

u16 r_param(archive_stream& ar, u64 key, const char* name, const skeleton_value_ptr& skeleton)
{
    const str_shared param = r_reference(ar, key, name, "param_id");
    return skeleton ? position_of(skeleton->params, param) : no_id;
}

u16 bone_named(model_control model, const str_shared& bone)
{
    const uskeleton::skeleton_value* skeleton = skeleton_of(model);
    const uskeleton::nb_pair* entry = skeleton ? uskeleton::find_nb(skeleton->bone_index, bone) : nullptr;
    // An index entry's id can carry nb_flag on top of the bone number. It is masked off because
    // callers use the result as a plain bone id, for example as a position in the bone list when
    // w_bone writes it.
    return entry ? u16(entry->id & ~uskeleton::nb_flag) : no_id;
}

u16 motion_named(model_control model, const str_shared& motion)
{
    return motion_id(skeleton_of(model), motion);
}

u16 r_bone(archive_stream& ar, u64 key, const char* name, model_control model)
{
    return bone_named(model, r_reference(ar, key, name, "bone_id"));
}

// Unlike bone_named, the result lies in the shared attachment id space, so it can be a locator's
// id and must not be used as a bone index without comparing it to the bone count.
u16 attp_named(model_control model, const str_shared& name)
{
    const uskeleton::skeleton_value* skeleton = skeleton_of(model);
    return skeleton ? skeleton->attp_id(name) : no_id;
}

u16 r_locator(archive_stream& ar, u64 key, const char* name, model_control model)
{
    return attp_named(model, r_reference(ar, key, name, "locator_id"));
}

// ---- writing --------------------------------------------------------------------

// The _str forms write the name they are given: it is meaningful whatever
// the model's skeleton says.

void w_anim_str(archive_stream& ar, u64 key, const char* name, const char* type, model_control,
                const str_shared& motion)
{
    ar.w_str(key, name, type, motion);
}

void w_anim_str(archive_stream& ar, u64 key, const char* name, const char* type, const model_value_ptr&,
                const str_shared& motion)
{
    ar.w_str(key, name, type, motion);
}

namespace {

void w_motion_of(archive_stream& ar, u64 key, const char* name, const char* type,
                 const uskeleton::skeleton_value* skeleton, u16 motion)
{
    // The tests run left to right, each guarding the next: the motion set is touched only when
    // skeleton and set exist. With 10 motions, id 9 writes its name, while id 10 and above write
    // an empty one.
    const bool named = skeleton && skeleton->motions && motion < skeleton->motions->motions.size();
    ar.w_str(key, name, type, named ? skeleton->motions->motions[motion].second : str_shared());
}

} // namespace

void w_anim(archive_stream& ar, u64 key, const char* name, const char* type, const model_value_ptr& model,
            u16 motion)
{
    w_motion_of(ar, key, name, type, skeleton_of(model.get()), motion);
}

void w_anim(archive_stream& ar, u64 key, const char* name, const char* type, model_control model, u16 motion)
{
    w_motion_of(ar, key, name, type, skeleton_of(model), motion);
}

void w_part(archive_stream& ar, u64 key, const char* name, const char* type, model_control model, u16 index)
{
    const uskeleton::skeleton_value* skeleton = skeleton_of(model);
    // The name is looked up at the moment of writing, so the archive holds no partition index; on
    // reading, r_part finds the position again in whatever skeleton the model then has.
    ar.w_str(key, name, type, skeleton ? name_at(skeleton->partitions, index) : str_shared());
}

void w_part_str(archive_stream& ar, u64 key, const char* name, const char* type, model_control,
                const str_shared& part)
{
    ar.w_str(key, name, type, part);
}

void w_param(archive_stream& ar, u64 key, const char* name, const char* type, const skeleton_value_ptr& skeleton,
             u16 index)
{
    // Takes the skeleton definition directly rather than a model, as r_param does, so both must be
    // given the same kind of pointer.
    ar.w_str(key, name, type, skeleton ? name_at(skeleton->params, index) : str_shared());
}

void w_bone(archive_stream& ar, u64 key, const char* name, const char* type, model_control model, u16 id)
{
    const uskeleton::skeleton_value* skeleton = skeleton_of(model);
    // The id must be a plain bone number without nb_flag, as bone_named returns it, since it
    // serves directly as a position in the bone list.
    ar.w_str(key, name, type, skeleton ? name_at(skeleton->bones, id) : str_shared());
}

void w_bone_str(archive_stream& ar, u64 key, const char* name, const char* type, model_control,
                const str_shared& bone)
{
    ar.w_str(key, name, type, bone);
}

void w_locator(archive_stream& ar, u64 key, const char* name, const char* type, model_control model, u16 id)
{
    const uskeleton::skeleton_value* skeleton = skeleton_of(model);
    str_shared locator;
    if (skeleton) {
        const u32 bones = skeleton->bones.size();
        // The subtraction runs only when the id is at least the bone count, so it cannot wrap.
        // With 40 bones and 5 locators, id 39 is the last bone, id 40 becomes locator 0, id 44
        // locator 4, and id 45 gives an empty name.
        locator = id < bones ? name_at(skeleton->bones, id) : name_at(skeleton->locators, id - bones);
    }
    ar.w_str(key, name, type, locator);
}

void w_locator_str(archive_stream& ar, u64 key, const char* name, const char* type, model_control,
                   const str_shared& locator)
{
    ar.w_str(key, name, type, locator);
}

void w_str_array(archive_stream& ar, u64 key, const char* name, const char* type,
                 const u_vector16<str_shared>& values, model_control)
{
    // The array goes to the archive as it is: no name is looked up in the skeleton, so one it
    // lacks is written like the others.
    ar.do_w_str_array(key, name, type, values);
}

void w_str_array(archive_stream& ar, u64 key, const char* name, const char* type,
                 const u_vector16<u_string<32>>& values, model_control)
{
    ar.do_w_str_array(key, name, type, values);
}
