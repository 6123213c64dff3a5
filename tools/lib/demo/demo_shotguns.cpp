/*
 * Takes two of the level's shotguns through the player's hands and records what their ammunition
 * counts did. A run finds both guns, gives the player a box of shells, draws one gun after the
 * other and presses its keys, stepping engine frames until a condition on the gun holds or a frame
 * limit runs out. Both scripts fill one result, and a wait that times out ends its script early,
 * leaving the fields it had not reached at defaults that the ok checks refuse. The box is held at
 * file scope, so it outlives the run.
 */
#include "demo/demo_shotguns.h"

#include <cstdio>
#include <functional>

#include "animation/player/animated_callback.h"
#include "demo/demo_weapon.h"
#include "game/items/inventory.h"
#include "game/weapons/special/weapon_duplet.h"
#include "game/weapons/special/weapon_uboynicheg.h"
#include "game/weapons/weapon_ammo.h"
#include "game_data/shotgun_writer.h"
#include "objects/base/chud_item.h"
#include "objects/entities/entities_core.h"
#include "objects/spawning/clsid.h"
#include "objects/spawning/object_factory.h"
#include "vEdiroz/level/igame_level.h"

namespace vfx {

namespace {

constexpr u32 shotgun_fire_key = 29, shotgun_aim_key = 30;
constexpr u32 shotgun_key_down = 1, shotgun_key_up = 2;
// The shells the player carries for the run: two reloads of the duplet
// and three chambers of the drum, with some over.
constexpr int shotgun_carried_shells = 8;
// The box of carry_demo_cartridges: the player's inventory names its
// items weakly.
gtl::intrusive_ptr<uobject> s_box;

// The run's frames, each after `watch` saw the weapon; false when `done`
// did not come within the limit.
struct shotgun_frames {
    void (*frame)();
    // Each call of until gets the whole limit anew, so a script with several waits may run several
    // times this many frames.
    int limit;
    // Does nothing by default, since until calls it after each frame and calling an empty
    // std::function throws.
    std::function<void()> watch = [] {};
    bool until(const std::function<bool()>& done) const
    {
        // The condition is asked before each frame, so one that already holds costs no frame and
        // no watch call.
        for (int i = 0; i < limit; ++i) {
            if (done())
                return true;
            frame();
            watch();
        }
        // Asked once more so that the last frame counts: a limit of 2 gives ask, frame, ask,
        // frame, ask.
        return done();
    }
};

// Down and up go out with no frame between them, a tap; the drum's shot holds the key over frames
// instead.
void press_shotgun_key(weapon_magazined* gun, u32 key)
{
    (void)gun->action(key, shotgun_key_down, 0);
    (void)gun->action(key, shotgun_key_up, 0);
}

// The target state counts too: a gun still in state 0 with another state already requested is not
// at rest.
bool shotgun_at_rest(const weapon_magazined* gun) { return gun->current_state() == 0 && gun->target_state() == 0; }

void run_demo_duplet(weapon_duplet* gun, const shotgun_frames& base, demo_shotgun_result& result)
{
    // Works on a copy, so the watch set here, which refers to this call's locals, does not stay in
    // the caller's frames.
    shotgun_frames frames = base;
    auto* view = static_cast<weapon_duplet_hud_item*>(gun->hud_item());
    frames.watch = [&] {
        const u8 s = gun->current_state();
        if (s == 9)
            result.reload_states |= 1;
        else if (s >= duplet_data::load_double && s <= duplet_data::close_breech)
            result.reload_states |= 1u << (s - duplet_data::load_double + 1);
        if (view)
            result.smoke_drawn = view->smokes_rendered;
    };
    result.smoke_made = view && view->smokes[0] && view->smokes[1];
    // The count is set directly, not by a reload, so the script starts from two shells whatever
    // the gun held.
    gun->ammo_loaded(2);
    gun->sync_barrels(true);
    press_shotgun_key(gun, shotgun_fire_key);
    // The count alone would end the wait while the shot is still playing out; the next press is
    // meant for a gun at rest.
    if (!frames.until([&] { return gun->ammo_loaded() == 1 && shotgun_at_rest(gun); }))
        return;
    result.after_left = gun->ammo_loaded();
    result.left_barrel_fired = gun->shell_fired[duplet_data::left];
    press_shotgun_key(gun, shotgun_fire_key);
    // Emptied, the gun asks for its reload at once ("auto_reload").
    if (!frames.until([&] { return gun->ammo_loaded() == 0; }))
        return;
    result.after_right = gun->ammo_loaded();
    result.right_barrel_fired = gun->shell_fired[duplet_data::right];
    // The empty triggers only click while the breech opens.
    press_shotgun_key(gun, shotgun_fire_key);
    if (!frames.until([&] { return gun->ammo_loaded() == 2 && shotgun_at_rest(gun); }))
        return;
    result.after_reload = gun->ammo_loaded();
    press_shotgun_key(gun, shotgun_aim_key);
    // Waits for the count only, as the gun goes on to its reload from here; after_double stays
    // 0xFF if this runs out.
    if (!frames.until([&] { return gun->ammo_loaded() == 0; }))
        return;
    result.after_double = gun->ammo_loaded();
    // And it reloads again, from what the box has left.
    (void)frames.until([&] { return gun->ammo_loaded() != 0 && shotgun_at_rest(gun); });
}

// Stands between the drum's view model and the drum for its reload and
// counts the tags after which exactly one more shell is loaded. Loads are
// told apart by their tags, in firing order, not by frames: one long frame
// of a loaded machine may carry two shell tags, each loading its own shell.
class drum_tag_counter final : public uskeleton::animated_callback {
public:
    drum_tag_counter(weapon_uboynicheg* gun, u32& single_loads) : m_gun(gun), m_single_loads(single_loads)
    {
        // Without a view model nothing is hooked, and the counter stays idle.
        m_view = gun->hud_item();
        if (m_view) {
            m_drum = m_view->listener;
            m_view->listener = this;
        }
    }
    ~drum_tag_counter() override
    {
        // A view model given back meanwhile is gone, and a new one names the drum itself.
        if (m_gun->hud_item() == m_view && m_view && m_view->listener == this)
            m_view->listener = m_drum;
    }
    // The view model holds the address of this very object, so a copy would receive no tags.
    drum_tag_counter(const drum_tag_counter&) = delete;
    drum_tag_counter& operator=(const drum_tag_counter&) = delete;

