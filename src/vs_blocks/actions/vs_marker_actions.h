#pragma once
// The HUD-group blocks that describe markers and multiplayer panels. They
// load, save and keep their descriptions and note what they concern; no
// HUD component draws them.
//
//   "actions/engine/team_marker"  action_marker: an icon and text over an
//       object (colours, distances, team and class visibility, timing).
//       Activation notes the first object of "target" as the marked
//       object; deactivation walks the targets only while that object
//       lives.
//   "actions/engine/comm_marker"  action_comm_marker: notes the network
//       slot of the first "target" when it and the first "initiator" are
//       two living players on the same team (icon_type 3: on different
//       teams). Outputs "target", "finish", "initiator".
//   "actions/engine/mp_info"  action_mp_info: "info_type" and "draw_empty"
//       only.
//
// Damaged level data keeps the defaults, with one "!G" line. Game thread.

#include "core/strings/str_shared.h"
#include "objects/vs/vs_action.h"
#include "vEdiroz/services/locale.h"

namespace vs {

// A team marker's description, in the order of its level data.
struct marker_settings {
    locale text;
    u32 color = 0xFFFFFFFF;
    float text_size = 20;
    float text_offset = 0;
    u16 icon_type = 0;
    float icon_offset = 0;
    u8 icon_position = 0;
    u8 team = 0;
    u8 geometry_vis = 0;
    float visibility_dist = 0;
    u8 scalable = 1;
    str_shared marker_id;
    u16 add_icon_type = 0;
    float add_icon_offset = 0;
    float min_icon_scale = 0.2f;
    float icon_scale_dist = 100;
    u8 class_visibility = 5;
    u8 enemy_class_visibility = 255;
    u32 icon_color = 0xFFFFFFFF;
    u32 enemy_icon_color = 0xFFFFFFFF;
    u32 accrue_time = 0;
    u32 falloff_time = 0;
    u32 ttl = 0;
    // Bits 0 to 2 of "flags0".
    u8 flags = 0;
};

class action_marker : public action {
public:
    marker_settings settings;
    // Not saved: a loaded game starts with none.
    gtl::weak_ptr<uobject> marked;

    action_marker() : action(true) {}

    void execute(const gtl::weak_ptr<uobject>& object) override;
    void on_deactivate() override;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

class action_comm_marker : public action {
public:
    pin_output initiator;
    u8 icon_type = 0;
    // The network slot of the marked player; not saved.
    s32 marked_player = -1;

    // The icon that marks an enemy rather than a team mate.
    static constexpr u8 enemy_icon = 3;

    void enumerate_output_pins(output_enumerator each) override;
    void execute(const gtl::weak_ptr<uobject>& object) override;
    void on_deactivate() override;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

class action_mp_info : public action {
public:
    u8 info_type = 0;
    bool draw_empty = false;

    action_mp_info() : action(true) {}

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

} // namespace vs
