// The effect object's data, life time, labels, common scripts, use marking
// and attach hooks. Its script sounds live in uobject_effect_sounds.cpp.

#include "objects/effects/uobject_effect.h"

#include <cmath>

#include "animation/motion/time_tag.h"
#include "animation/player/animated_control.h"
#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "objects/base/object_scripts.h"
#include "objects/base/parent_context.h"
#include "objects/entities/entities_core.h"
#include "objects/motion/play_motion.h"
#include "objects/vs/vs_core.h"
#include "physics/forms/cform.h"
#include "sound/sound_fields.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"

namespace {

// Bits of "startup_animation_flags" and "particle_flags".
constexpr u8 startup_absolute_speed = 1u << 0;
constexpr u8 startup_hold_start_frame = 1u << 1;
constexpr u8 particles_startup = 1u << 0;
constexpr u8 particles_local_bit = 1u << 1;
constexpr u8 particles_position_only_bit = 1u << 2;

// Marks of the life-time timer. Its adds and removals all use this value, so a removal describes
// the same callback as the add; load_active arms the timer again from life_time.
constexpr u64 mark_unrestored = serializable_callback::mark_object | serializable_callback::mark_block;
constexpr s32 soft_destroy_ms = 2000;
constexpr s32 inventory_life_ms = 10000;

// Runs during static initialization and ties a text name to each effect_call wrapper. A function
// queued through self_callback should have its entry here, under a name of its own.
const bool s_effect_registered = [] {
    callback_registry& registry = serializable_calltarget_registry_instance();
    registry.append("uobject_effect:check_vs_sounds",
                    &uobject_effect::effect_call<&uobject_effect::check_vs_sounds>,
                    serializable_callback::kind_object);
    registry.append("uobject_effect:play_startup_animation",
                    &uobject_effect::effect_call<&uobject_effect::play_startup_animation>,
                    serializable_callback::kind_object);
    registry.append("uobject_effect:play_startup_particles",
                    &uobject_effect::effect_call<&uobject_effect::play_startup_particles>,
                    serializable_callback::kind_object);
    registry.append("uobject_effect:play_startup_particles_editor",
                    &uobject_effect::effect_call<&uobject_effect::play_startup_particles_editor>,
                    serializable_callback::kind_object);
    registry.append("uobject_effect:on_life_time",
                    &uobject_effect::effect_call<&uobject_effect::on_life_time>,
                    serializable_callback::kind_object);
    return true;
}();

// A non-empty name decides alone and the graph is ignored; only an empty name compares graph
// pointers. The first match wins, and the pointer is valid only while the list is unchanged.
const named_vs* find_named(const vs_callback_list& list, const str_shared& name, const vs::core* graph)
{
    for (const named_vs& entry : list)
        if (name.size() != 0 ? entry.name == name : entry.graph == graph)
            return &entry;
    return nullptr;
}

} // namespace

uobject_effect::uobject_effect() : bone_part("default")
{
    (void)s_effect_registered;
}

uobject_effect::~uobject_effect()
{
    // The deferred start-up steps name this object by pointer: one destroyed
    // before the next frame (never unloaded) withdraws them, or that frame
    // would call freed memory.
    remove_startup_steps();
    // Records left by a load that never became an unload own their sounds.
    for (vs_sound& record : vs_sounds)
        delete record.sound;
    delete common_vs;
}

// Adding and removing both build their callback here, so the object pointer has the same base type
// in both cases.
serializable_callback uobject_effect::self_callback(serializable_callback::function_type function, u64 marks)
{
    return serializable_callback(static_cast<uobject*>(this), marks, function);
}

// Without a game object nothing is queued, so the step does not run later either.
void uobject_effect::queue_deferred(serializable_callback::function_type function)
{
    if (g_game)
        g_game->frame_callbacks.add(self_callback(function, serializable_callback::mark_object));
}

// The marks must stay equal to those in queue_deferred, since the removal describes the callback
// to be taken out.
void uobject_effect::remove_deferred(serializable_callback::function_type function)
{
    if (g_game)
        g_game->frame_callbacks.remove(self_callback(function, serializable_callback::mark_object));
}

void uobject_effect::remove_startup_steps()
{
    remove_deferred(&uobject_effect::effect_call<&uobject_effect::play_startup_animation>);
    remove_deferred(&uobject_effect::effect_call<&uobject_effect::play_startup_particles>);
    remove_deferred(&uobject_effect::effect_call<&uobject_effect::play_startup_particles_editor>);
}

