/*
 * Runs a worn device through dressing, idle and removing, and reads and writes its record and
 * level data. A request from the inventory enters do_state_switch, which starts the motion and its
 * reactions; the end of that motion comes back through on_animation_end, which moves the state on.
 * So states 1 and 2 last until a motion end arrives, while the silent and load roads set the final
 * state directly. The view model plays the camera tracks and is reached through device_hud. The
 * state, the activated flag and the silent mode are separate values, and not every road changes
 * all of them.
 */
#include "game/items/device.h"

#include "animation/motion/time_tag.h"
#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "objects/base/object_sounds.h"
#include "physics/shells/physics_shell.h"
#include "sound/sound_fields.h"
#include "sound/sound_manager.h"
#include "vEdiroz/game/camera_manager.h"
#include "vEdiroz/level/igame_level.h"

namespace {

// The type label of a track key; loading and saving share it so that both name the same kind.
constexpr const char* track_kind = "camera_track, str_shared";

str_shared r_track(u_archive& in, const char* key)
{
    // The precache result is dropped, so a record goes on loading whatever it reports about the
    // track.
    const str_shared name = archive_fields::r_reference(in, 0, key, track_kind);
    (void)camera_manager::precache_track(name, false);
    return name;
}

void r_motion_set(u_archive& in, const char* key, chud_item_container::motions_t& set,
                  const gtl::intrusive_ptr<urender::model>& view)
{
    chud_item_container::load_motions(set, in.r_str(0, key), view);
}

} // namespace

// ---- the view model ----------------------------------------------------------------------------

void device_hud_item::static_params::load(u_archive& in, const gtl::intrusive_ptr<urender::model>& model, u16)
{
    chud_item::static_params::load(in, model);
    camera_track_idle = r_track(in, "camera_track_idle");
    camera_track_dress = r_track(in, "camera_track_dress");
    camera_track_remove = r_track(in, "camera_track_remove");
}

void device_hud_item::static_params::save(u_archive& out) const
{
    chud_item::static_params::save(out);
    out.w_str(0, "camera_track_idle", track_kind, camera_track_idle);
    out.w_str(0, "camera_track_dress", track_kind, camera_track_dress);
    out.w_str(0, "camera_track_remove", track_kind, camera_track_remove);
}

void device_hud_item::on_load_static_data()
{
    // The base class works through its own item_params, so the pointer is handed over before its
    // step runs.
    item_params = params;
    chud_item::on_load_static_data();
}

void device_hud_item::play_track(const str_shared& name)
{
    (void)play_camera_track(*this, name, true, 0, 0, -1, -1);
}

void device_hud_item::on_idle()
{
    if (params)
        play_track(params->camera_track_idle);
}

void device_hud_item::on_dress()
{
    if (!params)
        return;
    // play_track reuses a track that is already playing, so without this stop a second dressing
    // would go on in the middle of the old shake. The idle and remove tracks accept that reuse.
    stop_camera_track(*this, params->camera_track_dress);
    play_track(params->camera_track_dress);
}

void device_hud_item::on_remove()
{
    if (params)
        play_track(params->camera_track_remove);
}

void device_hud_item::on_silent_play(const str_shared& name)
{
    // find_seq reports a missing name as a negative number. The test has to precede the cast: -1
    // as u32 would be sequence 4294967295.
    const int seq = find_seq(name);
    if (seq >= 0)
        dest_seq(u32(seq), 1.0f, true, nullptr);
}

// ---- the record --------------------------------------------------------------------------------

void device::static_params::load(u_archive& in, u16 version)
{
    inventory_item_object::static_params::load(in, version);
    chud_item_container::static_params::load(in, version);
    ui.load(in);
    snd_dress = r_sound(in, 0, "snd_dress");
    snd_remove = r_sound(in, 0, "snd_remove");
    // The sets are resolved against hud_model, a member of the base parts, so these lines must
    // stay below the base loads.
    r_motion_set(in, "device_time_anim", device_time_anim, hud_model);
    r_motion_set(in, "device_dress_anim", device_dress_anim, hud_model);
    r_motion_set(in, "device_remove_anim", device_remove_anim, hud_model);
    r_motion_set(in, "device_idle_anim", device_idle_anim, hud_model);
    snd_idle = r_sound(in, 0, "snd_idle");
    hud_device_id = in.r_u32(0, "hud_device_id");
    dress_by_event = in.r_bool(0, "dress_by_event");
    event_dress = in.r_str(0, "event_dress");
}

