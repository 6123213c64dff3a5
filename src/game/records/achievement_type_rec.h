#pragma once
// The records of the game's tables of named things (types_load.h):
// achievements ("achievement_types", tokens sorted by name), named
// locations ("location_types") and actions ("action_types"), both the head
// alone with tokens sorted by name, achievement icons, content packages ("dlc_tokens", the
// head alone), and hud particle types ("hud_particles_type"), the kinds of
// screen particles with the particle system that wipes them off.
//
// A record whose data ends early keeps its defaults (record_defaults.h).

#include "core/containers/u_vector.h"
#include "core/types.h"
#include "vEdiroz/game/ui_item.h"
#include "vEdiroz/types/user_data_rec.h"

using location_type_rec = user_data_rec;
using action_type_rec = user_data_rec;
using dlc_infos_rec = user_data_rec;

// The name is the achievement's name on the game platform.
struct achievement_type_rec : user_data_rec {
    // The achievement's second number ("trophy_id", u32).
    u32 trophy_id = 0;

    void load(u_archive& in);
    void save(u_archive& out) const;
};

// The achievement's picture ("achievements_icons", tokens in id order):
// the head, then the sub-section "icon" that the ui_item reads itself.
struct achievement_icon_rec : user_data_rec {
    ui_item icon;

    void load(u_archive& in);
    void save(u_archive& out) const;
};

// The icon of the first record with `id` from the start of the table, or
// null when none has it.
const ui_item* find_achievement_icon(const u_vector<achievement_icon_rec>& table, u32 id);

// In memory: id, name, wipe_particles, controlled; in the file the head,
// "controlled" (bool), then "wipe_particles" (a particle-system name).
struct hud_particles_type_rec : user_data_rec {
    str_shared wipe_particles;
    // Particles of this type are controlled ones.
    bool controlled = false;

    void load(u_archive& in);
    void save(u_archive& out) const;
};
