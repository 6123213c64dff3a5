#pragma once
// The demo's medkit ("MEDKIT", slot 7): its view model "demo_medkit_hud", a
// case held low in the middle of the view with five ampoules standing on
// it, each skinned to a bone of its own ("b_ampule_0" to "b_ampule_4", the
// record's ampoule bones), and its five injections "medkit_inject0" to
// "medkit_inject4" in the view model's motion folder, each with the heal
// tag "medkit_heal" half-way through; the demo player carries it with three
// ampoules. And the demo's heal:
//
// demo_heal: the player is put at half health and presses the medkit key
// (44, Q) through its key handling; the frames run until one ampoule is
// spent and the boosted regeneration has lifted health by demo_medkit_heal
// (0.30) while the boost runs; while the case is in the hands its skeleton
// must draw the three full ampoules' bones and hide the two empty ones.
// Its lines (tools/demo_devices prints them, scripts/run.sh checks them):
// "demo_devices: the medkit's case showed 3 of its 5 ampoules" and
// "demo_devices: the medkit healed 30"; and the save after it
// (demo_save_medkit, below).
//
// Content writing, and tools code on the game thread of a running engine
// whose level has loaded, with the level's player in control.

#include <filesystem>
#include <string>

#include "core/types.h"
#include "game_data/device_writer.h"
#include "level/entity_list_writer.h"

namespace vfx {

class chunk_file;

inline constexpr u32 demo_medkit_static_id = 0;
inline constexpr u16 demo_carried_medkit_id = 875;
inline constexpr const char* demo_carried_medkit_name = "demo_medkit_0";
inline constexpr u32 demo_medkit_ampoules = 3;
// The health the player starts the heal from, and what the boost adds.
inline constexpr float demo_medkit_start_health = 0.5f, demo_medkit_heal = 0.3f;
inline constexpr const char* demo_medkit_hud_model = "demo_medkit_hud";

medkit_record demo_medkit_record();
void add_demo_medkit_static_data(chunk_file& config);
// The view model's files and its injections.
bool write_demo_medkit_model(const std::filesystem::path& tree);
entity_fields demo_medkit_entity(u16 parent_id, const float (&position)[3]);
// Another kit: its own id and name, its item flags (bit 1 the take
// permission).
entity_fields demo_medkit_entity(u16 id, const std::string& name, u16 parent_id, const float (&position)[3],
                                 u8 flags0);

struct demo_heal_result {
    std::string missing;
    bool injected = false;
    bool healed = false;
    u32 ampoules_left = 0;
    // The case's ampoule bones its skeleton has, and those it drew while
    // the case was in the hands (the most seen).
    u32 ampoule_bones = 0;
    u32 ampoules_shown = 0;
    float health_before = 0;
    float health_after = 0;
};
demo_heal_result demo_heal(void (*frame)(), int frame_limit);
bool print_demo_heal(const demo_heal_result& result);

// demo_save_medkit: after the heal, "gamesave demo_medkit" and, once the
// file is written, "gameload demo_medkit"; the loaded medkit's ampoules
// (none when the save or the load did not go through). Its line:
// "demo_devices: the medkit kept 2 ampoules through a save and load".
struct demo_medkit_save_result {
    std::string failed;
    u32 ampoules = 0;
};
demo_medkit_save_result demo_save_medkit(int frame_limit);
bool print_demo_medkit_save(const demo_medkit_save_result& result);

} // namespace vfx
