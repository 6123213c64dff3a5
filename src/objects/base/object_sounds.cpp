// Sounds and particle effects of world objects that nobody keeps a handle
// on, the play parameters of object sounds and the pooled AI-hearing data.

#include "objects/base/object_sounds.h"

#include <cmath>
#include <limits>

#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/math/object_math.h"
#include "core/memory/segregated_storage.h"
#include "objects/base/uobject.h"
#include "sound/sound_manager.h"
#include "uRender/backend/device/matrix4.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/level/igame_level.h"

namespace {

using game_data_pool = segregated_storage<usound_game_data, 256, threading::spin_lock>;

// Built on first use. Records must be created and destroyed through this one pool.
game_data_pool& game_datas()
{
    static game_data_pool pool;
    return pool;
}

_vec3<float> sound_position(const _vector& v)
{
    return {v.x, v.y, v.z};
}

} // namespace

// ---- game data -------------------------------------------------------------

void sound_game_data::construct(uobject* source, const _vec3<float>& pos, const _vec3<float>* dir, u32 ai_type,
                                u32 pulse, const char* caller)
{
    (void)caller;
    // The reference is weak, so a sound's data does not keep its source alive.
    object = source ? gtl::weak_ptr<uobject>(source) : gtl::weak_ptr<uobject>();
    position = pos;
    // Both values are cut to type_mask, and higher bits are dropped silently. This plain
    // assignment also clears old flags, so it has to precede the lines that add them.
    packed = (ai_type & type_mask) | ((pulse & type_mask) << pulse_shift);
    // The direction is written only together with its flag; without the flag the field must not be
    // read.
    if (dir) {
        direction = *dir;
        packed |= has_direction;
    }
    if (engine.quick_load_parity)
        packed |= quick_load_parity;
}

void usound_game_data::destroy_me()
{
    // The record came from the pool and not from new, so it has to go back there.
    game_datas().destroy(this);
}

// True when the source is the player or is attached to the player at any depth. For a weapon whose
// parent is the player, the first step tests the weapon and the second finds the player. A source
// that is gone gives false.
bool usound_game_data::ignore_occlusion() const
{
    if (!g_level)
        return true;
    const uobject* player = g_level->player();
    if (!player)
        return false;
    for (const uobject* at = data.object.get(); at; at = at->parent.get())
        if (at == player)
            return true;
    return false;
}

sound_game_data_ref create_game_data(uobject* source, const _vec3<float>& pos, const _vec3<float>* dir, u32 ai_type,
                                     const char* caller, u32 pulse)
{
    // A pool that cannot supply a record yields a null reference, so callers have to cope with a
    // sound that has no data.
    usound_game_data* record = game_datas().create();
    if (!record)
        return nullptr;
    // Note the order: construct takes pulse before caller, while this function takes caller before
    // pulse.
    record->data.construct(source, pos, dir, ai_type, pulse, caller);
    return sound_game_data_ref(record);
}

sound_game_data_ref create_game_data(uobject* source, const _vector& pos, u32 ai_type, const char* caller, u32 pulse)
{
    return create_game_data(source, sound_position(pos), nullptr, ai_type, caller, pulse);
}

sound_game_data_ref create_game_data(uobject* source, u32 ai_type, const char* caller, u32 pulse)
{
    // NaN marks an unknown position; ordered comparisons with it are false, so a "closer than"
    // test does not pass by accident as it could with the origin.
    static const _vec3<float> nowhere = {std::numeric_limits<float>::quiet_NaN(),
                                         std::numeric_limits<float>::quiet_NaN(),
                                         std::numeric_limits<float>::quiet_NaN()};
    return create_game_data(source, source ? sound_position(source->xform.c) : nowhere, nullptr, ai_type, caller, pulse);
}

// Counts the pool's chunks, not the records in use.
u32 sound_game_data_blocks()
{
    return game_datas().chunk_count();
}

// ---- play parameters --------------------------------------------------------

