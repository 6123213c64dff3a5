/*
 * Runs the player's map as a hand-held item that moves between resting views through transition
 * motions. Buttons and the inventory's calls leave requests in m_states; process_action turns them
 * into a transition once the state rests, do_state_switch starts that state's motion and sound,
 * and end_motion brings in the next state when the motion ends. Alongside this, update_state turns
 * the pointer to the way point and passes the texts to the view model, while motion tags light the
 * wick and put it out.
 */
#include "game/items/map/player_map.h"

#include "animation/motion/time_tag.h"
#include "animation/player/animated_control.h"
#include "animation/player/skeleton_adv.h"
#include "animation/skeleton/skeleton.h"
#include "core/archive/serializable_callback.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "game/hud/chudmanager.h"
#include "game/items/map/map_pointer.h"
#include "objects/base/cplayer.h"
#include "objects/base/object_sounds.h"
#include "sound/sound_fields.h"
#include "sound/sound_manager.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_camera.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/camera_manager.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"

namespace {

using states = player_map_states;

// The target must be the address of the uobject part, since the cast back starts there. An object
// that proves not to be a player map is ignored.
void update_textures_target(void* target)
{
    inventory_item* item = static_cast<uobject*>(target)->dcast_inventory_item();
    if (player_map* map = item ? item->dcast_player_map() : nullptr)
        map->do_update_textures();
}

// The flag exists only so that the registration runs during static initialisation; its value is
// not read.
[[maybe_unused]] const bool s_update_textures_registered = serializable_calltarget_registry_instance().append(
    "player_map:do_update_textures", &update_textures_target, serializable_callback::kind_object);

// Both queueing and removal build the callback here, so the two agree on object, mark and
// function. The cast to uobject matches the one update_textures_target undoes.
serializable_callback update_textures_callback(player_map& map)
{
    return serializable_callback(static_cast<uobject*>(&map), serializable_callback::mark_object,
                                 &update_textures_target);
}

// The rate at which a next level's reset lets the world model's motions
// and blends go: at once.
constexpr float next_level_fade_rate = 1001.0f;

// The pointer's smoothing (map_pointer::angle_lerp_var).
constexpr float pointer_min_speed = 0.15f, pointer_max_speed = 20.0f, pointer_range = 5.0f;

} // namespace

// The position is the motion's number: load, save and play_set index names and motions alike, so a
// name moved here must move in the enumeration too. Each view's idle, walk and run must stay side
// by side for resting_motion.
const char* const player_map::motion_names[motion_count] = {
    "anim_map_0_draw",    "anim_map_0_holster", "anim_map_1_holster", "anim_map_2_holster", "anim_map_3_holster",
    "anim_map_0_idle",    "anim_map_0_walk",    "anim_map_0_run",     "anim_map_0_to_1",    "anim_map_0_to_2",
    "anim_map_0_sprint",  "anim_map_1_idle",    "anim_map_1_walk",    "anim_map_1_run",     "anim_map_1_to_0",
    "anim_map_1_to_3",    "anim_map_2_idle",    "anim_map_2_walk",    "anim_map_2_run",     "anim_map_2_to_0",
    "anim_map_2_to_3",    "anim_map_3_idle",    "anim_map_3_walk",    "anim_map_3_run",     "anim_map_3_to_1",
    "anim_map_3_to_2",    "anim_flame_in",      "anim_flame_idle",    "anim_flame_out",
};

const char* const player_map::sound_names[sound_count] = {
    "snd_map_0_draw", "snd_map_0_holster", "snd_map_0_to_1", "snd_map_0_to_2",   "snd_map_1_to_0",
    "snd_map_1_to_3", "snd_map_2_to_0",    "snd_map_2_to_3", "snd_map_3_to_1",   "snd_map_3_to_2",
    "map_change_sound", "mission_change_sound",
};

// ---- the record --------------------------------------------------------------------------------

void player_map::static_params::load(u_archive& in, u16 version)
{
    inventory_item_object::static_params::load(in, version);
    chud_item_container::static_params::load(in, version);
    // The reading order here is the writing order in save; a field added to one needs the same
    // place in the other.
    for (u32 i = 0; i < motion_count; ++i)
        chud_item_container::load_motions(motions[i], in.r_str(0, motion_names[i]), hud_model);
    for (u32 i = 0; i < sound_count; ++i)
        sounds[i] = r_sound(in, 0, sound_names[i]);
    start_wick = in.r_str(0, "start_wick");
    stop_wick = in.r_str(0, "stop_wick");
    milestone_change_trk = in.r_str(0, "milestone_change_trk");
    (void)camera_manager::precache_track(milestone_change_trk, false);
    map_texture_name = in.r_str(0, "map_texture");
    // An empty name makes no texture, which is why do_update_textures tests for one before
    // copying.
    if (map_texture_name.size() != 0)
        urender::create_as_file(map_texture, map_texture_name.c_str());
}

