#pragma once
// Typed archive fields: references to engine resources, stored by name, and
// moments stored relative to the game time.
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
// The archive knows none of those services: each kind's read and write live
// beside the type they store (animation/skeleton/skeleton_fields.h for motions,
// bones, locators, partitions and parameters, uRender/models/model_fields.h
// for models, sound/sound_fields.h for sounds, core/math/coloranim.h for
// colour animations), built on r_reference below.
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
// Moments and deadlines in engine time (game milliseconds) are stored
// relative to the game time `now` of the save or load, so they survive a
// save and a later load; callers pass the engine's game time.
//
// Same threading as the archive: one thread at a time per archive.

#include "core/archive/archive_stream.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

namespace archive_fields {

inline constexpr u16 no_id = 0xFFFF;
// Stored moments and remaining times with a meaning of their own.
inline constexpr u32 never = 0xFFFFFFFFu;    // moment "never" / timer already expired
inline constexpr u32 moment_zero = 0xFFFFFFFEu;  // the moment 0 (unset)

// The stored name of a reference: the kind's own tag `kind` (with
// debug_info), then the string field.
str_shared r_reference(archive_stream& ar, u64 key, const char* name, const char* kind);

} // namespace archive_fields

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