// Stores the speed as a whole number of steps from 0 to speed_steps. Negative values and NaN fail
// the first test and give 0, larger ones are cut to max_speed, and half of max_speed gives about
// half of speed_steps.
void uobject_effect::startup_speed(float value)
{
    const float clamped = value > 0 ? std::fmin(value, max_speed) : 0.0f;
    speed = u32(std::lround(double(clamped) / max_speed * speed_steps));
}

// ---- level data -------------------------------------------------------------

void uobject_effect::load_dynamic(u_archive& in, u16 version)
{
    // Minus one means no time limit: on_life_time_changed arms a timer only for positive values.
    life_time = -1;
    soft = false;
    life_time_end = no_time;
    sound_paused = vs_sound_paused();
    check_sounds_time = no_time;
    uobject::load_dynamic(in, version);

    bone_part = str_shared("default");
    speed = force_looped = hold_start_frame = absolute_speed = start_frame = 0;
    // From here the reads follow the order of the writes in save_dynamic. Change both together, or
    // later fields will be read from the wrong place.
    startup_animation = r_anim_str(in, 0, "startup_animation", model);
    bone_part = archive_fields::r_reference(in, 0, "bone_part", "part_id");
    start_frame = in.r_u16(0, "start_frame");
    startup_speed(in.r_fp32(0, "speed"));
    const u8 startup_flags = in.r_bool8(0, "startup_animation_flags");
    absolute_speed = (startup_flags & startup_absolute_speed) ? 1 : 0;
    hold_start_frame = (startup_flags & startup_hold_start_frame) ? 1 : 0;
    // Only the low two bits are kept, so the value is 0 to 3; a stored 6 becomes 2.
    force_looped = in.r_u8(0, "force_looped") & 3;
    // The animation starts from a frame callback, not in the middle of loading, when the fields
    // below have not been read yet.
    queue_deferred(&uobject_effect::effect_call<&uobject_effect::play_startup_animation>);

    sound.destroy();
    sound = r_sound(in, 0, "sound");
    // Maps the byte range 0 to 255 onto a volume of 0 to 2, so 255 gives 2 and 128 gives about
    // 1.004.
    sound_volume = float(in.r_u8(0, "sound_volume")) * 2.0f / 255.0f;
    // The filter and the particle name wait in locals until the rest of the data has been read,
    // and are applied near the end.
    const u8 filter = in.r_u8(0, "sound_filter");
    const str_shared effect = archive_fields::r_reference(in, 0, "particles", "particles, str_shared");
    const u8 particle_flags = in.r_bool8(0, "particle_flags");
    m_interest.load_dynamic(in);
    if (m_interest.visible())
        type_flags.fetch_or(query_flag::interest, std::memory_order_relaxed);
    in.do_r_str_array(0, "labels", labels, 0);

    vs_callback_list commons, removed;
    load_vss(in, commons, this, "commons_vs");
    load_vss(in, removed, this, "removed_vs");
    if (!commons.empty() || !removed.empty()) {
        if (!common_vs)
            common_vs = new common_vss;
        // A list that cannot grow drops the entry, whose graph goes with it.
        const auto take = [](vs_callback_list& from, vs_callback_list& to) {
            // The copy in the new list now owns the graph. Clearing the pointer in the old entry
            // keeps clear_vss from freeing a graph that is still in use.
            for (named_vs& entry : from)
                if (to.push_back(entry))
                    entry.graph = nullptr;
            clear_vss(from, 0);
        };
        take(commons, common_vs->commons);
        take(removed, common_vs->removed);
    }

    play_default_sound(filter);
    particles = effect;
    // The placement is set before the particle step is queued, so the effect starts with the right
    // local and position-only flags.
    particle_placement((particle_flags & particles_local_bit) != 0, (particle_flags & particles_position_only_bit) != 0);
    if (particle_flags & particles_startup)
        queue_deferred(&uobject_effect::effect_call<&uobject_effect::play_startup_particles>);
    set_object_flag(object_flag::visible, model || particles_model);
    // An object without a collision form, or with a static mesh as its form, is not collidable.
    collidable(cform && cform->kind != icform::kind_static_mesh);
}

