#include "game/player/player_desktop.h"

#include <cmath>
#include <cstdio>

#include "core/containers/u_hvector.h"
#include "core/log/log.h"
#include "game/hud/chudmanager.h"
#include "game/items/gasmask.h"
#include "game/items/inventory.h"
#include "game/items/inventory_player.h"
#include "game/items/player_items.h"
#include "game/npc/body_room.h"
#include "game/weapons/weapon.h"
#include "menu/controls/ui_control.h"
#include "menu/menu_manager.h"
#include "menu/ui_menu.h"
#include "objects/base/cplayer.h"
#include "particles/particle_manager.h"
#include "spatial/spatial_db.h"
#include "spatial/spatial_entity.h"
#include "vEdiroz/console/variables.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"

namespace {

s32 g_player_control = 0;
s32 g_player_trace = 0;
u32 g_player_traced_at = 0;
s32 g_menu_trace = 0;
// A page was open at the last menu trace: its closing is traced once.
bool g_menu_traced_open = false;

// The HUD's mode as a word: its input mode, or "selection" while the weapon
// selection is open and "disabled" while the HUD takes no input.
const char* hud_mode_name()
{
    chudmanager* hud = g_game && g_game->hud ? g_game->hud->dcast_chudmanager() : nullptr;
    if (!hud)
        return "none";
    if (hud->hud_disabled() > 0)
        return "disabled";
    if (hud->weapon_shown())
        return "selection";
    constexpr const char* names[] = {"game", "menu", "dialog", "none"};
    const u32 mode = hud->current_ui_mode();
    return mode < 4 ? names[mode] : "none";
}

// The use prompt's first action while it shows ("none" otherwise).
const char* use_prompt_name()
{
    chudmanager* hud = g_game && g_game->hud ? g_game->hud->dcast_chudmanager() : nullptr;
    if (!hud || !hud->use_icons().showing() || !hud->use_icons().first_action().size())
        return "none";
    return hud->use_icons().first_action().c_str();
}

// The live NPC body nearest the player within a few metres, by the
// distance between the two capsules' middles in the ground plane, and the
// room the two radii make ("none" without one near, or on another floor).
// The query only gathers the bodies: a capsule is read under its
// controller's lock, which a stepping NPC holds while its own ray waits for
// the spatial database, so read under the query's lock it deadlocked once
// a writer queued between them.
class nearest_body {
public:
    explicit nearest_body(cplayer& player) : m_player(player) {}

    void find()
    {
        if (!g_spatial_space || !body_room::capsule_body(m_player, m_self))
            return;
        const _vec3<float> half = {range, m_self.height, range};
        g_spatial_space->q_box(fastdelegate::MakeDelegate<&nearest_body::gather>(this), 0, 0, m_self.middle, half);
        for (const gtl::weak_ptr<uobject>& found : m_found)
            if (uobject* object = found.get())
                measure(*object);
    }

    void print(char* out, size_t size) const
    {
        if (m_distance < 0)
            std::snprintf(out, size, "none");
        else
            std::snprintf(out, size, "%.3f/%.3f", double(m_distance), double(m_room));
    }

private:
    static constexpr float range = 3;

    bool gather(uspatial::entity* entry)
    {
        uobject* object = static_cast<spatial_entity*>(entry)->dcast_uobject();
        if (object && object != &m_player && object->dcast_base_npc())
            (void)m_found.push_back(gtl::weak_ptr<uobject>(object));
        return false;
    }

    void measure(uobject& object)
    {
        base_npc* npc = object.dcast_base_npc();
        body_room::body other;
        if (!npc || !npc->is_alive() || !body_room::capsule_body(*npc, other) ||
            !body_room::overlap_in_height(m_self, other))
            return;
        const float distance = std::hypot(other.middle.x - m_self.middle.x, other.middle.z - m_self.middle.z);
        if (m_distance < 0 || distance < m_distance) {
            m_distance = distance;
            m_room = other.radius + m_self.radius;
        }
    }

