#pragma once
// Sounds raised by world objects: the play parameters of a sound that
// belongs to an object, and the game data every such sound carries for AI
// hearing.
//
// The game data is a sound_game_data record (who raised the sound, where,
// which AI sound type and event pulse) wrapped in a counted
// usound_game_data that the sound system keeps as the playing sound's user
// data. Records come from one process-wide pool of 16 KB blocks of 256
// records under a spin lock; blocks are never given back while the program
// runs, a released record goes back on the free list and is handed out
// first.
//
// Threads: create_game_data and the last release of a record may run on
// any thread (sound callbacks, task-pool jobs). The play-parameter helpers
// read the owner and run on the thread that updates it.

#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "sound/sound.h"

class uobject;

struct sound_game_data {
    // Bits of the packed word.
    static constexpr u32 type_mask = 0x7FFF;
    static constexpr u32 pulse_shift = 15;
    static constexpr u32 has_direction = 1u << 30;
    static constexpr u32 quick_load_parity = 1u << 31;

    gtl::weak_ptr<uobject> object;
    _vec3<float> position = {0, 0, 0};
    // Valid when the packed word has has_direction.
    _vec3<float> direction = {0, 0, 0};
    // Bits 0-14 the AI sound type, 15-29 the event pulse, 30 a direction is
    // given, 31 the engine's quick-load parity at creation.
    u32 packed = 0;

    // `dir` may be null; the caller's name is not kept.
    void construct(uobject* source, const _vec3<float>& pos, const _vec3<float>* dir, u32 ai_type, u32 pulse,
                   const char* caller);
    u32 ai_type() const { return packed & type_mask; }
};

class usound_game_data final : public usound::user_data {
public:
    // Back onto the pool's free list.
    void destroy_me() override;
    u32 event_pulse() const override { return (data.packed >> sound_game_data::pulse_shift) & sound_game_data::type_mask; }
    // True without a level, or when the sound's object is the level's
    // player or hangs below it; false without a player or object.
    bool ignore_occlusion() const override;
    const void* game_data() const override { return &data; }

    sound_game_data data;
};

using sound_game_data_ref = gtl::intrusive_ptr<usound_game_data, usound::user_data>;

// A record from the pool, filled and referenced once (null when the pool
// cannot grow).
sound_game_data_ref create_game_data(uobject* source, const _vec3<float>& pos, const _vec3<float>* dir, u32 ai_type,
                                     const char* caller, u32 pulse);
sound_game_data_ref create_game_data(uobject* source, const _vector& pos, u32 ai_type, const char* caller, u32 pulse);
// At the object's position; without an object at a position of NaNs.
sound_game_data_ref create_game_data(uobject* source, u32 ai_type, const char* caller, u32 pulse);
// The pool's 16 KB blocks made so far.
u32 sound_game_data_blocks();

// Parameters of a sound of `owner`: flags 0x24, looped, at the listener
// when the owner is the player, the owner's voice; no position, no owner.
usound::play_params obj_play_params(const gtl::weak_ptr<uobject>& owner, int looped, u32 delay, float fade_in);
// The same; a living owner that is not the player is followed from `pos`.
usound::play_params obj_play_params(const gtl::weak_ptr<uobject>& owner, const _vec3<float>& pos, int looped,
                                    u32 delay, float fade_in);
// The same; unless at the listener the sound stays at `pos`, followed by
// nothing.
usound::play_params free_play_params(const gtl::weak_ptr<uobject>& owner, const _vec3<float>& pos, int looped,
                                     u32 delay, float fade_in);
// An echo at the living owner's position and spatial sector.
usound::play_params obj_play_echo_params(const gtl::weak_ptr<uobject>& owner, u32 delay);