void uobject_effect::save_dynamic(u_archive& out)
{
    uobject::save_dynamic(out);
    w_anim_str(out, 0, "startup_animation", "animation_str", model, startup_animation);
    w_part_str(out, 0, "bone_part", "part_id", model, bone_part);
    out.w_u16(0, "start_frame", "u16", u16(start_frame));
    out.w_fp32(0, "speed", "fp32", startup_speed());
    // Packs two 0-or-1 fields into the bits that load_dynamic tests: absolute speed alone gives 1,
    // hold alone gives 2, and both give 3.
    out.w_u8(0, "startup_animation_flags", "u8", u8(absolute_speed + 2 * hold_start_frame));
    out.w_u8(0, "force_looped", "u8", u8(force_looped));
    out.w_str(0, "sound", "sound", sound.name());
    // Rounds to the nearest byte. Volume 1 becomes 127.5 + 0.5 = 128, which loads as about 1.004
    // and saves as 128 again, so repeated saving does not drift.
    out.w_u8(0, "sound_volume", "u8", u8(std::floor(sound_volume * 0.5f * 255.0f + 0.5f)));
    out.w_u8(0, "sound_filter", "u8", u8(sound.live() ? sound.feedback->filter() : 0));
    out.w_str(0, "particles", "particles, str_shared", particles);
    // Start-up is saved as on when particles are running or no effect is named. A named effect
    // that is not running is saved as off and stays off after loading.
    const bool startup = particles_model || particles.size() == 0;
    out.w_bool8_bits(0, "particle_flags", "bool8",
           u8((startup ? particles_startup : 0) | ((object_flags & particles_local) ? particles_local_bit : 0) |
              ((object_flags & particles_position_only) ? particles_position_only_bit : 0)));
    m_interest.save_dynamic(out);
    out.do_w_str_array(0, "labels", "str_array16", labels);
    // Both lists are written even without common scripts, because load_dynamic reads both every
    // time.
    const vs_callback_list none;
    save_vss(out, common_vs ? common_vs->commons : none, "commons_vs", "Common VS");
    save_vss(out, common_vs ? common_vs->removed : none, "removed_vs", nullptr);
}

// ---- save-game data -----------------------------------------------------------

void uobject_effect::save_active(u_archive& out)
{
    uobject::save_active(out);
    // This is the full length, not the time left. An object saved with 4000 of its 10000 ms
    // remaining gets 10000 ms again after loading.
    out.w_s32(0, "life_time", "s32", life_time);
    out.w_bool(0, "soft", "bool", soft);
    save_vs_sounds(out);
}

void uobject_effect::load_active(u_archive& in, u16 version)
{
    uobject::load_active(in, version);
    // A pending timer must leave the queue before its end time is forgotten. Otherwise
    // on_life_time_changed would see no timer and add a second one.
    if (life_time_end != no_time)
        engine.timing().queue().remove(
            self_callback(&uobject_effect::effect_call<&uobject_effect::on_life_time>, mark_unrestored));
    life_time_end = no_time;
    life_time = in.r_s32(0, "life_time");
    soft = in.r_bool(0, "soft");
    // Arms a new timer from the loaded length; zero or a negative length leaves the object without
    // one.
    on_life_time_changed();
    remove_check_sounds();
    load_vs_sounds(in);
}

// Withdraws the callbacks that name this object and releases its sounds and particles before the
// base class unloads. Timers are removed while life_time_end still tells whether one is pending.
void uobject_effect::unload_dynamic()
{
    remove_check_sounds();
    if (life_time_end != no_time)
        engine.timing().queue().remove(
            self_callback(&uobject_effect::effect_call<&uobject_effect::on_life_time>, mark_unrestored));
    life_time_end = no_time;
    remove_startup_steps();
    sound.destroy();
    destroy_vs_sounds();
    queued_vs_sounds.release();
    stop_particles(0);
    // Clears the hook only if it is the one set by on_soft_destroy; a delegate set by someone else
    // stays.
    if (on_visible == fastdelegate::MakeDelegate<&uobject_effect::on_visibility>(this))
        on_visible = renderable::visible_callback();
    uobject::unload_dynamic();
}

// ---- life time ------------------------------------------------------------------