    cplayer& m_player;
    body_room::body m_self;
    u_hvector<gtl::weak_ptr<uobject>, 32> m_found;
    float m_distance = -1;
    float m_room = 0;
};

// The worn wrist timer as the trace shows it: the digital face's digits
// (four captions around the separator), the mode and whether the worn
// kind's view model is drawn at the wrist ("shown", else "hidden").
struct timer_trace {
    char digits[16] = "--:--";
    u32 mode = 0;
    const char* seen = "hidden";
};

timer_trace timer_of(cplayer& player)
{
    timer_trace out;
    player_items& carried = player.items();
    const player_timer_digital& face = carried.digits();
    const auto caption = face.captions();
    if (caption[0].size() && caption[1].size() && caption[2].size() && caption[3].size())
        std::snprintf(out.digits, sizeof(out.digits), "%s%s:%s%s", caption[0].c_str(), caption[1].c_str(),
                      caption[2].c_str(), caption[3].c_str());
    out.mode = u32(face.mode());
    const chud_item* view = carried.shown_watch().hud_item();
    if (view && view->render_active)
        out.seen = "shown";
    return out;
}

// The carried gas mask's state as a word: "off", "dressing" (its view
// model rising), "worn", "removing", a number for a passing state, "none"
// without a mask.
void gasmask_state_name(const cplayer& player, char (&out)[12])
{
    const gasmask* mask = player.gasmask_item();
    if (!mask) {
        std::snprintf(out, sizeof out, "none");
        return;
    }
    switch (const u8 state = mask->current_state()) {
    case device::state_deactivated:
    case device::no_state: std::snprintf(out, sizeof out, "off"); break;
    case device::state_dressing: std::snprintf(out, sizeof out, "dressing"); break;
    case device::state_activated: std::snprintf(out, sizeof out, "worn"); break;
    case device::state_removing: std::snprintf(out, sizeof out, "removing"); break;
    default: std::snprintf(out, sizeof out, "%u", unsigned(state));
    }
}

// The hands' phase of the current state as a word.
const char* hands_phase_name(s32 action)
{
    switch (action) {
    case inventory_player::phase::starting: return "showing";
    case inventory_player::phase::done: return "shown";
    case inventory_player::phase::ending: return "putting_away";
    default: return "none";
    }
}

} // namespace

void player_register_desktop_settings()
{
    using uconsole::cmd_integer;
    static cmd_integer control("g_player_control", uconsole::command::flag_enabled, &g_player_control, 0, 1);
    static cmd_integer trace("g_player_trace", uconsole::command::flag_enabled, &g_player_trace, 0, 60000);
    static cmd_integer menu_trace("g_menu_trace", uconsole::command::flag_enabled, &g_menu_trace, 0, 1);
}

void menu_desktop_step()
{
    const umainmenu::ui_menu* page = g_menu_trace > 0 ? mainmenu()->active_menu() : nullptr;
    if (!page && !g_menu_traced_open)
        return;
    g_menu_traced_open = page != nullptr;
    // The page is the manager's: its focus may change between the reads
    // (the main thread hands it input), which shows in the next line.
    umainmenu::ui_control* focused = page ? const_cast<umainmenu::ui_menu*>(page)->focused_control() : nullptr;
    const char* focus = focused && focused->name().c_str() ? focused->name().c_str() : "none";
    rlog("menu: frame %u page %s focus %s pauses %u paused %u", engine.frame(), page ? page->name_text() : "none",
         focus, engine.pause_stack().size(), engine.timing().paused() ? 1u : 0u);
}

void player_desktop_serial_step()
{
    if (g_player_control == 0 || !g_level || engine.state() != cengine::state_running)
        return;
    uobject* player = g_level->player();
    if (!player || g_level->controlled_entity() == player)
        return;
    g_level->control_entity(player);
    g_level->view_entity(player);
    rlog("player: the level's control is the player's");
}

void player_desktop_step(cplayer& player)
{
    if (!g_level || g_level->player() != &player)
        return;
    if (g_player_trace <= 0)
        return;
    const u32 now = engine.timing().engine_time();
    if (g_player_traced_at != 0 && now - g_player_traced_at < u32(g_player_trace))
        return;
    g_player_traced_at = now;
    const inventory* items = player.player_inventory();
    const weapon* held = items ? items->active_weapon(0) : nullptr;
    const uobject* object = held ? held->item_object() : nullptr;
    // A weapon without a magazine (a knife, a grenade) loads 0xFFFFFFFF.
    const u32 loaded = held && held->ammo_loaded() != 0xFFFFFFFFu ? held->ammo_loaded() : 0;
    const u32 carried = held && items ? items->ammo_count(s32(held->ammo_sdata_key()), 0, nullptr) : 0;
    const upapi::particle_manager::playing_counts particles = g_particles->playing();
    // The slot the current state has in hand and the hand item's phase.
    const inventory_player* hands = items ? items->dcast_inventory_player() : nullptr;
    const u32 hand_slot = hands ? inventory_player::state2_slot(hands->state()) : eslot::no_slot;
    const char* hand_phase = hands ? hands_phase_name(hands->state().action) : "none";
    const timer_trace timer = timer_of(player);
    nearest_body near(player);
    near.find();
    char body[32];
    near.print(body, sizeof body);
    char mask[12];
    gasmask_state_name(player, mask);
    rlog("player: at %.3f %.3f %.3f yaw %.4f pitch %.4f commands 0x%x weapon %s rounds %u carried %u hud %s use %s "
         "particles %u/%u hands %u %s timer %s mode %u %s health %.3f body %s gasmask %s",
         double(player.xform.c.x), double(player.xform.c.y), double(player.xform.c.z), double(player.head.y),
         double(player.head.x), player.state_target, object ? object->name().c_str() : "none", loaded, carried,
         hud_mode_name(), use_prompt_name(), particles.effects, particles.particles, hand_slot, hand_phase, timer.digits,
         timer.mode, timer.seen, double(player.health), body, mask);
}
