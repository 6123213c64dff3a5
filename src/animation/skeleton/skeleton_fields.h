#pragma once
// Typed archive fields of skeleton references: motions, partitions,
// parameters, bones and locators, stored by name (core/archive/
// archive_fields.h describes the stored form) and turned back into the ids
// of the skeleton at hand.
//
// A model leads to its skeleton through its control(): the skeleton
// instance's model description names the skeleton definition; a model
// without control has no skeleton.
//
// Same threading as the archive: one thread at a time per archive. The
// skeleton definitions read here are immutable.

#include "core/archive/archive_fields.h"
#include "core/containers/u_vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/strings/u_string.h"
#include "core/types.h"

namespace uskeleton {
class model_value;
class skeleton;
class skeleton_value;
} // namespace uskeleton

namespace urender {
class model;
} // namespace urender

namespace archive_fields {

using model_value_ptr = gtl::intrusive_ptr<uskeleton::model_value>;
using skeleton_value_ptr = gtl::intrusive_ptr<uskeleton::skeleton_value>;
using model_ptr = gtl::intrusive_ptr<urender::model>;

// A render model as these fields see it: the skeleton instance it hands out
// through control(), null for no model or a model without one. Made from a
// counted pointer to the model where the caller knows the model's class, so
// that the skeletons need no more of the renderer than that one call.
struct model_control {
    model_control() = default;
    template <class Model>
        requires requires(Model& model) { model.control(); }
    model_control(const gtl::intrusive_ptr<Model>& model) : control(model ? model->control() : nullptr)
    {
    }

    const uskeleton::skeleton* control = nullptr;
};

} // namespace archive_fields

// ---- attach points by name -------------------------------------------------

// The CRC-32 of the name as u32 (0xFFFFFFFF for none), so that a stored
// point survives a changed skeleton.
void save_attp(archive_stream& ar, const char* key, const str_shared& name);
// A code the string container does not hold reads as the empty name.
str_shared load_attp(archive_stream& ar, const char* key);

// ---- reading (key and field name first) -------------------------------------

// The motion id of the stored name in the skeleton's motion set (tag
// "animation_str"); no_id without skeleton or for an empty name.
u16 r_anim(archive_stream& ar, u64 key, const char* name, const archive_fields::model_value_ptr& model);
u16 r_anim(archive_stream& ar, u64 key, const char* name, archive_fields::model_control model);
// The stored motion name itself; a non-empty one is handed to the skeleton
// manager's prefetch for the model's skeleton (or for the name alone when
// the model has no skeleton).
str_shared r_anim_str(archive_stream& ar, u64 key, const char* name, const archive_fields::model_value_ptr& model);
str_shared r_anim_str(archive_stream& ar, u64 key, const char* name, archive_fields::model_control model);
// The position of the first partition with the stored name ("part_id").
u16 r_part(archive_stream& ar, u64 key, const char* name, archive_fields::model_control model);
// The position of the stored name in the parameter list ("param_id").
u16 r_param(archive_stream& ar, u64 key, const char* name, const archive_fields::skeleton_value_ptr& skeleton);
// The bone id of the stored bone name ("bone_id").
u16 r_bone(archive_stream& ar, u64 key, const char* name, archive_fields::model_control model);
// The bone id of `bone` in the model's skeleton; no_id without one or for a
// name it lacks.
u16 bone_named(archive_fields::model_control model, const str_shared& bone);
// The motion id of `motion` in the model's skeleton (its motions, then its
// collections); no_id without one or for a name it lacks.
u16 motion_named(archive_fields::model_control model, const str_shared& motion);
// The attachment-point id of a bone, locator or auxiliary bone of the
// model's skeleton; no_id without one or for a name it lacks.
u16 attp_named(archive_fields::model_control model, const str_shared& name);
// The attachment-point id of the stored bone or locator name ("locator_id").
u16 r_locator(archive_stream& ar, u64 key, const char* name, archive_fields::model_control model);

// ---- writing (key, field name and type name first) ------------------------

void w_anim_str(archive_stream& ar, u64 key, const char* name, const char* type, archive_fields::model_control model,
                const str_shared& motion);
void w_anim_str(archive_stream& ar, u64 key, const char* name, const char* type,
                const archive_fields::model_value_ptr& model, const str_shared& motion);
void w_anim(archive_stream& ar, u64 key, const char* name, const char* type, const archive_fields::model_value_ptr& model,
            u16 motion);
void w_anim(archive_stream& ar, u64 key, const char* name, const char* type, archive_fields::model_control model,
            u16 motion);
void w_part(archive_stream& ar, u64 key, const char* name, const char* type, archive_fields::model_control model, u16 index);
void w_part_str(archive_stream& ar, u64 key, const char* name, const char* type, archive_fields::model_control model,
                const str_shared& part);
void w_param(archive_stream& ar, u64 key, const char* name, const char* type, const archive_fields::skeleton_value_ptr& skeleton,
             u16 index);
void w_bone(archive_stream& ar, u64 key, const char* name, const char* type, archive_fields::model_control model, u16 id);
void w_bone_str(archive_stream& ar, u64 key, const char* name, const char* type, archive_fields::model_control model,
                const str_shared& bone);
// Ids below the bone count name bones, the following ones locators in list
// order.
void w_locator(archive_stream& ar, u64 key, const char* name, const char* type, archive_fields::model_control model, u16 id);
void w_locator_str(archive_stream& ar, u64 key, const char* name, const char* type, archive_fields::model_control model,
                   const str_shared& locator);
// The string array ("str_array16"): the names belong to the model's
// skeleton, which does not change the stream.
void w_str_array(archive_stream& ar, u64 key, const char* name, const char* type,
                 const u_vector16<str_shared>& values, archive_fields::model_control model);
void w_str_array(archive_stream& ar, u64 key, const char* name, const char* type,
                 const u_vector16<u_string<32>>& values, archive_fields::model_control model);