void player_map::static_params::save(u_archive& out) const
{
    inventory_item_object::static_params::save(out);
    chud_item_container::static_params::save(out);
    for (u32 i = 0; i < motion_count; ++i)
        out.w_str(0, motion_names[i], "stringz", motions[i].name);
    for (u32 i = 0; i < sound_count; ++i)
        out.w_str(0, sound_names[i], "sound", sounds[i].name());
    out.w_str(0, "start_wick", "stringz", start_wick);
    out.w_str(0, "stop_wick", "stringz", stop_wick);
    out.w_str(0, "milestone_change_trk", "stringz", milestone_change_trk);
    out.w_str(0, "map_texture", "stringz", map_texture_name);
}

// States 12 to 19 come in pairs, there and back: 12 goes from view 0 to view 1 and 13 returns. Two
// states share each flame motion, so the motion alone does not tell which state is running.
u32 player_map::transition_motion(u8 state)
{
    switch (state) {
    case 7: return draw_0;
    case 8: return holster_0;
    case 9: return holster_1;
    case 10: return holster_2;
    case 11: return holster_3;
    case 12: return to_1_from_0;
    case 13: return to_0_from_1;
    case 14: return to_2_from_0;
    case 15: return to_0_from_2;
    case 16: return to_3_from_1;
    case 17: return to_1_from_3;
    case 18: return to_3_from_2;
    case 19: return to_2_from_3;
    case 20:
    case 21: return flame_in;
    case 22:
    case 23: return flame_out;
    default: return no_motion;
    }
}

// The four holster states share one sound. The flame states 20 to 23 have none and fall to the
// default.
u32 player_map::transition_sound(u8 state)
{
    switch (state) {
    case 7: return snd_draw;
    case 8:
    case 9:
    case 10:
    case 11: return snd_holster;
    case 12: return snd_0_to_1;
    case 13: return snd_1_to_0;
    case 14: return snd_0_to_2;
    case 15: return snd_2_to_0;
    case 16: return snd_1_to_3;
    case 17: return snd_3_to_1;
    case 18: return snd_2_to_3;
    case 19: return snd_3_to_2;
    default: return no_motion;
    }
}

// Resting states 1 to 4 show views 0 to 3, hence the index of state - 1. Walking wins over running
// and running over sprinting, and only view 0 has a sprint motion. State 3 while running gives
// idle_2 + 2, which is anim_map_2_run.
u32 player_map::resting_motion(u8 state, bool walking, bool running, bool sprinting)
{
    static constexpr u32 idles[4] = {idle_0, idle_1, idle_2, idle_3};
    if (state < 1 || state > 4)
        return no_motion;
    const u32 idle = idles[state - 1];
    if (walking)
        return idle + 1;
    if (running)
        return idle + 2;
    return state == 1 && sprinting ? u32(sprint_0) : idle;
}

// ---- the world object --------------------------------------------------------------------------

player_map::~player_map()
{
    // A queued texture update names this object, so it must leave the queue before the object
    // goes. The game itself may already be gone at this point.
    if (g_game)
        g_game->serial_callbacks.remove(update_textures_callback(*this));
    m_texts.clear();
}

void player_map::on_load_static_data()
{
    inventory_item_object::on_load_static_data();
}

void player_map::unload_dynamic()
{
    inventory_item_object::unload_dynamic();
    chud_item_container::unload_dynamic();
    // Takes back a texture update that is still waiting.
    queue_update_textures(false);
    m_texts.clear();
}

void player_map::load_dynamic(u_archive& in, u16 version)
{
    inventory_item_object::load_dynamic(in, version);
    chud_item_container::load_dynamic(in, version);
    // The base's switch is called directly, so loading plays no motion or sound, touches no popup
    // and logs nothing. The map comes out of a load put away, whatever the calls above restored.
    operable_item::do_state_switch(states::put_away, 1);
    // The override normally tells m_states about this switch; as it was passed by, that has to be
    // done by hand.
    m_states.on_switch(states::put_away);
    m_states.reset_steps();
}