void uobject_effect::on_life_time_changed()
{
    // A length of zero or less means no end. With the engine time at 5000, a life time of 2000
    // ends at 7000.
    const u32 end = life_time > 0 ? engine.timing().engine_time() + u32(life_time) : no_time;
    if (end == life_time_end)
        return;
    if (end != no_time && life_time_end != no_time && life_time_end < end) {
        life_time_end = end;  // the pending timer fires first and re-arms
        return;
    }
    // Reached when the timer is new, cancelled or moved to an earlier time. Waiting for the old
    // timer would then be too late, so it is taken out and replaced.
    const serializable_callback timer =
        self_callback(&uobject_effect::effect_call<&uobject_effect::on_life_time>, mark_unrestored);
    if (life_time_end != no_time)
        engine.timing().queue().remove(timer);
    life_time_end = end;
    if (end != no_time)
        engine.timing().queue().add(timer, end);
}

void uobject_effect::on_life_time()
{
    // The end was moved back while the timer was pending. If it fires at 5000 and the end is now
    // 8000, it is queued again for 8000 and nothing is destroyed yet.
    if (life_time_end != no_time && life_time_end > engine.timing().engine_time()) {
        engine.timing().queue().add(
            self_callback(&uobject_effect::effect_call<&uobject_effect::on_life_time>, mark_unrestored),
            life_time_end);
        return;
    }
    // The timer has been used up, so this must be cleared before the destroy calls; unloading
    // would otherwise try to remove a timer that no longer exists.
    life_time_end = no_time;
    if (!g_entities)
        return;
    if (soft)
        g_entities->e_destroy_soft(object_ref(this));
    else
        g_entities->e_destroy(object_ref(this), 0);
}

// Each call moves the end to 2000 ms from now, so repeated calls keep the object alive. Clearing
// soft makes the timer end in a plain destroy instead of asking for another soft one.
void uobject_effect::on_visibility()
{
    life_time = soft_destroy_ms;
    soft = false;
    on_life_time_changed();
}

// Starts the countdown at once, so the object goes away even if the visibility hook is never
// called.
bool uobject_effect::on_soft_destroy()
{
    on_visibility();
    on_visible = fastdelegate::MakeDelegate<&uobject_effect::on_visibility>(this);
    return true;
}

void uobject_effect::on_independent(const object_ref& former_parent)
{
    if (engine.network_mode == 0 || engine.network_mode == 3)
        return;
    // Climbs from the former parent towards the root; if no player is found, nothing happens.
    for (uobject* at = former_parent.get(); at; at = at->parent.get()) {
        // An inventory item met before the player ends the search. A part taken off an item that a
        // player carries is therefore left alone.
        if (at->dcast_inventory_item())
            return;
        if (!at->dcast_cplayer())
            continue;
        // An inventory item gets 10000 ms before its soft destroy; anything else that came from a
        // player is soft-destroyed right away.
        if (dcast_inventory_item()) {
            life_time = inventory_life_ms;
            soft = true;
            on_life_time_changed();
        } else if (g_entities) {
            g_entities->e_destroy_soft(object_ref(this));
        }
        return;
    }
}

// ---- labels ------------------------------------------------------------------------

void uobject_effect::add_label(const str_shared& label)
{
    (void)labels.push_back(label);  // dropped when the list is full
}

bool uobject_effect::check_label(const str_shared& label) const
{
    for (const str_shared& each : labels)
        if (each == label)
            return true;
    return false;
}

// ---- queries and hooks ---------------------------------------------------------------

u32 uobject_effect::update_type() const
{
    u32 type = uobject::update_type();
    if (particles_model)
        type |= 2;
    // While a detached script waits in the removed list, this bit stays off whatever the base
    // class or the particles asked for.
    if (common_vs && !common_vs->removed.empty())
        type &= ~u32(0x2000);
    return type;
}

// With this answer, update_use_flags lets only an object without a parent blink for use.
bool uobject_effect::triggered_use(const cplayer*, int) const
{
    return false;
}

// Only the use blink is cleared. A blink requested by a script stays, which is why the combined
// bit is worked out again at the end.
void uobject_effect::reset_use_flags()
{
    object_flags &= ~object_flag::useful;
    render_word0 &= ~use_blink;
    refresh_use_blink();
}

void uobject_effect::refresh_use_blink()
{
    // Either request turns the blink on, but blink_off overrides both.
    const bool blink = (render_word0 & (use_blink | script_blink)) && !(render_word0 & blink_off);
    // One atomic change: the light server's jobs write the word too.
    if (blink)
        render_word0 |= dao_blink;
    else
        render_word0 &= ~dao_blink;
}

