/*
 * Plays and stops a block's sound on its targets, and holds or resumes sounds already playing on
 * effect objects. Playing hands the target callbacks whose form depends on that target's save
 * flags; unlinking rebuilds equal callbacks in both forms to withdraw them from wherever they may
 * wait. The extended block adds arbitration values, taken over together or not at all. The control
 * block turns its inputs into one operation run over the targets.
 */
#include "vs_blocks/actions/vs_action_play_sound.h"

#include <cmath>
#include <iterator>

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "objects/base/uobject.h"
#include "objects/effects/uobject_effect.h"
#include "sound/sound_manager.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/igame.h"
#include "vs_blocks/call_targets.h"
#include "vs_blocks/refs/target_ref.h"

namespace vs {

namespace {

// The sound bus music plays on.
constexpr u32 music_bus = 1;
constexpr u64 both_forms[] = {action_play_sound::saved_form, action_play_sound::unrestored_form};

} // namespace

void action_play_sound_end_target(void* target)
{
    // The pointer must have been made from a block pointer, as end_callback does; a void pointer
    // made from another base could not be cast back correctly.
    static_cast<block*>(target)->on_call_slot(call_slot::end);
}

action_play_sound::action_play_sound() : action(true)
{
    stop_interval = 0.5f;
    flags0 = default_flags0;
}

// Members are copied by hand here, so a new one must be added to this list or a clone starts with
// its default.
action_play_sound::action_play_sound(const action_play_sound& other)
    : action(other), iaction_play_sound(other), start(other.start), m_sound_name(other.m_sound_name)
{
    // The base copy brings the original's feedback pointer along with the sound; the clone must
    // not control that playing sound.
    sound.feedback = nullptr;
}

void action_play_sound::enumerate_output_pins(output_enumerator each)
{
    each(target, "target");
    each(start, "start");
    each(finish, "finish");
}

// ---- level data ------------------------------------------------------------------

void action_play_sound::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    m_sound_name = in.r_str(0, "sound");
    // Resetting first means that an empty name leaves no sound behind from an earlier load.
    sound = usound::sound();
    if (m_sound_name.size() != 0)
        g_sound->create(sound, m_sound_name);
    const float loaded_volume = in.r_fp32(0, "volume");
    // The comparison is false for NaN, so NaN and negative volumes become 0, while 3.5 becomes 2.
    volume = loaded_volume > 0.0f ? std::fmin(loaded_volume, max_volume) : 0.0f;
    sound_filter = in.r_u8(0, "sound_filter");
    sound_bus = in.r_u8(0, "sound_bus");
    flags0 = in.r_bool8(0, "flags0");
    ai_sound_type = in.r_u32(0, "ai_sound_type");
    stop_interval = in.r_fp32(0, "stop_interval");
    startus_intervalus = in.r_fp32(0, "startus_intervalus");
    // The read stands left of the && so that the field is consumed for speech too. flags0, which
    // carries the speech bit, has to be loaded before this.
    play_as_music = in.r_bool(0, "play_as_music") && !speech();
    if (play_as_music)
        sound_bus = music_bus;
}

void action_play_sound::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    // Writes the name as read, not the name of the created sound, so an unknown sound survives a
    // load and save.
    out.w_str(0, "sound", "stringz", m_sound_name);
    out.w_fp32(0, "volume", "fp32", volume);
    out.w_u8(0, "sound_filter", "u8", u8(sound_filter));
    out.w_u8(0, "sound_bus", "u8", u8(sound_bus));
    out.w_bool8_bits(0, "flags0", "bool8", flags0);
    out.w_u32(0, "ai_sound_type", "u32", ai_sound_type);
    out.w_fp32(0, "stop_interval", "fp32", stop_interval);
    out.w_fp32(0, "startus_intervalus", "fp32", startus_intervalus);
    out.w_bool(0, "play_as_music", "bool", play_as_music);
}