void player_map::save_dynamic(u_archive& out)
{
    inventory_item_object::save_dynamic(out);
}

void player_map::load_active(u_archive& in, u16 version)
{
    inventory_item_object::load_active(in, version);
    // After a failure in the base part the texts are not read at all, and the list stays as it
    // was.
    if (!in.failed())
        m_texts.load(in);
}

void player_map::save_active(u_archive& out)
{
    inventory_item_object::save_active(out);
    m_texts.save(out);
}

void player_map::on_before_independent(const object_ref& old_parent, const parent_context& context)
{
    inventory_item_object::on_before_independent(old_parent, context);
    chud_item_container::on_before_independent();
}

void player_map::on_after_child(const object_ref& new_parent, const parent_context& context)
{
    inventory_item_object::on_after_child(new_parent, context);
    chud_item_container::on_after_child();
}

void player_map::nl_reset()
{
    // The texts go in any state; only the cutting short below depends on the map being drawn.
    m_texts.clear();
    if (current_state() != states::drawing)
        return;
    // The draw ends at once: the map's own world model lets every motion
    // and blend go, and the pending end of the view model's motion is
    // forgotten.
    uskeleton::skeleton* control = skeleton();
    if (animated_control* motions = control ? control->is_animated() : nullptr) {
        if (uskeleton::skeleton_adv* blends = motions->try_skeleton_adv())
            (void)blends->blend_fade(0xFFFFFFFF, next_level_fade_rate, false);
        (void)motions->fade_motion(0xFFFFFFFF, 0xFFFF, next_level_fade_rate, 0, 0);
    }
    // This has to come before the switch, which starts a new idle motion of its own.
    hud_anim_set(str_shared(), -1);
    do_state_switch(1, 0);
}

cplayer* player_map::holder_player() const
{
    uobject* holder = parent.get();
    return holder ? holder->dcast_cplayer() : nullptr;
}

bool player_map::holder_is_player() const
{
    const uobject* player = g_level ? g_level->player() : nullptr;
    const uobject* holder = parent.get();
    // With no holder the answer is true only when there is no level player either.
    return holder ? holder == player : player == nullptr;
}

void player_map::notify_busy(bool busy)
{
    if (::inventory* items = holding_inventory())
        items->notify_busy(busy);
}

void player_map::update_state(u32 dt)
{
    inventory_item_object::update_state(dt);
    chud_item_container::update_state(parent.get());
    // A request made during a transition waits in m_states, and this call picks it up at the first
    // update that finds the state at rest.
    process_action();
    player_map_hud_item* view = map_hud();
    // Without a view model the texts keep their changed mark, so the next view model still gets
    // them.
    if (!view)
        return;
    update_pointer(*view, engine.timing().delta());
    view->update_wms(m_texts);
    m_texts.copied();
}

void player_map::update_pointer(player_map_hud_item& view, float dt)
{
    // Cleared first so that each early return leaves the flame without a way point; it is set
    // again only after way_dir has been filled.
    view.way_valid = false;
    cplayer* player = holder_player();
    _vec3<float> way = {0, 0, 0};
    // With no way point the pointer's angle is left alone, and smoothing later resumes from there.
    if (!player || !player->get_way_direction(way))
        return;
    const engine_camera& camera = engine.camera();
    m_pointer_target = map_pointer::target_angle(camera.direction.x, camera.direction.z, way.x, way.z);
    // The speed grows with the distance: 1 radian off gives 1 x 19.85 / 5 + 0.15 = 4.12 radians a
    // second, so a step of 0.02 seconds turns the pointer by about 0.082.
    m_pointer_angle = map_pointer::angle_lerp_var(m_pointer_angle, m_pointer_target, pointer_min_speed,
                                                  pointer_max_speed, pointer_range, dt);
    // The smoothed angle lies within -pi to pi but is sent as 0 to 360: -1 radian goes out as
    // about 302.7 degrees.
    hud_anim_param(str_shared("pointer"), map_pointer::degrees(m_pointer_angle));
    view.way_dir = {way.x, way.y, way.z, 0};
    view.way_valid = true;
}

// ---- the inventory's calls ---------------------------------------------------------------------

bool player_map::activate()
{
    chud_item_container::activate(parent.get());
    m_states.ask(states::toggle);
    // The draw starts here only if the state rests; otherwise the request stays for update_state.
    process_action();
    activated = 1;
    return true;
}