void uobject_effect::update_use_flags()
{
    // Old flags go first, so they do not linger when the level is missing or a test below returns
    // early.
    reset_use_flags();
    if (!g_level)
        return;
    uobject* player_object = g_level->player();
    const cplayer* player = player_object ? player_object->dcast_cplayer() : nullptr;
    int reason = 0;
    const bool takeable = can_be_taken(player, 1, reason, 0, 0);
    // A reason without permission still marks the object as useful but stops before the blink.
    // Permission with reason 0 gives both, and neither gives nothing.
    if (takeable || reason != 0)
        object_flags |= object_flag::useful;
    if (!takeable || reason != 0)
        return;
    // A takeable object that is attached to a parent blinks only if triggered_use allows it.
    if (!triggered_use(player, 0) && parent.get())
        return;
    render_word0 |= use_blink;
    refresh_use_blink();
}

void uobject_effect::on_event(const uskeleton::time_tag& tag, float time, float late)
{
    for (u32 i = 0; i < ae_triggers.size(); ++i)
        ae_triggers[i]->on_event(tag.name, time, late);
}

namespace {

// Removes every copy of the item. The index stays put after an erase, because erase_fast may have
// put an untested entry into that slot; the order of the list may change.
template <class T>
void remove_every_listener(u_vector<T*>& list, const T* item)
{
    for (u32 i = 0; i < list.size();) {
        if (list[i] == item)
            list.erase_fast(i);
        else
            ++i;
    }
}

} // namespace

// Duplicates are not checked: a receiver added twice is called twice per event, and one removal
// takes out both entries.
bool uobject_effect::add_listener(ianim_event_receiver* receiver)
{
    return grown(ae_triggers.push_back(receiver), "effect animation-event triggers");
}

bool uobject_effect::add_listener(iattach_listener* listener)
{
    return grown(attach_triggers.push_back(listener), "effect attach triggers");
}

void uobject_effect::remove_listener(const ianim_event_receiver* receiver)
{
    remove_every_listener(ae_triggers, receiver);
}

void uobject_effect::remove_listener(const iattach_listener* listener)
{
    remove_every_listener(attach_triggers, listener);
}

void uobject_effect::on_after_attach(const object_ref& new_parent, const parent_context& context)
{
    // The base class finishes the attach first, so listeners see the completed state.
    uobject::on_after_attach(new_parent, context);
    if (!new_parent.get())
        return;
    for (u32 i = 0; i < attach_triggers.size(); ++i)
        attach_triggers[i]->on_attach(object_ref(this));
}

// Listeners are told here, before the link to the parent is cut. Without a parent there is nothing
// to report.
void uobject_effect::on_before_detach(const object_ref& old_parent, const parent_context&)
{
    if (!old_parent.get())
        return;
    for (u32 i = 0; i < attach_triggers.size(); ++i)
        attach_triggers[i]->on_detach(object_ref(this));
}

void uobject_effect::on_after_detach(const object_ref& old_parent, const parent_context& context)
{
    uobject::on_after_detach(old_parent, context);
    // The old parent is passed on because the search for a former owner starts from it, not from
    // this object's current parent.
    on_independent(old_parent);
}

void uobject_effect::on_after_independent(const object_ref& old_parent, const parent_context& context)
{
    uobject::on_after_independent(old_parent, context);
}

// ---- common scripts -------------------------------------------------------------------

void uobject_effect::enum_vs(vs_callback_list& list) const
{
    uobject::enum_vs(list);
    if (!common_vs)
        return;
    for (const vs_callback_list* part : {&common_vs->commons, &common_vs->removed})
        for (const named_vs& entry : *part)
            if (!list.push_back(entry)) {
                // The list is full, so the caller gets only the graphs that fitted, with commons
                // ahead of removed ones.
                rlog("! %s: too many script graphs to list", name().c_str());
                return;
            }
}

bool uobject_effect::has_vs_refs() const
{
    return common_vs && (!common_vs->commons.empty() || !common_vs->removed.empty());
}

// Both lists are cleared before their container is deleted, and the pointer is reset because the
// other methods take null to mean no common scripts.
void uobject_effect::clear_vs_vs()
{
    uobject::clear_vs_vs();
    if (!common_vs)
        return;
    clear_vss(common_vs->removed, 0);
    clear_vss(common_vs->commons, 0);
    delete common_vs;
    common_vs = nullptr;
}

// Run after entries are removed, so that an object without common scripts holds no container.
void uobject_effect::free_empty_common_vs()
{
    if (common_vs && common_vs->commons.empty() && common_vs->removed.empty()) {
        delete common_vs;
        common_vs = nullptr;
    }
}