void device::static_params::save(u_archive& out) const
{
    inventory_item_object::static_params::save(out);
    chud_item_container::static_params::save(out);
    ui.save(out);
    // Sounds and motion sets go out as names only; what load resolved from them is rebuilt at the
    // next load.
    out.w_str(0, "snd_dress", "sound", snd_dress.name());
    out.w_str(0, "snd_remove", "sound", snd_remove.name());
    out.w_str(0, "device_time_anim", "stringz", device_time_anim.name);
    out.w_str(0, "device_dress_anim", "stringz", device_dress_anim.name);
    out.w_str(0, "device_remove_anim", "stringz", device_remove_anim.name);
    out.w_str(0, "device_idle_anim", "stringz", device_idle_anim.name);
    out.w_str(0, "snd_idle", "sound", snd_idle.name());
    out.w_u32(0, "hud_device_id", "u32", hud_device_id);
    out.w_bool(0, "dress_by_event", "bool", dress_by_event);
    out.w_str(0, "event_dress", "stringz", event_dress);
}

// ---- the world object --------------------------------------------------------------------------

device::~device()
{
    m_idle_sound.stop();
}

void device::on_load_static_data()
{
    inventory_item_object::on_load_static_data();
    ui_params(params ? &device_params().ui : nullptr);
    // Each device takes its own copy, because playing fills in the sound's feedback and the record
    // is shared and const. Without a record the copy is empty, which dress_end_road reads as no
    // idle loop.
    m_idle_sound = params ? device_params().snd_idle : usound::sound();
}

void device::unload_dynamic()
{
    inventory_item_object::unload_dynamic();
    chud_item_container::unload_dynamic();
    m_idle_sound.stop();
}

void device::load_dynamic(u_archive& in, u16 version)
{
    inventory_item_object::load_dynamic(in, version);
    chud_item_container::load_dynamic(in, version);
    m_silent = in.r_bool(0, "silent_mode");
}

void device::save_dynamic(u_archive& out)
{
    inventory_item_object::save_dynamic(out);
    chud_item_container::save_dynamic(out);
    out.w_bool(0, "silent_mode", "bool", m_silent);
}

void device::load_active(u_archive& in, u16 version)
{
    inventory_item_object::load_active(in, version);
    // The byte is not read by itself but follows bit 0 of flags0, so the base part, which brings
    // the flags back, must load first.
    activated = (flags0 & activated_flag) ? 1 : 0;
}

void device::activated_flag_to(bool on)
{
    activated = on ? 1 : 0;
    // Only bit 0 changes: flags0 of 4 becomes 5 when switched on and 4 again when switched off.
    // Writing one of the two values without the other would make activated_item() disagree with
    // the saved game.
    flags0 = u8(on ? flags0 | activated_flag : flags0 & ~activated_flag);
}

void device::update_state(u32 dt)
{
    inventory_item_object::update_state(dt);
    chud_item_container::update_state(parent.get());
}

bool device::hit(hit_info& h)
{
    // A hit the entity refuses costs no condition.
    if (!inventory_item_object::hit(h))
        return false;
    (void)hit_condition(h.power);
    return true;
}

void device::use_begin(const object_ref& user)
{
    // Only state 0 refuses the use. A device never switched is in state 127 and passes, so
    // deactivated_state(), which covers both, is not the same test.
    if (current_state() == state_deactivated)
        return;
    inventory_item_object::use_begin(user);
}

void device::on_before_independent(const object_ref& old_parent, const parent_context& context)
{
    inventory_item_object::on_before_independent(old_parent, context);
    chud_item_container::on_before_independent();
}

void device::on_after_child(const object_ref& new_parent, const parent_context& context)
{
    inventory_item_object::on_after_child(new_parent, context);
    chud_item_container::on_after_child();
}