void player_map::deactivate()
{
    const u8 state = current_state();
    // During a transition only the motion is stopped: the wick, the milestone notice and the
    // activated mark are left as they are.
    if (!states::rests(state)) {
        hud_anim_stop();
        return;
    }
    // A map that is already put away is only logged, and still goes through the clearing up below.
    if (state == states::put_away) {
        rlog("!P double deactivation of player map");
    } else {
        m_states.ask(states::toggle);
        hud_anim_stop();
        process_action();
    }
    wick(false);
    if (cplayer* player = holder_player())
        player->notify_milestone(0);
    chud_item_container::deactivate();
    activated = 0;
}

bool player_map::action_left_hand(u32 slot, int)
{
    if (slot != lighter_slot)
        return false;
    // The press is kept even during a transition and acted on later, unlike presses that come
    // through action.
    m_states.press_lighter();
    process_action();
    return true;
}

bool player_map::action(u32 kind, u32 flags, u32)
{
    (void)on_action(kind, flags);
    const u8 state = current_state();
    // Presses are dropped, not kept, while the map is away or in a transition. The result is false
    // on every path, whether or not a press was taken.
    if (state == states::put_away || !states::rests(state))
        return false;
    if ((flags & 1u) != 0) {
        if (kind == aim_action)
            m_states.press_aim();
        else if (kind == fire_action)
            m_states.press_lighter();
    }
    process_action();
    return false;
}

void player_map::process_action()
{
    // The one gate for all requests: nothing starts from a state that does not rest, so a running
    // transition is not cut off by a new one.
    if (!m_states.any_pending() || !states::rests(current_state()))
        return;
    const int notice = m_states.milestone_notice();
    uobject* level_player = g_level ? g_level->player() : nullptr;
    // A negative notice means there is nothing to tell. The notice goes to the level's player, who
    // need not be the holder.
    if (cplayer* player = notice >= 0 && level_player ? level_player->dcast_cplayer() : nullptr)
        player->notify_milestone(notice);
    const u32 transition = m_states.process(current_state());
    if (transition != states::none)
        do_state_switch(u8(transition), 1);
}

// ---- the states --------------------------------------------------------------------------------

void player_map::do_state_switch(u8 state, int flag)
{
    // Putting away plays nothing here, as both ranges below leave that state out; only the
    // bookkeeping is told.
    if (state == states::put_away)
        m_states.on_switch(state);
    if (state >= 1 && state <= states::in_flames) {
        play_idle_anim(state);
        if (states::shows_popup(state))
            if (chudmanager* hud = game_hud())
                hud->show_map_popup();
    } else if (state >= states::drawing) {
        if (states::hides_popup(state))
            if (chudmanager* hud = game_hud())
                hud->hide_map_popup();
        play_set(transition_motion(state));
        play_sound(transition_sound(state));
    }
    if (current_state() != state)
        rlog("player map %s: state %u", name().c_str(), u32(state));
    // The base switches last, so everything above still sees the old state in current_state().
    // That is why the new state is handed to play_idle_anim as an argument.
    operable_item::do_state_switch(state, flag);
}

// A holder that is no player, or no holder at all, gets the plain idle.
void player_map::play_idle_anim(u8 state)
{
    const cplayer* player = holder_player();
    const bool walking = player && player->state_walk();
    const bool running = player && !walking && player->state_run();
    const bool sprinting = player && player->state_sprint();
    play_set(resting_motion(state, walking, running, sprinting));
}

void player_map::play_set(u32 set)
{
    const static_params* record = map_params();
    // The range test also stops the no_motion answer of the lookups from being used as an index.
    if (!record || set >= motion_count || record->disable_hud_anim)
        return;
    (void)hud_anim_play(hud_visible(), record->motions[set], true, -1);
}

void player_map::play_sound(u32 which)
{
    const static_params* record = map_params();
    if (!record || which >= sound_count || !g_sound)
        return;
    usound::sound& sound = record->sounds[which];
    // A sound still playing is left to finish and the new request is dropped. The feedback lives
    // in the record's sound, not in the map.
    if (sound.feedback && !sound.feedback->finished())
        return;
    sound.feedback.reset();
    if (sound.definition.expired())
        return;
    g_sound->play(sound, obj_play_params(object_ref(parent.get()), 0, 0, 0.0f));
}

void player_map::on_animation_end(const str_shared&, s32)
{
    // A motion the switch below starts may end at once (a resting motion
    // the view model plays in no time): its end is not taken again inside
    // this one, else the switches recurse without end.
    if (m_ending_motion)
        return;
    m_ending_motion = true;
    end_motion();
    m_ending_motion = false;
}

