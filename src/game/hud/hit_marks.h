#pragma once
// The HUD's hit feedback:
//
//   cui_crosshitmark  a mark at the screen's centre confirming a hit the
//                     player scored; its colour and picture follow the
//                     hit's power through a table of power borders
//                     ("hit_colors": "hit_power", "color" vec4i, section
//                     "icon"), after the fields of cui_base_game_icon.
//                     Hits of the frame in which the mark started add up;
//                     a later hit while it shows replaces the power.
//   cui_hitmarker     markers around the centre pointing toward whoever hit
//                     the player, one per source ("ui.ui_hitmarker":
//                     section "marker", "lifetime" u32 ms, "color_anim",
//                     "position_const", "size_const", "dead_npc_factor").
//
// A border table that is empty draws the mark in its icon's own colour;
// powers outside the table's segments (fewer than two borders, or below the
// first) show the first border. A marker without a colour animation draws
// in its own colour, fading over its life; a lifetime of 0 ends it at once.
//
// Threads: the hit marks are driven by the game thread's events and drawn
// on the main thread (the frame's phases keep them apart; no lock). The hit
// marker's list is written by hits (game thread) and pruned by the draw
// (main thread): hit, clear and draw hold its spin lock for their run.

#include <vector>

#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/threading/mutex.h"
#include "core/types.h"
#include "game/hud/hud_fade.h"
#include "vEdiroz/game/ui_item.h"

class u_archive;
class uobject;
struct engine_camera;

class cui_crosshitmark : public cui_base_game_icon {
public:
    struct power_border {
        float power = 0;
        u32 color = 0xFFFFFFFF;
        ui_item icon;
    };

    void load(u_archive& archive) override;
    void save(u_archive& archive) const override;
    // A negative power means full strength.
    void activate(float power);
    using cui_base_game_icon::activate;
    void draw(float unused, float depth) override;

    float power() const { return m_power; }
    std::vector<power_border> borders;

private:
    // The icon takes the border table's look for the stored power.
    void apply_borders();

    static constexpr u32 unset = ~0u;
    float m_power = 0;
    u32 m_power_frame = unset;
};

class cui_hitmarker : public ui_item {
public:
    struct hit_data {
        gtl::weak_ptr<uobject> source;
        u32 start = 0;
        _vector last_direction{0, 0, 1, 0};
        _vector position{0, 0, 0, 1};
        float factor = 1.0f;
    };
    // What one marker's draw gives: where, turned by how much, in which
    // colour (the tests and the capture read it).
    struct drawn_marker {
        float angle = 0;
        u32 color = 0;
        float opacity = 0;
    };

    // False when the section was cut short (nothing kept).
    bool load(u_archive& archive);
    void save(u_archive& archive) const;
    void hit(const gtl::weak_ptr<uobject>& source, const _vector& position);
    void clear();
    // Draws (and prunes) the markers as seen from the camera; nothing while
    // the game UI is off.
    void draw(const engine_camera& camera);
    void draw();
    u32 count();
    const std::vector<drawn_marker>& last_drawn() const { return m_drawn; }

    u32 lifetime = 0;
    str_shared color_anim;
    float position_const = 0;
    float size_const = 1;
    float dead_npc_factor = 1;

private:
    static constexpr u32 max_hits = 65535;
    threading::spin_lock m_lock;
    std::vector<hit_data> m_hits;
    _vector m_camera_direction{0, 0, 1, 0};
    std::vector<drawn_marker> m_drawn;
};