void uobject_effect::attach_common_vs(const str_shared& list_name, const str_shared& script)
{
    // A non-empty list name can be attached only once; a second try is logged and the running
    // script is left as it is.
    if (common_vs && find_named(common_vs->commons, list_name, nullptr)) {
        rlog("!VS [%s][%s] is already attached to [%s]", list_name.c_str(), script.c_str(), name().c_str());
        return;
    }
    vs::core* graph = nullptr;
    create_vs(graph, this);
    // Linked at once: a "start script" trigger installs the graph's start
    // delegate as it links, and the graph starts as soon as it is listed.
    if (!graph->load_ref(script.c_str(), nullptr, 0, true, false)) {
        delete graph;
        return;
    }
    if (!common_vs)
        common_vs = new common_vss;
    // If the list is full, no entry owns the graph, so it is deleted here, along with a container
    // that may have been created just above.
    if (!common_vs->commons.push_back(named_vs{list_name, script, graph})) {
        delete graph;
        free_empty_common_vs();
        return;
    }
    // Started only after it is listed, so a script that detaches itself at its start can already
    // be found.
    if (const vs::core::start_delegate& start = graph->on_start(); !start.empty())
        start();
}

// Moves the entry to the removed list instead of freeing the graph, since the call may come from
// that very graph. destroy_removed_vs frees it later.
void uobject_effect::detach_common_vs(const str_shared& list_name, const str_shared& script, const vs::core* graph)
{
    const named_vs* found = common_vs ? find_named(common_vs->commons, list_name, graph) : nullptr;
    if (!found) {
        rlog("!VS [%s][%s] not found in [%s]", list_name.c_str(), script.c_str(), name().c_str());
        return;
    }
    const named_vs entry = *found;
    // The entry is added to the removed list before it leaves commons. If there is no room, the
    // script simply stays attached and its graph is not lost.
    if (!common_vs->removed.push_back(entry))
        return;
    common_vs->commons.erase(u32(found - common_vs->commons.begin()));
}

void uobject_effect::on_add_common_vs(u32, u32)
{
    if (!common_vs)
        common_vs = new common_vss;
    (void)common_vs->commons.push_back(named_vs());  // dropped when the list is full
}

void uobject_effect::on_remove_common_vs(u32 index, u32)
{
    if (!common_vs || index >= common_vs->commons.size())
        return;
    common_vs->commons.erase(index);
    free_empty_common_vs();
}

// Detached graphs live until this call, so it must not be made while one of them is still running.
void uobject_effect::destroy_removed_vs()
{
    if (!common_vs)
        return;
    clear_vss(common_vs->removed, 1);
    free_empty_common_vs();
}

// ---- start-up and particles -------------------------------------------------------------

void uobject_effect::play_startup_animation()
{
    uskeleton::skeleton* control = skeleton();
    if (startup_animation.size() == 0 || !control)
        return;
    // The default is written to the field itself, so a later save stores it too.
    if (bone_part.size() == 0)
        bone_part = str_shared("default");
    play_motion_data data;
    data.animation = startup_animation;
    data.bone_part = bone_part;
    data.start_frame = u16(start_frame);
    data.force_looped = vs::eforce_looped(force_looped);
    play_motion(data, play_motion_params());
    animated_control* player = control->is_animated();
    // A speed of practically zero means the motion keeps its own speed, so without a held frame
    // there is nothing left to adjust.
    if (!player || (!hold_start_frame && !(startup_speed() > 0.001f)))
        return;
    // The part is looked up by name to find the blend started above; without skeleton data the
    // search uses no_bone.
    const uskeleton::skeleton_value* bones = control->model ? control->model->skeleton.get() : nullptr;
    const u16 part = bones ? bones->partition_id(bone_part) : no_bone;
    uskeleton::blend* playing = player->find_motion(1, part);
    if (!playing)
        return;
    // Holding freezes the motion at the start frame, with 30 frames to the second: frame 45 gives
    // 1.5 seconds. The start-up speed is then ignored.
    if (hold_start_frame) {
        playing->speed = 0;
        playing->time = float(start_frame) / 30.0f;
    } else {
        // An absolute speed replaces the motion's own, a relative one scales it: a motion at 1.5
        // with a start-up speed of 0.5 plays at 0.5 or at 0.75.
        playing->speed = absolute_speed ? startup_speed() : playing->speed * startup_speed();
    }
}