void player_map::end_motion()
{
    // This must be asked before the switch below changes the state. The texture copy is queued for
    // the game's callbacks instead of being made inside the motion's end.
    if (current_state() == states::drawing && map_hud())
        queue_update_textures(true);
    if (m_states.next_state() != states::none)
        do_state_switch(u8(m_states.next_state()), 1);
    // Read again because the switch may have changed it: the inventory is stepped only when the
    // map has come to rest.
    const u8 state = current_state();
    if (state >= 1 && state <= states::in_flames)
        inventory_step(parent.get(), 255, 0, 0, 0, 0, 0, 0);
}

void player_map::on_event(const uskeleton::time_tag& tag, float time, float late)
{
    const static_params* record = map_params();
    // Tags without a name go straight to the container; otherwise one could match a start_wick or
    // stop_wick left empty in the record.
    if (!hud_item() || !record || tag.name.size() == 0) {
        chud_item_container::on_event(tag, time, late);
        return;
    }
    // The two wick tags are used up here and do not reach the container.
    if (tag.name == record->start_wick)
        wick(true);
    else if (tag.name == record->stop_wick)
        wick(false);
    else
        chud_item_container::on_event(tag, time, late);
}

void player_map::wick(bool lit)
{
    player_map_hud_item* view = map_hud();
    // Without a view model the call is lost, so on_hud_item_init lights the wick again from
    // m_states when one appears.
    if (!view)
        return;
    if (lit)
        view->start_wick_particles();
    else
        view->stop_wick_particles();
}

void player_map::on_hud_item_init()
{
    chud_item_container::on_hud_item_init();
    if (m_states.lighter())
        wick(true);
}

void player_map::on_hud_item_deinit()
{
    chud_item_container::on_hud_item_deinit();
    wick(false);
}

void player_map::on_after_hud_item_destroy()
{
    inventory_step(parent.get(), 255, 0, 1, 0, 0, 0, 0);
}

// ---- the texts and milestones ------------------------------------------------------------------

void player_map::add_wm_text(const locale& text, u8 type, u8 order)
{
    // Only the text's key is kept, and deletion finds the text by that same key.
    if (!m_texts.add(text.key, type, order))
        rlog("! player map %s: the map holds %u texts already, \"%s\" is not added", name().c_str(), m_texts.limit,
             text.key.c_str());
}

void player_map::delete_wm_text(const locale& text)
{
    m_texts.remove(text.key);
}

void player_map::vs_set_milestone()
{
    play_milestone_sounds();
    play_milestone_tracks();
    const uobject* player = g_level ? g_level->player() : nullptr;
    const uobject* holder = parent.get();
    // Sounds and tracks are tried for any holder, but the refresh depends on the holder being the
    // level's player. Two null pointers also compare equal here.
    if (holder == player)
        if (chudmanager* hud = game_hud())
            hud->on_milestone_refresh();
}

void player_map::play_milestone_sounds()
{
    play_sound(map_change);
    play_sound(mission_change);
}

void player_map::play_milestone_tracks()
{
    const static_params* record = map_params();
    const u8 state = current_state();
    // The camera track is tied to the motionless views 2 and 3, which are states 3 and 4, and
    // needs a view model.
    if (!record || !hud_item() || (state != 3 && state != 4) || !g_game || !g_game->cameras)
        return;
    (void)g_game->cameras->play_track(record->milestone_change_trk, true, 0.0f, gtl::weak_ptr<uobject>(), 0, -1.0f);
}

void player_map::queue_update_textures(bool on)
{
    if (!g_game)
        return;
    // Removing before adding keeps at most one update queued for this map, however often it is
    // asked for; with on false the removal is all that happens.
    g_game->serial_callbacks.remove(update_textures_callback(*this));
    if (on)
        g_game->serial_callbacks.add(update_textures_callback(*this));
}

void player_map::do_update_textures()
{
    const static_params* record = map_params();
    // The cast relies on this map's view model being a player_map_hud_item.
    player_map_hud_item* view = static_cast<player_map_hud_item*>(create_hud_item(0));
    if (!record || !view || !view->params || !view->params->page_texture || !record->map_texture)
        return;
    // The copy goes into the page texture held by the view model's record, so it is not private to
    // this one view model.
    view->params->page_texture->copy_surface(record->map_texture.get());
}
