#pragma once
// Typed archive fields: references to engine resources, stored by name.
//
// Many saved members refer to engine resources: a model, a bone or locator
// of a skeleton, a motion, a partition or parameter of a skeleton, a sound,
// a colour animation. In memory they are handles or 16-bit ids that mean
// something only to the running process (ids follow the order in which a
// skeleton lists its bones or motions); in the archive they are always
// names, so data stays valid when skeletons and content change. Each kind
// has one read, which turns the stored name back into the id or handle
// through the owning service, and one write, which turns the id or handle
// into its name.
//
// Every reference is one string field (archive_stream::r_str / w_str): with
// debug_info its own tag ("bone_id", "animation_str", "ref_model", ...)
// comes before the string's, and with the key attribute key_crc the CRC-32
// of the name is stored instead of the name (such a name reads back only
// when the text is interned somewhere in the process, usually because the
// skeleton or content that owns it is loaded). Ids are u16, 0xFFFF (no_id)
// meaning none. What cannot be resolved reads as none (0xFFFF, null, an
// empty sound) and the loader goes on; what cannot be named (no skeleton, an
// id beyond its list, no model) writes the empty string (CRC 0).
//
// A model leads to its skeleton through its control(): the skeleton
// instance's model description names the skeleton definition; a model
// without control has no skeleton.
//
// Moments and deadlines in engine time (game milliseconds) are stored
// relative to the game time `now` of the save or load, so they survive a
// save and a later load; callers pass the engine's game time.
//
// Same threading as the archive: one thread at a time per archive. The
// skeleton definitions read here are immutable; the renderer's model_create
// and the sound manager's create are called on the loading thread.

#include "core/archive/archive_stream.h"
#include "core/containers/u_vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/strings/u_string.h"
#include "core/types.h"
#include "sound/sound.h"

class coloranim;

namespace uskeleton {
class model_value;
class skeleton_value;
} // namespace uskeleton

namespace urender {
class model;
} // namespace urender

namespace archive_fields {

inline constexpr u16 no_id = 0xFFFF;
// Stored moments and remaining times with a meaning of their own.
inline constexpr u32 never = 0xFFFFFFFFu;    // moment "never" / timer already expired
inline constexpr u32 moment_zero = 0xFFFFFFFEu;  // the moment 0 (unset)

using model_value_ptr = gtl::intrusive_ptr<uskeleton::model_value>;
using skeleton_value_ptr = gtl::intrusive_ptr<uskeleton::skeleton_value>;
using model_ptr = gtl::intrusive_ptr<urender::model>;

} // namespace archive_fields

// ---- reading (key and field name first) -------------------------------------

// The motion id of the stored name in the skeleton's motion set (tag
// "animation_str"); no_id without skeleton or for an empty name.
u16 r_anim(archive_stream& ar, u64 key, const char* name, const archive_fields::model_value_ptr& model);
u16 r_anim(archive_stream& ar, u64 key, const char* name, const archive_fields::model_ptr& model);
// The stored motion name itself; a non-empty one is handed to the skeleton
// manager's prefetch for the model's skeleton (or for the name alone when
// the model has no skeleton).
str_shared r_anim_str(archive_stream& ar, u64 key, const char* name, const archive_fields::model_value_ptr& model);
str_shared r_anim_str(archive_stream& ar, u64 key, const char* name, const archive_fields::model_ptr& model);
// The position of the first partition with the stored name ("part_id").
u16 r_part(archive_stream& ar, u64 key, const char* name, const archive_fields::model_ptr& model);
// The position of the stored name in the parameter list ("param_id").
u16 r_param(archive_stream& ar, u64 key, const char* name, const archive_fields::skeleton_value_ptr& skeleton);
// The bone id of the stored bone name ("bone_id").
u16 r_bone(archive_stream& ar, u64 key, const char* name, const archive_fields::model_ptr& model);
// The attachment-point id of the stored bone or locator name ("locator_id").
u16 r_locator(archive_stream& ar, u64 key, const char* name, const archive_fields::model_ptr& model);
// The renderer's model of the stored name ("ref_model"); null for an empty
// name (the renderer is not asked) or when the renderer cannot make it.
archive_fields::model_ptr r_model_(archive_stream& ar, u64 key, const char* name);
// A sound bound to the definition of the stored name ("sound"); an empty
// handle for an empty name or when there is no sound manager.
usound::sound r_sound(archive_stream& ar, u64 key, const char* name);

// ---- writing (key, field name and type name first) ------------------------

void w_anim_str(archive_stream& ar, u64 key, const char* name, const char* type, const archive_fields::model_ptr& model,
                const str_shared& motion);
void w_anim_str(archive_stream& ar, u64 key, const char* name, const char* type,
                const archive_fields::model_value_ptr& model, const str_shared& motion);
void w_anim(archive_stream& ar, u64 key, const char* name, const char* type, const archive_fields::model_value_ptr& model,
            u16 motion);
void w_part(archive_stream& ar, u64 key, const char* name, const char* type, const archive_fields::model_ptr& model, u16 index);
void w_part_str(archive_stream& ar, u64 key, const char* name, const char* type, const archive_fields::model_ptr& model,
                const str_shared& part);
void w_param(archive_stream& ar, u64 key, const char* name, const char* type, const archive_fields::skeleton_value_ptr& skeleton,
             u16 index);
void w_bone(archive_stream& ar, u64 key, const char* name, const char* type, const archive_fields::model_ptr& model, u16 id);
void w_bone_str(archive_stream& ar, u64 key, const char* name, const char* type, const archive_fields::model_ptr& model,
                const str_shared& bone);
// Ids below the bone count name bones, the following ones locators in list
// order.
void w_locator(archive_stream& ar, u64 key, const char* name, const char* type, const archive_fields::model_ptr& model, u16 id);
void w_locator_str(archive_stream& ar, u64 key, const char* name, const char* type, const archive_fields::model_ptr& model,
                   const str_shared& locator);
void w_model_(archive_stream& ar, u64 key, const char* name, const char* type, const archive_fields::model_ptr& model);
void w_color_anim(archive_stream& ar, u64 key, const char* name, const char* type, const coloranim* animation);
// The string array ("str_array16"): the names belong to the model's
// skeleton, which does not change the stream.
void w_str_array(archive_stream& ar, u64 key, const char* name, const char* type,
                 const u_vector16<str_shared>& values, const archive_fields::model_ptr& model);
void w_str_array(archive_stream& ar, u64 key, const char* name, const char* type,
                 const u_vector16<u_string<32>>& values, const archive_fields::model_ptr& model);

// ---- moments and deadlines (tag type "u32") ---------------------------------

// A moment is stored as its age at `now`: never stays never, the moment 0
// (unset) is stored as moment_zero. A moment 1 or 2 ms in the future would
// collide with those two and is stored 3 ms in the future.
u32 encode_time(u32 moment, u32 now);
u32 decode_time(u32 stored, u32 now);
// A deadline is stored as the time left at `now`: 0 (unset) stays 0, an
// expired deadline is stored as never. Loading gives now + the time left,
// or never when that does not fit 32 bits; 0 and never leave the timer as
// it is (a fresh object keeps its unset timer).
u32 encode_timer(u32 deadline, u32 now);
void decode_timer(u32 stored, u32 now, u32& timer);

void save_time(archive_stream& ar, const char* name, const u32& moment, u32 now);
void save_timer(archive_stream& ar, const char* name, u32 deadline, u32 now);
u32 load_time(archive_stream& ar, const char* name, u32 now);
void load_timer(archive_stream& ar, const char* name, u32 now, u32& timer);