void device::create_physics_shell(int kind, u16 group, const u_vector16<str_shared>& fixed_bones, const _matrix* pose)
{
    centity::create_physics_shell(kind, group, fixed_bones, pose);
    // The base call may leave no shell. When there is one, group 8 is set last and so wins over
    // the group passed in.
    if (physics_shell)
        physics_shell->set_collision_group(item_collision_group);
}

bool device::holder_is_player() const
{
    const uobject* player = g_level ? g_level->player() : nullptr;
    const uobject* holder = parent.get();
    // With no holder the answer is true only while the level has no player either; a device lying
    // in the world of a running game gives false, as does an NPC's.
    return holder ? holder == player : player == nullptr;
}

void device::notify_busy(bool busy)
{
    // A device that no inventory holds has nobody to tell.
    if (::inventory* items = holding_inventory())
        items->notify_busy(busy);
}

bool device::is_item_busy() const
{
    const u8 state = current_state();
    // 6 and 7 are plain numbers because the derived kinds name them, such as the night vision's
    // two switching states. A kind that uses them for something else would count as busy there
    // too.
    return state == state_dressing || state == state_removing || state == 6 || state == 7;
}

// ---- the motions -------------------------------------------------------------------------------

void device::play_set(const motions_t& set)
{
    if (params && !device_params().disable_hud_anim)
        (void)hud_anim_play(hud_visible(), set, true, -1);
}

void device::play_anim_dress()
{
    if (params)
        play_set(device_params().device_dress_anim);
}

void device::play_anim_idle(bool)
{
    if (params)
        play_set(device_params().device_idle_anim);
}

void device::play_anim_remove()
{
    if (params)
        play_set(device_params().device_remove_anim);
}

void device::play_anim_time()
{
    if (params)
        play_set(device_params().device_time_anim);
}

void device::play_idle()
{
    if (device_hud_item* view = device_hud())
        view->on_idle();
}

void device::device_state_idle()
{
    // Restarts the idle motion and camera track only when worn, so a call during dressing or
    // removing cannot cut that motion short.
    if (!activated_state())
        return;
    play_anim_idle(false);
    play_idle();
}

// May create the view model as a side effect for the player's device. For others it returns the
// one already lent or null, so callers test the result.
device_hud_item* device::device_hud()
{
    // Only the player's device may be lent its record's view model: an
    // NPC's would take it from the player's devices of the record and play
    // its camera tracks on the player's view.
    chud_item* view = hud_visible() ? create_hud_item(0) : hud_item();
    // Every view model a device kind's manager lends is a device_hud_item.
    return static_cast<device_hud_item*>(view);
}

// ---- the operations the inventory asks ---------------------------------------------------------

bool device::activate()
{
    // An NPC's device skips the state machine: its state number stays as it was and only the flag
    // below tells that it is worn.
    if (holder_is_player()) {
        do_state_switch(state_dressing, 1);
        chud_item_container::activate(parent.get());
    }
    activated_flag_to(true);
    return true;
}

void device::deactivate()
{
    // The switch comes first because the remove reaction still uses the view model. The flag is
    // cleared at once, so activated_item() is already false while state 2 plays out.
    do_state_switch(state_removing, 1);
    chud_item_container::deactivate();
    m_idle_sound.stop();
    activated_flag_to(false);
}

bool device::activate_silent()
{
    // The qualified call bypasses the virtual do_state_switch, so no dress or remove reaction runs
    // and the idle motion has to be started by hand. The activated flag is not set here.
    operable_item::do_state_switch(state_activated, 1);
    play_anim_idle(false);
    return true;
}

bool device::deactivate_silent()
{
    operable_item::do_state_switch(state_deactivated, 1);
    play_anim_idle(false);
    return true;
}

void device::activate_on_load()
{
    operable_item::do_state_switch(state_activated, 0);
    play_anim_idle(false);
    // An empty hook in this class; a kind with effects of its own restores them here.
    silent_activation();
}

// ---- the state machine -------------------------------------------------------------------------