void action_play_sound_ex::additional_params(add_params& out) const
{
    out.falloff = falloff;
    out.importance = importance;
    out.flags = flags;
    out.delay = delay;
}

void action_play_sound_ex::load_dynamic(u_archive& in, u16 version)
{
    action_play_sound::load_dynamic(in, version);
    // After a failure in the base fields, the arbitration values stay as they were.
    if (in.failed())
        return;
    const u8 stored_importance = in.r_u8(0, "importance");
    const u32 stored_falloff = in.r_u32(0, "falloff");
    // Starting from the current flags lets an out-of-range queueing value leave them unchanged.
    u8 stored_flags = flags;
    if (version <= 16) {
        // The older scripts' queueing mode: none, wait, wait and replace.
        constexpr u8 from_queueing[] = {0, add_params::wait, add_params::wait | add_params::replace};
        const u8 queueing = in.r_u8(0, "queueing");
        // The table has three entries, so a stored 3 or more must not index it.
        if (queueing < std::size(from_queueing))
            stored_flags = from_queueing[queueing];
    } else {
        stored_flags = in.r_u8(0, "flags");
    }
    const u32 stored_delay = in.r_u32(0, "delay");
    // The values wait in locals until here, so a failure in the last field changes none of the
    // four; the sound settings read by the base loader are kept.
    if (in.failed()) {
        rlog("!G script [%s]: damaged sound arbitration, defaults kept", dbg_script());
        return;
    }
    importance = stored_importance;
    falloff = stored_falloff;
    flags = stored_flags;
    delay = stored_delay;
}

void action_play_sound_ex::save_dynamic(u_archive& out) const
{
    action_play_sound::save_dynamic(out);
    out.w_u8(0, "importance", "u8", importance);
    out.w_u32(0, "falloff", "u32", falloff);
    out.w_u8(0, "flags", "u8", flags);
    out.w_u32(0, "delay", "u32", delay);
}

// ---- acting on the targets -------------------------------------------------------

u64 action_play_sound::form_for(const uobject& object)
{
    const u32 flags = object.object_flags;
    // A clone counts as saved even when it carries the keep_in_save_base flag.
    const bool unrestored = (flags & object_flag::keep_in_save_base) && !(flags & object_flag::clone);
    return unrestored ? unrestored_form : saved_form;
}

serializable_callback action_play_sound::start_callback(u64 form)
{
    return serializable_callback::bind<&action_play_sound::on_start>(this, form);
}

serializable_callback action_play_sound::end_callback(u64 form)
{
    // The cast to block must happen before the pointer becomes untyped, because the target
    // function casts it back to block.
    return serializable_callback(static_cast<block*>(this), form, &action_play_sound_end_target);
}

void action_play_sound::execute(const gtl::weak_ptr<uobject>& object)
{
    uobject* found = object.get();
    if (!found)
        return;
    // Tests the created sound's name, not the name read from the level.
    if (!has_sound()) {
        rlog("!G cannot play empty sound [%s]", found->name().c_str());
        return;
    }
    // The form is worked out per target, so one block may have both forms in circulation at once.
    const u64 form = form_for(*found);
    const serializable_callback on_started = start.size() ? start_callback(form) : serializable_callback();
    const serializable_callback on_ended = finish.size() ? end_callback(form) : serializable_callback();
    gtl::intrusive_base::owner_lock hold(*found);
    found->vs_play_sound(this, on_started, on_ended);
}

void action_play_sound::execute_detach(const gtl::weak_ptr<uobject>& object)
{
    uobject* found = object.get();
    // Unlike execute, a missing sound is passed over silently, since nothing was played that could
    // need stopping.
    if (!found || !has_sound())
        return;
    gtl::intrusive_base::owner_lock hold(*found);
    found->vs_stop_sound(this);
}

// ---- unlinking -------------------------------------------------------------------

