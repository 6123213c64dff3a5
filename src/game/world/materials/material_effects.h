#pragma once
// Playing the library's impact descriptions: a sound at a point, one of
// an effect's particle systems, a wall mark, and the physics contact
// handling that plays a pair of materials' collision.
//
// The contact handler is what the level installs as the physics world's
// static contact callback: within ph_ce_sound_distance of the camera it
// plays the pair's sound, fading with the squared distance over that
// distance and growing with the speed above ph_ce_sound_minvelocity over
// ph_ce_sound_maxvelocity, and one of its particle systems laid along the
// contact's normal. A contact of a speed, point or normal that is not
// finite plays nothing.
//
// Threads: any thread (the physics world calls the contact handler on the
// thread that drains its queues, bullets hit on the task pool); the
// services called are safe so. mtl_rnd steps by an atomic compare-and-swap
// (urandom::simple), so concurrent hits take one sequence between them. The
// console variables are plain floats like the console's others: the
// console writes them (main thread), physx_contact reads them.

#include "core/math/matrix.h"
#include "core/math/urandom.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "game/world/materials/game_material_desc.h"

class uobject;

namespace game_material {

// The choices of particle systems and mark frames. Each new bullet server
// sets it back to 1, so that every level plays its impacts afresh.
extern constinit urandom::simple mtl_rnd;

// Below this volume (and mark size) nothing is played.
inline constexpr float least_volume = 0.001f;

// The description names a sound (an empty one plays nothing).
inline bool sound_set(const usound::sound& sound) { return sound.id != 0 || sound.definition.get(); }
// Plays the sound at the point; nothing for an empty sound or a volume
// below least_volume.
void mtl_play_sound(const usound::sound& sound, const _vector& point, float volume);
// As above; the playing sound carries the game's record `heard`
// (create_game_data, objects/base/object_sounds.h), by which the level's
// hearers notice it. A null record plays the sound unheard.
void mtl_play_sound(const usound::sound& sound, const _vector& point, float volume, const usound::user_data_ref& heard);
// Plays one of the effect's particle systems, chosen at random, through the
// level at `where` with `velocity`, bound to `bone` of `owner` when the
// owner is alive, is no water zone and draws that bone of its skeleton,
// else at the point; `flags` go to the level. Nothing without a level or
// particles, or when the 10 m sphere round `where` is outside the view
// (then nothing is drawn from mtl_rnd either).
void mtl_play_particles(const effect_desc& effect, const matrix_43T& where, const gtl::weak_ptr<uobject>& owner,
                        u16 bone = 0xFFFF, const _vec3<float>& velocity = {0, 0, 0}, u32 flags = 0);
// Places a mark of a random frame of the description: `marks_size`, times
// `size_factor` unless aligned; nothing below least_volume in size.
void mtl_set_bulletmark(const mark_desc& mark, const _vector& point, const _vector& normal, float size_factor,
                        const gtl::weak_ptr<uobject>& target, u16 bone);
// The pose at `point` whose second axis is `normal`.
matrix_43T pose_along(const _vector& point, const _vector& normal);

// The pose at `point` whose third axis is `normal` (a physics contact's
// particles): the second axis lies in a plane of two world axes.
matrix_43T contact_pose(const _vector& point, const _vector& normal);

// The volume of a contact of `speed` at squared distance `distance_sq` from
// the camera, clamped to [0, 1] (the variables below).
float contact_volume(float speed, float distance_sq);

// The physics world's contact of two materials: the pair's sound and one
// of its particle systems, laid along the normal.
void physx_contact(float speed, u16 material0, u16 material1, const _vector& point, const _vector& normal);

// The contacts' console variables ("ph_ce_sound_distance" 10 to 100 m,
// "ph_ce_sound_minvelocity" 0.1 to 10 m/s, "ph_ce_sound_maxvelocity" 1 to
// 100 m/s) and their registration with the console.
extern float ph_ce_sound_distance;
extern float ph_ce_sound_minvelocity;
extern float ph_ce_sound_maxvelocity;
void register_contact_settings();

} // namespace game_material