usound::play_params obj_play_params(const gtl::weak_ptr<uobject>& owner, int looped, u32 delay, float fade_in)
{
    usound::play_params params;
    uobject* living = owner.get();
    params.flags = usound::play_flag::object | usound::play_flag::time_scaled;
    if (looped)
        params.flags |= usound::play_flag::looped;
    // Sounds owned by the player play at the listener, and the variants below test this flag
    // before they place a sound in the world.
    if (living && living->dcast_cplayer())
        params.flags |= usound::play_flag::at_listener;
    if (living)
        params.voice = living->voice();
    params.delay = delay;
    params.fade_in = fade_in;
    return params;
}

usound::play_params obj_play_params(const gtl::weak_ptr<uobject>& owner, const _vec3<float>& pos, int looped,
                                    u32 delay, float fade_in)
{
    usound::play_params params = obj_play_params(owner, looped, delay, fade_in);
    uobject* living = owner.get();
    // With the owner gone, neither at_listener nor positioned is set and pos is dropped;
    // free_play_params differs in exactly this case.
    if (!(params.flags & usound::play_flag::at_listener) && living) {
        params.flags |= usound::play_flag::positioned;
        params.position = pos;
        params.owner = living;
    }
    return params;
}

usound::play_params free_play_params(const gtl::weak_ptr<uobject>& owner, const _vec3<float>& pos, int looped,
                                     u32 delay, float fade_in)
{
    usound::play_params params = obj_play_params(owner, looped, delay, fade_in);
    // Needs no living owner: the sound stays at pos after the object has gone, and params.owner is
    // not set here.
    if (!(params.flags & usound::play_flag::at_listener)) {
        params.flags |= usound::play_flag::positioned;
        params.position = pos;
    }
    return params;
}

usound::play_params obj_play_echo_params(const gtl::weak_ptr<uobject>& owner, u32 delay)
{
    // The owner must be alive, since its voice, position and sector are all read below.
    uobject* living = owner.get();
    uassert_msg(living, "an echo needs a living owner");
    usound::play_params params;
    params.flags = usound::play_flag::at_listener | usound::play_flag::object | usound::play_flag::time_scaled |
                   usound::play_flag::echo;
    params.delay = delay;
    params.voice = living->voice();
    params.position = sound_position(living->xform.c);
    params.sector = living->entry().sector;
    return params;
}

// ---- fire and forget ----------------------------------------------------------

void uobject::play_free_sound(const str_shared& name, u32 ai_type, const char* caller)
{
    usound::sound handle;
    g_sound->create(handle, name);
    usound::play_params params = obj_play_params(object_ref(this), 0, 0, 0.0f);
    // Added whoever the owner is, so for the player both at_listener and positioned are set. The
    // position is taken once, at the time of the call.
    params.flags |= usound::play_flag::positioned;
    params.position = sound_position(xform.c);
    params.owner = nullptr;
    g_sound->play(handle, params);
    // If playing left no live sound, there is no feedback to attach the hearing data to.
    if (!handle.live())
        return;
    handle.feedback->game_data(create_game_data(this, sound_position(xform.c), nullptr, ai_type, caller, 5000));
}

void uobject::play_free_particles(const str_shared& effect, const str_shared& point, const matrix_43T& offset,
                                  int at_point, bool position_only)
{
    // For a scaled object the axes are brought to unit length, so the object's scale does not
    // carry over to the effect.
    const _matrix world = is_scaled() ? object_math::unit_axes_of(xform) : xform;
    _matrix placed = world;
    if (at_point) {
        const uskeleton::skeleton* control = skeleton();
        const uskeleton::skeleton_value* bones =
            control && control->model ? control->model->skeleton.get() : nullptr;
        const u16 id = bones ? bones->attp_id(point) : no_bone;
        // No skeleton, no model or an unknown point name all end here, and no effect is played.
        if (id == no_bone)
            return;
        const _matrix point_matrix = urender::from_43T(control->attp_transform(id, 0));
        // Applied from left to right: the offset in the point's space, then the point within the
        // object, then the object in the world. Without at_point the offset is not used.
        placed = urender::mul(urender::mul(urender::from_43T(offset), point_matrix), world);
    }
    // Keeps only the translation and resets the axes to identity, so the effect ignores how the
    // object or point is turned.
    if (position_only)
        placed = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, placed.c};
    if (g_level)
        g_level->play_particles(urender::to_43T(placed), lin_vel(), effect, gtl::weak_ptr<uobject>(), str_shared(), 0);
}