    void on_event(const uskeleton::time_tag& tag, float time, float late) override
    {
        if (!m_drum)
            return;
        // The count is compared around this one forwarded call: going from 3 to 4 is a single
        // load, while 3 to 5 or no change is not. Two tags in one frame, 3 to 4 and 4 to 5, count
        // as two.
        const u32 before = m_gun->ammo_loaded();
        m_drum->on_event(tag, time, late);
        if (m_gun->ammo_loaded() == before + 1)
            ++m_single_loads;
    }

private:
    weapon_uboynicheg* m_gun;
    u32& m_single_loads;
    chud_item* m_view = nullptr;
    uskeleton::animated_callback* m_drum = nullptr;
};

void run_demo_drum(weapon_uboynicheg* gun, const shotgun_frames& base, demo_shotgun_result& result)
{
    shotgun_frames frames = base;
    // Must equal the count the gun is given below, or the first watched frame would book the
    // difference as loaded shells.
    u32 last = demo_uboynicheg_magazine / 2;
    frames.watch = [&] {
        const u32 now = gun->ammo_loaded();
        // Only rises are added. The counts are unsigned, so a shot from 6 to 5 would otherwise add
        // a huge wrapped number.
        if (now > last)
            result.drum_loads += now - last;
        last = now;
    };
    // Hooked in before the reload starts, and a local, so every return below gives the view model
    // its own listener back.
    const drum_tag_counter single_loads(gun, result.drum_single_steps);
    gun->ammo_loaded(demo_uboynicheg_magazine / 2);
    (void)gun->action(weapon_magazined::reload_action, shotgun_key_down, 0);
    (void)gun->action(weapon_magazined::reload_action, shotgun_key_up, 0);
    if (!frames.until([&] { return gun->ammo_loaded() == demo_uboynicheg_magazine && shotgun_at_rest(gun); }))
        return;
    result.drum_loaded = gun->ammo_loaded();
    (void)gun->action(shotgun_fire_key, shotgun_key_down, 0);
    // The key stays down until the count drops or the limit runs out, and is released in either
    // case.
    const bool fired = frames.until([&] { return gun->ammo_loaded() < demo_uboynicheg_magazine; });
    (void)gun->action(shotgun_fire_key, shotgun_key_up, 0);
    if (fired && frames.until([&] { return shotgun_at_rest(gun); })) {
        result.drum_after_shot = gun->ammo_loaded();
        result.drum_shells = gun->shells;
    }
}

} // namespace

weapon_magazined* demo_level_firearm(const char* name, u32 class_id)
{
    uobject* found = g_entities ? g_entities->e_find(str_shared(name)).get() : nullptr;
    weapon_magazined* gun = found ? found->dcast_weapon_magazined() : nullptr;
    // The class must match as well as the name, because demo_shotguns casts the result to the
    // concrete gun class without a further check.
    return gun && found->params && found->params->info.class_id == class_id ? gun : nullptr;
}

weapon_ammo* carry_demo_cartridges(const weapon_magazined* gun, int count)
{
    inventory* items = demo_level_player_items();
    if (!items)
        return nullptr;
    u32 class_id = CLSID_AMMO, static_id = gun->ammo_sdata_key();
    // Storing the new box lets go of the one from an earlier call. The reference stays here even
    // when the object turns out not to be ammunition.
    s_box = static_cast<uobject*>(factory_create(&class_id, &static_id));
    weapon_ammo* box = s_box ? s_box->dcast_weapon_ammo() : nullptr;
    if (!box)
        return nullptr;
    box->box_curr(count);
    items->take_task(box);
    return box;
}

void drop_demo_cartridges() { s_box.reset(); }

bool hold_demo_firearm(weapon_magazined* gun, void (*frame)(), int frame_limit)
{
    inventory* items = demo_level_player_items();
    if (!items)
        return false;
    const shotgun_frames frames{frame, frame_limit};
    items->take_task(gun->dcast_inventory_item());
    // Being taken shows as the gun gaining a parent, which may need frames; only then is its slot
    // asked for.
    if (!frames.until([&] { return gun->parent.get() != nullptr; }))
        return false;
    if (items->active_item(0, 0, 0) != gun->dcast_inventory_item())
        items->action_slot(gun->dcast_inventory_item()->item_slot(), 0, 0);
    // The view model is part of the condition because the scripts read it and hook into its tags
    // right after this returns.
    return frames.until([&] {
        return items->active_item(0, 0, 0) == gun->dcast_inventory_item() && gun->current_state() == 0 &&
               gun->has_view_model();
    });
}

bool demo_shotgun_result::duplet_ok() const
{
    return after_left == 1 && after_right == 0 && after_reload == 2 && after_double == 0 && left_barrel_fired &&
           right_barrel_fired;
}

bool demo_shotgun_result::drum_ok() const
{
    // For a magazine of 6 this asks for 6 loaded, 3 single steps and 5 left after the shot.
    return drum_loaded == demo_uboynicheg_magazine && drum_single_steps == demo_uboynicheg_magazine / 2 &&
           drum_after_shot == demo_uboynicheg_magazine - 1;
}

demo_shotgun_result demo_shotguns(void (*frame)(), int frame_limit)
{
    demo_shotgun_result result;
    inventory* items = demo_level_player_items();
    weapon_magazined* duplet = demo_level_firearm("demo_duplet", CLSID_WEAPON_DUPLET);
    weapon_magazined* drum = demo_level_firearm("demo_uboynicheg", CLSID_WEAPON_UBOYNICHEG);
    if (!items || !duplet || !drum) {
        result.missing = !items ? "player's inventory" : !duplet ? "shotgun 'demo_duplet'" : "shotgun 'demo_uboynicheg'";
        return result;
    }
    // One box, made for the duplet's ammunition, is meant to serve both guns: 2 + 2 + 3 shells, 7
    // of the 8.
    if (!carry_demo_cartridges(duplet, shotgun_carried_shells)) {
        result.missing = "box of shells";
        return result;
    }
    const shotgun_frames frames{frame, frame_limit};
    if (!hold_demo_firearm(duplet, frame, frame_limit)) {
        result.missing = "duplet drawn in the player's hands";
        return result;
    }
    // A duplet script that stops early does not end the run; the drum still gets its turn and its
    // own verdict.
    run_demo_duplet(static_cast<weapon_duplet*>(duplet), frames, result);
    if (!hold_demo_firearm(drum, frame, frame_limit)) {
        result.missing = "drum shotgun drawn in the player's hands";
        return result;
    }
    run_demo_drum(static_cast<weapon_uboynicheg*>(drum), frames, result);
    return result;
}

bool print_demo_shotguns(const demo_shotgun_result& result)
{
    // A missing part ends the report here, as the counts would be partly or wholly defaults.
    if (!result.missing.empty()) {
        std::printf("demo_combat: the level has no %s\n", result.missing.c_str());
        return false;
    }
    if (result.duplet_ok())
        std::printf("demo_combat: the duplet fired left, right and both and reloaded %u shells\n", result.after_reload);
    else
        std::printf("demo_combat: the duplet held %u, %u, %u, %u after its left, right, reload and double steps\n",
                    result.after_left, result.after_right, result.after_reload, result.after_double);
    if (result.drum_ok())
        std::printf("demo_combat: the drum shotgun loaded %u shells one by one and fired\n", result.drum_single_steps);
    else
        std::printf("demo_combat: the drum shotgun loaded to %u in %u single steps and held %u after its shot\n",
                    result.drum_loaded, result.drum_single_steps, result.drum_after_shot);
    return result.duplet_ok() && result.drum_ok();
}

} // namespace vfx
