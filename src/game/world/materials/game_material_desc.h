#pragma once
// The effect records of the game material library: what a collision of
// two materials produces, and what a bullet, a blow or a foot step
// produces on each material (the material records themselves are in
// vEdiroz/game/game_material.h). The library (game/world/materials) owns
// and fills them; the game reads them through game_material::library, by
// material id.
//
// Threads: filled at application start and emptied at its end on the main
// thread; read without locks from any thread in between.

#include "core/strings/str_shared.h"
#include "core/types.h"
#include "sound/sound.h"
#include "vEdiroz/game/game_material.h"

namespace game_material {

// The atlas that holds every mark frame ("common").
struct mark_data {
    str_shared marks_texture;
    u16 marks_frame_width = 0;
    u16 marks_frame_height = 0;
};

// A sound and up to four particle effects; one of the effects plays per
// impact, chosen at random.
struct effect_desc {
    static constexpr u16 max_particles = 4;
    usound::sound sound;
    // The sound's name as the file gives it, kept for writing the library
    // again whether or not the sound manager knows it.
    str_shared sound_name;
    str_shared particles[max_particles];
    u16 particle_count = 0;
};

// Frames of the marks atlas (one chosen at random per mark), their size,
// and whether the size stands as it is (aligned) or is scaled by the
// caller's factor.
struct mark_desc {
    static constexpr u16 max_marks = 8;
    u16 marks[max_marks] = {};
    u16 mark_count = 0;
    float marks_size = 0;
    bool aligned = false;
};

// What a collision of two materials produces; `larger` is the material of
// the larger id (the same record twice for a material with itself).
struct collide_desc {
    effect_desc effect;
    mark_desc mark;
    const material* larger = nullptr;
    const material* smaller = nullptr;
};

// What a kind of bullet does on one material; the exit side is read only
// for a penetrable material.
struct bullet_desc {
    effect_desc effect;
    mark_desc mark;
    effect_desc back_effect;
    mark_desc back_mark;
    const material* mtl = nullptr;
    u32 ai_sound_type = 0;
    // Multiplied by a cartridge's piercing and clamped to 0..1.
    float shoot_factor = 0;
    // The depth of the material a piercing bullet can cross.
    float shoot_dist = 0;
    bool penetrable = false;
};

struct melee_desc {
    effect_desc effect;
    mark_desc mark;
    const material* mtl = nullptr;
};

enum step_type : u32 { step_walk, step_run, step_sprint, step_crouch, step_jump, step_landing, step_type_count };

struct step_type_token {
    const char* name;
    const char* label;
    u32 value;
};

// The step types by name (each also the section of its effect in the
// material file), label and value.
inline constexpr step_type_token step_type_tokens[step_type_count] = {
    {"walk", "Walk", step_walk},       {"run", "Run", step_run},    {"sprint", "Sprint", step_sprint},
    {"crouch", "Crouch", step_crouch}, {"jump", "Jump", step_jump}, {"landing", "Landing", step_landing},
};

// What a foot does on one material, per step type; the pitch range keeps
// min <= max.
struct step_desc {
    const material* mtl = nullptr;
    effect_desc effects[step_type_count];
    float snd_pitch_min = 0;
    float snd_pitch_max = 0;
};

} // namespace game_material
