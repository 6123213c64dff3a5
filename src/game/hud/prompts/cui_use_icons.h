#pragma once
// The use prompt: what the player can do with the object in front of them.
// One or two action icons chosen by action name, a localized hint to their
// right and, when taking the object would swap a carried weapon, a small
// model of that weapon.
//
// The player's pick-up step asks the HUD manager to show a prompt
// (activate_use_icon, game thread) or hide it (deactivate_use_icon); the
// manager owns the one instance, loads it from "ui.ui_use_objects_icons"
// and draws it in its game-UI pass (main thread).
//
// Threads: `lock` guards the active list and the first drawn position.
// activate holds it for its whole change, draw only while it copies the
// list, the manager's deactivate_use_icon around deactivate(1). The other
// run-time fields are written by activate and deactivate on the game
// thread and read by draw as plain words (a torn prompt lasts one frame).

#include "core/containers/u_vector.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/threading/mutex.h"
#include "core/types.h"
#include "menu/ui_text_set.h"
#include "uRender/front/shader.h"
#include "vEdiroz/game/ui_item.h"

class u_archive;
class uobject;

namespace urender {
class model;
}

class cui_use_icons {
public:
    struct action_icon {
        ui_item icon;
        str_shared action_name;
    };

    // How long a timed prompt stays, in game milliseconds.
    static constexpr u32 timed_lifetime_ms = 1000;
    static constexpr u32 white = 0xFFFFFFFFu;
    static constexpr u32 red = 0xFFFF0000u;

    // Makes the model shader ("ui_model/dirt2=1" on "ui\ui_inventory_2").
    cui_use_icons();

    // "alpha", "use_hint", "use_hint_text", "wpn_size", "wpn_offset",
    // "hint_offset", "ranger_icons", "icons" in this order. A count of
    // "ranger_icons" or "icons" that the data cannot hold is refused by the
    // archive with a "!" line: the list stays empty, the fields read
    // before it are kept.
    void load(u_archive& archive);
    void save(u_archive& archive) const;

    // Shows the icons of one or two actions; `timed` non-zero hides them
    // timed_lifetime_ms after this call. In ranger mode an action not
    // listed in "ranger_icons" leaves the prompt as it was; the same
    // request again changes nothing (the expiry stays).
    void activate(const str_shared& action1, const str_shared& action2, int timed);
    // Hides; `clear_weapon` also forgets the weapon to replace. Takes no
    // lock: the caller holds `lock` where the draw may run.
    void deactivate(int clear_weapon);
    // Appends the first icon of that action name to the active list (and
    // sets visible); false for an empty name or no such icon.
    bool find_active_icon(const str_shared& name);
    void activate_replace_wpn(const gtl::weak_ptr<uobject>& weapon) { m_weapon = weapon; }
    // Draws the icons; `full` also the hint and the weapon (or the
    // gas mask's second icon). `depth` goes to every drawing call.
    void draw(float depth, int full);

    bool showing() const { return m_visible != 0; }
    u8 first_drawn() const { return m_first_drawn; }
    const str_shared& first_action() const { return m_action1; }
    // A weapon to replace is known and alive.
    bool has_weapon() const;

    threading::spin_lock lock;

    float alpha = 1;
    umainmenu::ui_text_set use_hint;
    str_shared use_hint_text;
    _vec2<float> wpn_size{0, 0};
    float wpn_offset = 0;
    float hint_offset = 0;
    u_vector<str_shared> ranger_icons;
    u_vector<action_icon> icons;

private:
    // At most two icons; appending to a full list does nothing.
    struct active_list {
        u32 index[2] = {0, 0};
        u16 count = 0;
        void push(u32 i)
        {
            if (count < 2)
                index[count++] = i;
        }
        u16 size() const { return count; }
        u32 operator[](u32 position) const { return index[position]; }
    };

    bool ranger_allows(const str_shared& action) const;
    const action_icon* icon_named(const char* name, u32* index) const;
    void add_gasmask_weapon_icon();
    u32 icon_colour(u32 position, const active_list& drawn, u8 first) const;
    void draw_hint(float depth, float right) const;
    void draw_replaced_weapon(float depth, float right, float top) const;

    active_list m_active;
    str_shared m_action1, m_action2;
    int m_timed = 0;
    u32 m_expiry = 0;
    u8 m_visible = 0;
    u8 m_first_drawn = 0;
    urender::shader_ptr m_model_shader;
    gtl::weak_ptr<uobject> m_weapon;
};

// Draws a weapon's HUD model into the design box at (x, y), w by h, with a
// black drop shadow one unit right and below when `shadow`; `bright` gives
// white (else brown) tints. Nothing when alpha is below 0.001.
void draw_weapon_model(urender::model* model, const urender::shader_ptr& shader, float x, float y, float w, float h,
                       float alpha, int bright, int shadow, float depth);