void device::do_state_switch(u8 state, int flag)
{
    // Read before the base call, which overwrites it.
    const u8 previous = current_state();
    operable_item::do_state_switch(state, flag);
    switch (state) {
    case state_activated: switch2_active(); break;
    case state_removing:
        // A repeated removal restarts the motion but not the camera track and sound.
        if (previous != state_deactivated && previous != state_removing)
            on_remove();
        play_anim_remove();
        break;
    case state_dressing:
        if (!m_silent) {
            play_anim_dress();
            on_dress(0);
            break;
        }
        operable_item::do_state_switch(state, flag);
        // The silent road still gives the dress reaction; only the motion differs. The state
        // remains 1 until on_animation_end moves it to 3.
        on_dress(0);
        play_anim_idle(false);
        break;
    default: break;
    }
}

void device::play_holder_sound(const usound::sound& sound) const
{
    if (!g_sound || sound.definition.expired())
        return;
    // play needs a sound it can change and the record's is const. The copy dies with this call, so
    // nothing here can stop the sound later.
    usound::sound copy = sound;
    const uobject* holder = parent.get();
    g_sound->play(copy, obj_play_params(object_ref(const_cast<uobject*>(holder)), 0, 0, 0.0f));
}

void device::on_dress(int by_event)
{
    // Lets one of the two callers through. With dress_by_event false, the call with 0 at the start
    // of dressing passes and the tag's call with 1 returns; with it true, the reverse. The
    // reaction thus never comes from both.
    if (!params || device_params().dress_by_event != (by_event != 0))
        return;
    if (!holder_is_player())
        return;
    if (device_hud_item* view = device_hud())
        view->on_dress();
    play_holder_sound(device_params().snd_dress);
}

void device::on_remove()
{
    if (device_hud_item* view = device_hud()) {
        view->on_idle();
        view->on_remove();
    }
    if (!holder_is_player() || !params)
        return;
    play_holder_sound(device_params().snd_remove);
}

void device::on_event(const uskeleton::time_tag& tag, float time, float late)
{
    // The size test matters when the record names no event: a nameless tag would then equal the
    // empty event_dress and dress the device.
    if (params && tag.name.size() != 0 && tag.name == device_params().event_dress)
        on_dress(1);
    chud_item_container::on_event(tag, time, late);
}

void device::on_animation_end(const str_shared&, s32)
{
    switch (current_state()) {
    case state_activated:
        rlog("!idle animation of %s is expected to be looped!", name().c_str());
        break;
    case state_removing:
        // The state is already 0 when on_remove_end runs, so an override sees the device as off.
        do_state_switch(state_deactivated, 1);
        on_remove_end();
        break;
    case state_dressing:
        if (m_silent)
            pick_silent_idle();
        dress_end_road();
        break;
    default: break;
    }
}

// The silent road shows no dress motion: an idle motion of the set, drawn
// by the container's generator, starts at once instead.
void device::pick_silent_idle()
{
    const motions_t* set = params ? &device_params().device_idle_anim : nullptr;
    // An empty set would make the remainder below a division by zero.
    if (!set || set->count == 0)
        return;
    // With three motions a draw of 7 gives 7 % 3 = 1, the second name.
    const str_shared& motion = set->names[next_random() % set->count];
    if (device_hud_item* view = device_hud())
        view->on_silent_play(motion);
    // The container is told of the motion even when there is no view model to show it.
    hud_anim_set(motion, -1);
}

void device::dress_end_road()
{
    // State 3 comes first, since it starts the idle motion; the idle camera track and the loop
    // follow. The early return below skips only the loop.
    do_state_switch(state_activated, 1);
    on_dress_end();
    if (m_idle_sound.definition.expired() || !g_sound)
        return;
    const uobject* holder = parent.get();
    // Played from the member, not a copy, so that deactivate, unload_dynamic and the destructor
    // can stop it.
    g_sound->play(m_idle_sound, obj_play_params(object_ref(const_cast<uobject*>(holder)), 1, 0, 0.0f));
    // A voice that has ended already is let go; a live one is set to full volume. Feedback may
    // also be null, when neither branch applies.
    if (m_idle_sound.feedback && m_idle_sound.feedback->finished())
        m_idle_sound.feedback.reset();
    else if (m_idle_sound.feedback)
        m_idle_sound.feedback->volume(1.0f);
}
