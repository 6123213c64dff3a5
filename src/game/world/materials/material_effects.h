#pragma once
// Playing the library's impact descriptions: a sound at a point, one of
// an effect's particle systems, a wall mark, and the physics contact
// handling that plays a pair of materials' collision.
//
// The contact handler is what the level installs as the physics world's
// static contact callback; it plays the pair's sound at full volume (the
// distance and speed rules of impact volumes are the impact effects' own).
//
// Threads: any thread (the physics world calls the contact handler on the
// thread that drains its queues); the services called are safe so.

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
// level; nothing without a level or particles.
void mtl_play_particles(const effect_desc& effect, const matrix_43T& where, const gtl::weak_ptr<uobject>& parent);
// Places a mark of a random frame of the description: `marks_size`, times
// `size_factor` unless aligned; nothing below least_volume in size.
void mtl_set_bulletmark(const mark_desc& mark, const _vector& point, const _vector& normal, float size_factor,
                        const gtl::weak_ptr<uobject>& target, u16 bone);
// The pose at `point` whose second axis is `normal`.
matrix_43T pose_along(const _vector& point, const _vector& normal);

// The physics world's contact of two materials: the pair's sound and one
// of its particle systems, laid along the normal.
void physx_contact(float speed, u16 material0, u16 material1, const _vector& point, const _vector& normal);

} // namespace game_material
