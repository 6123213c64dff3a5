#pragma once
// Writers of the game material library ("content\scripts\materials.bin"),
// in the plain form (sections in place) and the tagged one (every field
// after its key and type): the common atlas record, the materials, the
// collision pairs and the bullet, melee and step collections.
//
// Each array can be given a count of its own (count_override) that differs
// from the records written, to make a damaged file; the demo library names
// every surface, bone and restrictor material of the demo content.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "formats/content_writers.h"
#include "core/types.h"

namespace vfx {

struct effect_record {
    std::vector<std::string> particles;
    std::string sound;
};

struct mark_record {
    std::vector<u16> marks;
    float size = 0;
    bool aligned = false;
};

struct material_record {
    std::string name;
    float friction = 1, damping = 1, spring = 1, damage_factor = 1, transparency = 0;
};

struct pair_record {
    std::string mtl0, mtl1;
    effect_record effect;
    mark_record mark;
};

struct bullet_record {
    std::string id;
    u32 ai_sound_type = 0;
    float shoot_factor = 0, shoot_dist = 0;
    bool penetrable = false;
    effect_record effect, back_effect;
    mark_record mark, back_mark;
};

struct melee_record {
    std::string id;
    effect_record effect;
    mark_record mark;
};

struct step_record {
    std::string id;
    float pitch_min = 1, pitch_max = 1;
    // walk, run, sprint, crouch, jump, landing
    std::array<effect_record, 6> effects;
};

template <class Record>
struct collection_record {
    std::string name;
    std::vector<Record> descs;
    std::optional<u32> count_override;
};

struct material_library {
    std::string marks_texture = "effects\\wallmarks";
    u16 frame_width = 64, frame_height = 64;
    std::vector<material_record> materials;
    std::vector<pair_record> pairs;
    std::vector<collection_record<bullet_record>> bullets;
    std::vector<collection_record<melee_record>> melees;
    std::vector<collection_record<step_record>> steps;
    // The counts written before each array, when they differ from what
    // follows; without one, the array is written with its records' count.
    std::optional<u32> materials_count, pairs_count, bullets_count, melees_count, steps_count;
    // Stops after the materials (no pairs or collections at all).
    bool materials_only = false;
};

bytes material_library_bytes(const material_library& library, bool tagged);

// The materials of the demo content: "default", "default_object",
// "concrete", "wood", "metal", "stone", "flesh" and "knife", every pair with a
// sound and particles, one melee ("demo_melee") and step ("demo_steps")
// collection, and two bullet collections with the same records:
// "demo_bullet" and "metal", the one of the demo cartridges' bullets;
// then "knife", the demo knives' stabs' (the material "knife", listed
// last); last "wood", the demo arrows' (their material), in which every
// surface is penetrable.
material_library demo_material_library();

inline constexpr const char* demo_melee_collection = "demo_melee";
inline constexpr const char* demo_step_collection = "demo_steps";
inline constexpr const char* demo_bullet_collection = "demo_bullet";
inline constexpr const char* demo_cartridge_bullet_collection = "metal";
inline constexpr const char* demo_arrow_bullet_collection = "wood";
// The game material of the demo knives' stabs, and the bullet collection of
// its pairs (the same records as "metal").
inline constexpr const char* demo_knife_bullet_collection = "knife";

// The particle system and sound names the demo library gives the pair of
// two materials.
std::string demo_pair_sound(const std::string& a, const std::string& b);
std::string demo_pair_particles(const std::string& a, const std::string& b);

} // namespace vfx