void action_play_sound::unlink()
{
    action::unlink();
    // Both forms of each callback: which one a holder got depended on its
    // target's flags when the sound was played.
    for (const u64 form : both_forms) {
        // Mirrors execute, which hands out an end callback only when "finish" is linked; the same
        // holds for "start" below.
        if (finish.size()) {
            if (g_game)
                g_game->frame_callbacks.remove(end_callback(form));
            g_sound->remove_end_callback(end_callback(form));
        }
        // The result is dropped because finding no waiting start callback is a normal outcome.
        if (start.size())
            (void)engine.timing().queue().remove(start_callback(form));
    }
    // Without a sound, execute hands nothing to the targets, so there is nothing to take back from
    // them.
    if (!has_sound())
        return;
    // The count and the lookups below pass the same mode, 1, so that the indices match the counted
    // targets.
    const u32 count = u32(target_ref::get_targets_count(target, 1));
    for (u32 i = 0; i < count; ++i)
        target_ref::handle_one_entity(target_ref::get_target(target, i, 1, 0),
                                      fastdelegate::MakeDelegate<&action_play_sound::unlink_target>(this));
}

void action_play_sound::unlink_target(const gtl::weak_ptr<uobject>& object)
{
    uobject* found = object.get();
    if (!found)
        return;
    // Takes the block's sound record from the target first, then both forms of both callbacks,
    // whether or not the outputs are linked.
    found->vs_unlink_sound(this);
    for (const u64 form : both_forms) {
        found->vs_unlink(start_callback(form));
        found->vs_unlink(end_callback(form));
    }
}

// ---- sound control ---------------------------------------------------------------

void action_sound_control_ex::enumerate_input_pins(input_enumerator each)
{
    // The labels say "finish" where the members say continue: "interrupt -> finish" is
    // interrupt_continue.
    each(interrupt_restart, "interrupt -> restart");
    each(play_continue, "play -> finish");
    each(resume, "resume");
    each(interrupt_continue, "interrupt -> finish");
    each(play_restart, "play -> restart");
}

void action_sound_control_ex::walk(operation each)
{
    // A delegate carries one object and one method, so this local pairs the block with the chosen
    // operation. It lives on the stack and is valid only while the walk below runs.
    struct bound {
        action_sound_control_ex* block;
        operation each;
        void call(const gtl::weak_ptr<uobject>& object) { (block->*each)(object); }
    } handler{this, each};
    target_ref::walk(target, fastdelegate::MakeDelegate<&bound::call>(&handler), 0);
}

void action_sound_control_ex::do_pause(const gtl::weak_ptr<uobject>& object, bool interrupt, bool restart)
{
    uobject* found = object.get();
    // interrupt decides whether the sound stops now, restart what a later resume does. The
    // overwrite setting is passed along with each hold, so a change affects later holds.
    if (uobject_effect* effect = found ? found->dcast_uobject_effect() : nullptr)
        effect->vs_sound_control_pause(interrupt, restart, interrupt_overwrite);
}

void action_sound_control_ex::do_resume(const gtl::weak_ptr<uobject>& object)
{
    uobject* found = object.get();
    uobject_effect* effect = found ? found->dcast_uobject_effect() : nullptr;
    // The objects the level's save keeps in its base keep their hold.
    if (effect && !(effect->object_flags & object_flag::keep_in_save_base))
        effect->vs_sound_control_resume();
}

void action_sound_control_ex::load_dynamic(u_archive& in, u16 version)
{
    block::load_dynamic(in, version);
    // Read into a local so that a failed read leaves the current setting in place.
    const bool stored = in.r_bool(0, "interrupt_ovewrite");
    if (in.failed()) {
        rlog("!G script [%s]: damaged sound control block, defaults kept", dbg_script());
        return;
    }
    interrupt_overwrite = stored;
}

void action_sound_control_ex::save_dynamic(u_archive& out) const
{
    block::save_dynamic(out);
    out.w_bool(0, "interrupt_ovewrite", "bool", interrupt_overwrite);
}

} // namespace vs
