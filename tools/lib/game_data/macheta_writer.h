#pragma once
// The machete kind's record in "content\config.bin": the weapon part
// (weapon_data_writer), the machete's keys in file order, then the view
// model's part. The three ammunition classes are identifiers from version
// 27 and names before; each is followed by its cartridge section.
//
//   config.chunk(static_data_chunk_id(id, id, 3), macheta_static_record(weapon, {.snd_knife_ai_type = 4}));
//
// Tools code: plain values in, bytes out.

#include <string>

#include "formats/content_writers.h"
#include "game_data/weapon_data_writer.h"

namespace vfx {

struct macheta_blow_fields {
    u32 ammo_class = 0;
    std::string ammo_class_name = {};
    cartridge_fields cartridge = {};
};

struct macheta_fields {
    std::string event_hit_melee = "hit_melee", event_hit_alt = "hit_alt";
    std::string event_hit_fast = "hit_fast", event_fast_start = "fast_start";
    u32 snd_knife_ai_type = 0, snd_melee_ai_type = 0;
    std::string snd_attack_knife = {}, snd_attack_melee = {};
    // The 13 motion sets from "anim_idle" to "anim_attack_hand", in file
    // order (empty: none).
    std::string motions[13] = {};
    // The 8 camera tracks from "camera_track_attack_0_0" to
    // "camera_track_attack_hand_2", in file order.
    std::string tracks[8] = {};
    // The knife's, the melee's and the fast blow's.
    macheta_blow_fields blows[3] = {};
};

// The machete's keys after the weapon part; `version` picks the layout of
// the ammunition classes.
void write_macheta_part(u_archive& out, const macheta_fields& fields, u16 version);
// The whole record (version, weapon part, machete part, view model part) in
// the archive layout `options` (0 plain, 1 with field names).
bytes macheta_static_record(const weapon_record_fields& weapon, const macheta_fields& fields, u8 options = 0);

} // namespace vfx
