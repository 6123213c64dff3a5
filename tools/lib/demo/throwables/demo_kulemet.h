#pragma once
// The demo's mounted gun ("KULEMET"): its kind's record (a cartridge of two
// pellets, 600 rounds a minute) and a placed gun whose barrel heats by a
// quarter a shot and never cools by itself, so the fourth shot overheats.
//
// Its model "demo_kulemet": a post on the root, the bones "hpivot" (the
// turn) and "vpivot" (the tilt, 0.4 m above it) carrying the barrel, the
// shell bone "shell" and the visible belt "patron_0" .. "patron_9" hanging
// from the tilt, the locators "forward" (on the root) and "firepoint" (at
// the muzzle). Its temperature gauge "demo_kulemet_gauge" ("ANIM_OBJECT",
// a child of the gun) has the bone "arrow", the skeleton parameter
// "temperature" and the looped sequence "arrow".
//
// The placed gun's graph holds its mode block ("trolley/kulemet mode"),
// which registers with the gun as its control when the graph links; its
// "show_hands" and "hide_hands" go on to its "do_next" (in control once
// mounted, free once dismounted), its "on_shot" echoes
// demo_kulemet_shot_line, its "overheat" demo_kulemet_overheat_line.
// tools/demo_combat hangs the player on the gun, mans it through that
// block in its steps and fires it until it overheats, counting the echoes:
// "demo_combat: the mounted gun fired 4 shots and overheated"; then the
// player dismounts and is let go.
//
// Tools code: the writers are plain values in, bytes out; the firing runs
// on the game thread of a running engine whose level has loaded.

#include <filesystem>
#include <string>

#include "formats/content_writers.h"
#include "game_data/throwable_writer.h"
#include "level/entity_list_writer.h"

namespace vfx {

inline constexpr u32 demo_kulemet_static_id = 0;
inline constexpr u32 demo_kulemet_pellets = 2;
inline constexpr const char* demo_kulemet_model = "demo_kulemet";
inline constexpr const char* demo_kulemet_gauge_model = "demo_kulemet_gauge";
inline constexpr u32 demo_kulemet_belt = 10;
// The demo level's gun and its gauge.
inline constexpr u16 demo_kulemet_id = 820;
inline constexpr u16 demo_kulemet_gauge_id = 821;
inline constexpr const char* demo_kulemet_name = "demo_kulemet";
inline constexpr float demo_kulemet_position[3] = {-9, 0, 2};
inline constexpr const char* demo_kulemet_shot_line = "demo: kulemet shot";
inline constexpr const char* demo_kulemet_overheat_line = "demo: kulemet overheat";

kulemet_record demo_kulemet_record();
// The placed gun's level data; `gauge` the id of its gauge (none by
// default).
kulemet_level_record demo_kulemet_level(u16 gauge = 0xFFFF);
void add_demo_kulemet_static_data(chunk_file& config);
// Also the gauge's sequences.
void add_demo_kulemet_sequences(chunk_file& config);
// The gun's and the gauge's model, skeleton, mesh and motion files.
bool write_demo_kulemet(const std::filesystem::path& tree);
entity_fields demo_kulemet_entity(u16 id, const std::string& name, const float (&position)[3], u16 gauge = 0xFFFF);
// The gauge of the gun `gun`, beside its post.
entity_fields demo_kulemet_gauge_entity(u16 id, u16 gun, const float (&gun_position)[3]);
// The demo level's gun and its gauge.
std::vector<entity_fields> demo_kulemet_entities();

struct demo_kulemet_result {
    // Empty when the gun was found and manned; else what was missing.
    std::string missing;
    u32 shots = 0;
    bool overheated = false;
};

// The level's player, attached to the demo level's gun, mans it, holds
// fire until it has overheated (at most `frame_limit` frames), leaves it
// and is detached.
demo_kulemet_result fire_demo_kulemet(void (*frame)(), int frame_limit);
// Its line; true when the gun fired 4 shots and overheated.
bool print_demo_kulemet(const demo_kulemet_result& result);

} // namespace vfx
