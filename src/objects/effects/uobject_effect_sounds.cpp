// Script sounds of effect objects: arbitration by importance, the queue,
// the check timer, pause and resume, speech through the facial-animation
// player, the default sound, and the saved form of playing sounds.
//
// Game thread; the sound system calls a feedback's end callback from its
// own processing, so end callbacks are touched only through the feedback's
// locked accessors.

#include <cmath>

#include "animation/skeleton/fx.h"
#include "animation/skeleton/skeleton.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "objects/base/object_sounds.h"
#include "objects/effects/uobject_effect.h"
#include "objects/vs/vs_core.h"
#include "sound/sound_manager.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"

namespace {

using add_params = vs::iaction_play_sound::add_params;

// Added to a sound's expected length or remaining time so the check runs after the end, not on it.
// A sound of 2.5 s gets its check 2500 + 100 = 2600 ms from now.
constexpr u32 check_margin_ms = 100;
// Saved as "sp_index" when no written record matches the paused action. It is larger than any list
// index, so loading falls through to the separately saved request.
constexpr u32 no_index = 0xFFFFFFFF;
// Bits of a saved record's "flags".
constexpr u8 saved_fx = 1u << 0;
// Also decides the layout of the record: a looped sound is saved without an end callback, and
// loading skips that field by this bit.
constexpr u8 saved_looped = 1u << 1;
constexpr u8 saved_time_scaled = 1u << 2;
constexpr u8 saved_music = 1u << 3;
// The longest delay a saved negative "time" may ask for: a sound further
// behind than this starts with this delay instead of a wrapped one.
constexpr float max_saved_delay_ms = 60.0f * 60.0f * 1000.0f;
// In microseconds this is 4,000,000,000, which still fits a u32 (4,294,967,295).
constexpr float max_start_seconds = 4000.0f;
// The smallest saved record: block reference, callback type, name, flags.
constexpr u32 saved_record_min_bytes = 2 + 1 + 2 + 2 + 1 + 1 + 1;

// An unlinked record has a null action and so counts as unimportant: it neither blocks a new
// request nor holds back the queue.
u8 importance_of(const vs::iaction_play_sound* action)
{
    return action ? action->params().importance : add_params::no_importance;
}

bool live_sound(usound::sound* sound)
{
    return sound && sound->live();
}

// Creates the facial-animation player when the object can have one. Pause, resume and load use
// existing_fx instead, because they only deal with a player that is already there.
uskeleton::fx* fx_of(uobject& object)
{
    if (!object.try_create_fx())
        return nullptr;
    uskeleton::skeleton* control = object.skeleton();
    return control ? control->is_fx() : nullptr;
}

uskeleton::fx* existing_fx(const uobject& object)
{
    uskeleton::skeleton* control = object.skeleton();
    return control ? control->is_fx() : nullptr;
}

// Whole milliseconds of `seconds`, within [0, limit] (NaN: 0).
u32 bounded_ms(float seconds, float limit)
{
    const float ms = seconds * 1000.0f;
    if (!(ms > 0))
        return 0;
    // The comparison comes before the cast because converting a float too large for u32 is
    // undefined. An infinite time ends up at the limit.
    return ms < limit ? u32(ms) : u32(limit);
}

// A sound system's times and a saved "time" come from outside the effect:
// an hour bounds every delay and length taken from them.
u32 sound_ms(float seconds)
{
    return bounded_ms(seconds, max_saved_delay_ms);
}

} // namespace

// The marks depend on object flags that may change while the entry waits, so the callback built
// now may differ from the one queued earlier. remove_check_sounds therefore has to know both forms
// made here.
serializable_callback uobject_effect::check_sounds_cb(uobject_effect* object)
{
    const bool unrestored = (object->object_flags & object_flag::keep_in_save_base) &&
                            !(object->object_flags & object_flag::clone);
    const u64 marks = serializable_callback::mark_object | (unrestored ? serializable_callback::mark_block : 0);
    return serializable_callback(static_cast<uobject*>(object), marks,
                                 &uobject_effect::effect_call<&uobject_effect::check_vs_sounds>);
}

// Drops the record without stopping the sound or clearing its end callback, so it is used for
// records whose sound is no longer live or has no feedback. The next record moves into `index`:
// callers must not advance after it.
void uobject_effect::remove_vs_sound(u32 index)
{
    delete vs_sounds[index].sound;
    vs_sounds.erase(index);
}

// ---- requests -------------------------------------------------------------------

void uobject_effect::vs_play_sound(const vs::iaction_play_sound* action, const serializable_callback& on_start,
                                   const serializable_callback& on_end)
{
    if (!action)
        return;
    // A looped request is dropped if a record already holds the same sound, unless that sound is
    // live and not looped. The live() test must come first, since the feedback is read only after
    // it.
    if (action->looped())
        for (const vs_sound& record : vs_sounds)
            if (record.sound && record.sound->same_sound(action->sound) &&
                (!record.sound->live() || (record.sound->feedback->play_flags() & usound::play_flag::looped)))
                return;
    const add_params wanted = action->params();
    // Sounds without importance skip arbitration: they overlap whatever is playing and never enter
    // the queue.
    if (wanted.importance == add_params::no_importance) {
        play_sound(action, on_start, on_end, 0);
        return;
    }
    // While a pause with `overwrite` is remembered, an important request only replaces the
    // remembered one, so the last one wins. Nothing starts until vs_sound_control_resume, whose
    // start_again flag decides whether it is played or just its end callback is called.
    if (sound_paused.overwrite) {
        sound_paused.action = action;
        sound_paused.on_start = on_start;
        sound_paused.on_end = on_end;
        return;
    }
    // From here on the new request supersedes a remembered pause, even if it is then refused; a
    // later resume finds no action and does nothing.
    sound_paused = vs_sound_paused();
    for (u32 i = 0; i < vs_sounds.size();) {
        vs_sound& record = vs_sounds[i];
        const u8 old = importance_of(record.action);
        if (!record.action || !live_sound(record.sound) || old == add_params::no_importance) {
            ++i;
            continue;
        }
        const bool equal_blocks = (wanted.flags & add_params::equal_blocks) != 0;
        const bool wait = (wanted.flags & add_params::wait) != 0;
        // With importance 4 playing, a request of 3 is refused, or queued if it has `wait`. A
        // request of 4 stops the old sound unless `equal_blocks` or `wait` is set, and a request
        // of 5 stops it whatever the flags.
        if (old > wanted.importance || (old == wanted.importance && (equal_blocks || wait))) {
            if (wait)
                queue_sound(action, on_start, on_end, 0);
            return;
        }
        // The falloff is in milliseconds: 500 fades over 0.5 s, while 10 or less stops the sound
        // at once.
        stop_vs_sounds(record.action, wanted.falloff > 10, float(wanted.falloff) / 1000.0f);
        // The stop may have removed several records and reordered the list, so `record` is no
        // longer valid and the scan starts over.
        i = 0;
    }
    // No live important sound is left here, but the queue may still hold requests at least as
    // important; then this one lines up behind them instead of playing.
    queue_sound(action, on_start, on_end, 1);
}

// Prunes weaker requests from the queue, then plays or appends. With `play_when_free` zero the
// request is queued even if the queue is empty, because a live sound is still in its way.
void uobject_effect::queue_sound(const vs::iaction_play_sound* action, const serializable_callback& on_start,
                                 const serializable_callback& on_end, int play_when_free)
{
    const add_params wanted = action->params();
    const bool replace = (wanted.flags & add_params::replace) && !(wanted.flags & add_params::equal_blocks);
    for (u32 i = 0; i < queued_vs_sounds.size();) {
        const u8 queued = importance_of(queued_vs_sounds[i].action);
        // With 2, 5, 5 queued, a new 5 removes only the 2; with `replace` it removes all three.
        // `equal_blocks` cancels `replace`. Removed requests get neither of their callbacks
        // called.
        if (queued < wanted.importance || (queued == wanted.importance && replace))
            queued_vs_sounds.erase(i);
        else
            ++i;
    }
    if (queued_vs_sounds.empty() && play_when_free) {
        play_sound(action, on_start, on_end, 0);
        return;
    }
    (void)queued_vs_sounds.push_back(vs_queue{action, on_start, on_end});
}

void uobject_effect::dequeue_sound(const vs::iaction_play_sound* action)
{
    for (u32 i = 0; i < queued_vs_sounds.size();) {
        if (queued_vs_sounds[i].action == action)
            queued_vs_sounds.erase(i);
        else
            ++i;
    }
}

// ---- playing ----------------------------------------------------------------------

void uobject_effect::play_sound(const vs::iaction_play_sound* action, serializable_callback on_start,
                                serializable_callback on_end, u32 delay)
{
    // The record keeps its own copies of both callbacks. The parameters may be cleared below, but
    // pausing, stopping and saving still need the originals.
    vs_sound record{action, on_start, on_end, nullptr, false};
    usound::sound& requested = const_cast<usound::sound&>(action->sound);
    str_shared fx_name;
    uskeleton::fx* fx = nullptr;
    // The level's current player does not speak through facial animation; its speech takes the
    // ordinary path below.
    if (action->speech() && (!g_level || g_level->player() != this))
        fx = fx_of(*this);
    usound::sound* spoken = nullptr;
    if (fx)
        spoken = fx->play(requested, voice(), fx_name, action->volume, action->startus_intervalus,
                          action->sound_filter, action->sound_bus, on_start, on_end, 1, action->time_scaled(), 1);
    if (spoken) {
        record.fx = true;
        // The facial-animation player was given both callbacks and runs them itself. Clearing the
        // local copies keeps the code below from attaching or calling them a second time.
        on_start = on_end = serializable_callback();
        record.sound = new usound::sound(*spoken);
    } else {
        play_sound_params params;
        params.looped = action->looped();
        params.time_scaled = action->time_scaled();
        params.is_player = dcast_cplayer() != nullptr;
        params.music = action->play_as_music;
        params.delay = delay;
        params.fade_in = action->startus_intervalus;
        params.filter = action->sound_filter;
        params.bus = action->sound_bus;
        params.fx_name = fx_name;
        play_sound(requested, params);
        // A sound that did not start leaves no record, and neither callback is called.
        if (!requested.live())
            return;
        record.sound = new usound::sound(requested);
        // The feedback now belongs to the record's copy. The action's own handle is shared by
        // every play of that action, so it must not keep pointing at this one.
        requested.feedback.reset();
    }
    // Without a record nothing could stop or save the sound, so it is destroyed when the list
    // takes no more.
    if (!vs_sounds.push_back(record)) {
        record.sound->destroy();
        delete record.sound;
        return;
    }
    const usound::feedback_ref feedback = record.sound->feedback;
    if (!feedback)
        return;
    feedback->volume(action->volume);
    feedback->game_data(create_game_data(this, feedback->position(), nullptr, action->ai_sound_type,
                                         "uobject_effect::vs_play_sound", 5000));
    // A looped sound does not end by itself, so it gets neither an end callback nor a check. The
    // start delay is not counted in the check time; check_vs_sounds sets itself again while the
    // sound still has time to run.
    if (!action->looped()) {
        feedback->end_callback(on_end);
        add_check_sounds(sound_ms(feedback->time_total()) + check_margin_ms);
    }
    if (on_start.empty())
        return;
    // Called last, when the record is complete, because the callback may come back into this
    // object. A delayed start goes through the timing queue, from which stop_vs_sounds and
    // vs_unlink_sound take it back.
    if (delay == 0)
        on_start();
    else
        engine.timing().queue().add(on_start, engine.timing().engine_time() + delay);
}

void uobject_effect::play_sound(usound::sound& handle, const play_sound_params& params)
{
    usound::play_params play;
    play.flags = usound::play_flag::object;
    if (params.looped)
        play.flags |= usound::play_flag::looped;
    if (params.is_player)
        play.flags |= usound::play_flag::at_listener;
    if (params.music)
        play.flags |= usound::play_flag::music;
    if (params.time_scaled)
        play.flags |= usound::play_flag::time_scaled;
    // The player's own sounds play at the listener, so they carry no owner or position; all others
    // start at the object's center.
    if (!params.is_player) {
        play.flags |= usound::play_flag::positioned;
        play.owner = this;
        const _vector at = center();
        play.position = {at.x, at.y, at.z};
    }
    play.delay = params.delay;
    play.fade_in = params.fade_in;
    // Microseconds; a start beyond what they can hold is clamped.
    play.start_offset = bounded_ms(std::fmin(params.start_position, max_start_seconds), max_start_seconds * 1000.0f) * 1000;
    play.voice = voice();
    play.speech = params.fx_name;
    play.bus = params.bus;
    play.filter = params.filter;
    g_sound->play(handle, play);
    handle.live();
}

// ---- stopping -------------------------------------------------------------------------

u32 uobject_effect::stop_vs_sounds(const vs::iaction_play_sound* action, int fade, float fade_time)
{
    uskeleton::fx* fx = fx_of(*this);
    // A null action means everything: the whole queue, the facial-animation player and all
    // records. Otherwise only what belongs to this action is stopped. The result counts removed
    // records, not queued requests.
    if (action) {
        dequeue_sound(action);
        if (fx)
            fx->stop(action->sound, -1.0f);
    } else {
        queued_vs_sounds.release();
        if (fx)
            fx->stop(-1.0f);
    }
    u32 removed = 0;
    for (u32 i = 0; i < vs_sounds.size();) {
        vs_sound& record = vs_sounds[i];
        if (action && record.action != action) {
            ++i;
            continue;
        }
        // A delayed start may still be waiting in the timing queue and would otherwise report the
        // start of a sound already stopped.
        if (!record.on_start.empty())
            engine.timing().queue().remove(record.on_start);
        if (record.sound->feedback) {
            // Cleared before stopping, so that a forced stop is not reported to the script as the
            // end of the sound.
            record.sound->feedback->end_callback(serializable_callback());
            if (fade)
                record.sound->stop_deferred(fade_time);
            else
                record.sound->destroy();
        }
        delete record.sound;
        // The freed slot may now hold another record, so `i` stays where it is.
        vs_sounds.erase_fast(i);
        ++removed;
    }
    return removed;
}

void uobject_effect::vs_stop_sound(const vs::iaction_play_sound* action)
{
    dequeue_sound(action);
    // The action's interval is its fade in seconds; 0.01 or less cuts the sound off. A null action
    // stops everything without a fade.
    stop_vs_sounds(action, action && action->stop_interval > 0.01f, action ? action->stop_interval : 0.0f);
}

// Forgets the action but lets its sound play on. The record stays for the check timer to remove,
// now without importance, and its end callback remains attached; only a start still waiting is
// cancelled.
void uobject_effect::vs_unlink_sound(const vs::iaction_play_sound* action)
{
    if (sound_paused.action == action)
        sound_paused = vs_sound_paused();
    dequeue_sound(action);
    for (vs_sound& record : vs_sounds) {
        if (record.action != action)
            continue;
        record.action = nullptr;
        if (!record.on_start.empty())
            engine.timing().queue().remove(record.on_start);
    }
}

// load_vs_sounds calls this too, so that restored records do not join those of the previous state.
void uobject_effect::destroy_vs_sounds()
{
    // The sound system may still hold a destroyed sound's feedback: its end
    // callback must not call into scripts that are going away with us.
    for (vs_sound& record : vs_sounds) {
        if (record.sound && record.sound->feedback)
            record.sound->feedback->end_callback(serializable_callback());
        if (record.sound)
            record.sound->destroy();
        delete record.sound;
    }
    vs_sounds.release();
    sound_paused = vs_sound_paused();
}

// ---- the check timer ---------------------------------------------------------------

void uobject_effect::add_check_sounds(u32 delay)
{
    // One timer entry serves all sounds, and the earliest time wins. With a check due at 5000, a
    // request for 7000 is ignored and one for 3000 replaces it; the check then works out the next
    // time itself.
    const u32 due = engine.timing().engine_time() + delay;
    if (check_sounds_time != no_time && due >= check_sounds_time)
        return;
    // Must come before the assignment, since it resets check_sounds_time.
    remove_check_sounds();
    check_sounds_time = due;
    engine.timing().queue().add(check_sounds_cb(this), due);
}

void uobject_effect::remove_check_sounds()
{
    // Both forms: the object's save-base marks may have changed since the
    // entry was added.
    const serializable_callback::function_type check = &effect_call<&uobject_effect::check_vs_sounds>;
    const serializable_callback plain(static_cast<uobject*>(this), serializable_callback::mark_object, check);
    const serializable_callback unrestored(static_cast<uobject*>(this),
                                           serializable_callback::mark_object | serializable_callback::mark_block,
                                           check);
    engine.timing().queue().remove(plain);
    engine.timing().queue().remove(unrestored);
    check_sounds_time = no_time;
}

// Removes sounds that have ended, starts the next queued request once no important sound is live,
// and sets the next check.
void uobject_effect::check_vs_sounds()
{
    // The entry that called us is spent. If its time stayed, add_check_sounds would take it for a
    // pending check and refuse later ones.
    check_sounds_time = no_time;
    bool removed = false;
    for (u32 i = 0; i < vs_sounds.size();) {
        if (!live_sound(vs_sounds[i].sound)) {
            remove_vs_sound(i);
            removed = true;
        } else {
            ++i;
        }
    }
    // The soonest end among important sounds counts, because it may free the queue; unimportant
    // ones only need removing, so their latest end will do. With 800 ms left on an important sound
    // and 300 and 2000 on others, the next check is in 900 ms; without the important one, in 2100.
    u32 important_due = no_time;
    u32 other_due = 0;
    bool any_important = false;
    for (const vs_sound& record : vs_sounds) {
        const usound::play_feedback& feedback = *record.sound->feedback;
        // Signed, because the current time can pass the total; an unsigned difference would wrap
        // to a huge delay. Such a sound sets no time of its own.
        const s64 remaining = s64(sound_ms(feedback.time_total())) - s64(sound_ms(feedback.time_current()));
        const bool important = importance_of(record.action) != add_params::no_importance;
        any_important = any_important || important;
        if (remaining < 0)
            continue;
        const u32 due = u32(remaining) + check_margin_ms;
        if (important && due < important_due)
            important_due = due;
        if (!important && due > other_due)
            other_due = due;
    }
    if (!any_important && !queued_vs_sounds.empty()) {
        // Copied before the erase, as play_sound may run a start callback that changes the queue.
        // One request is taken per check, with the delay from its own parameters.
        const vs_queue next = queued_vs_sounds[0];
        queued_vs_sounds.erase(0u);
        play_sound(next.action, next.on_start, next.on_end, next.action->params().delay);
    }
    // If no sound gave a time and nothing was removed in this pass, the check simply looks again
    // after the margin. play_sound above may have set an earlier check already; add_check_sounds
    // keeps the earlier one.
    if (important_due != no_time)
        add_check_sounds(important_due);
    else if (other_due != 0)
        add_check_sounds(other_due);
    else if (!removed)
        add_check_sounds(check_margin_ms);
}

// Returns the first record with importance, dropping records without feedback on the way. The
// pointer leads into vs_sounds and is valid only until that list changes. The sound found may
// already have finished, so callers test for that themselves.
uobject_effect::vs_sound* uobject_effect::find_vse()
{
    for (u32 i = 0; i < vs_sounds.size();) {
        vs_sound& record = vs_sounds[i];
        if (!record.sound || !record.sound->feedback) {
            remove_vs_sound(i);
            continue;
        }
        if (importance_of(record.action) != add_params::no_importance)
            return &record;
        ++i;
    }
    return nullptr;
}

// ---- pause and resume -----------------------------------------------------------------

void uobject_effect::vs_sound_control_pause(bool stop, bool start_again, bool overwrite)
{
    sound_paused = vs_sound_paused();
    vs_sound* vse = find_vse();
    if (!vse)
        return;
    sound_paused.action = vse->action;
    sound_paused.on_start = vse->on_start;
    sound_paused.on_end = vse->on_end;
    sound_paused.start_again = start_again;
    sound_paused.overwrite = overwrite;
    const usound::feedback_ref feedback = vse->sound->feedback;
    // From here the end callback is the business of resume: neither a stop nor a natural end
    // during the pause may call it.
    feedback->end_callback(serializable_callback());
    uskeleton::fx* fx = existing_fx(*this);
    // For a spoken sound the facial-animation player holds the callbacks, so they are taken from
    // it too. The copies returned are dropped; sound_paused already has them.
    if (fx && fx->sound() && fx->sound()->same_sound(*vse->sound) && fx->sound()->feedback == feedback) {
        serializable_callback taken_start, taken_end;
        fx->remove_callbacks(taken_start, taken_end);
    }
    // A sound that has just ended may have its end callback waiting with the game's frame
    // callbacks or in the sound manager. It is withdrawn from both, or it would run now and again
    // on resume.
    if (feedback->finished()) {
        if (g_game)
            g_game->frame_callbacks.remove(vse->on_end);
        g_sound->remove_end_callback(vse->on_end);
        return;
    }
    // Without `stop` the sound plays on with its callbacks detached, and resume can attach them
    // again.
    if (!stop)
        return;
    const float fade = vse->action ? vse->action->stop_interval : 0.0f;
    if (fx)
        fx->stop(*vse->sound, fade);
    else if (fade > 0.01f)
        vse->sound->stop_deferred(fade);
    else
        vse->sound->stop();
}

void uobject_effect::vs_sound_control_resume()
{
    if (!sound_paused.action)
        return;
    const vs_sound_paused remembered = sound_paused;
    // Cleared before any callback or sound runs, so that a pause or request made from within them
    // is not wiped afterwards.
    sound_paused = vs_sound_paused();
    vs_sound* vse = find_vse();
    // The paused sound is still playing: only its callbacks are put back and it is not restarted.
    // Otherwise it is played from the beginning, or its end callback is called so that the script
    // can go on.
    if (vse && vse->action == remembered.action && live_sound(vse->sound)) {
        uskeleton::fx* fx = existing_fx(*this);
        if (fx && fx->sound() && fx->sound()->feedback == vse->sound->feedback)
            fx->assign_callbacks(remembered.on_start, remembered.on_end);
        else
            vse->sound->feedback->end_callback(remembered.on_end);
        return;
    }
    if (remembered.start_again)
        play_sound(remembered.action, remembered.on_start, remembered.on_end, 0);
    else if (!remembered.on_end.empty())
        remembered.on_end();
}

// ---- the default sound -----------------------------------------------------------------

void uobject_effect::play_default_sound(usound::filter_type filter)
{
    // The default sound lives in its own handle, outside vs_sounds, so arbitration, the queue and
    // the check timer do not concern it.
    if (!sound.definition.get())
        return;
    usound::play_params params;
    params.flags = usound::play_flag::looped | usound::play_flag::object | usound::play_flag::time_scaled |
                   usound::play_flag::positioned;
    params.voice = voice();
    params.owner = this;
    params.position = {xform.c.x, xform.c.y, xform.c.z};
    params.filter = filter;
    g_sound->play(sound, params);
    if (sound.live())
        sound.feedback->volume(sound_volume);
}

void uobject_effect::stop_default_sound()
{
    if (sound.live())
        sound.stop();
}

// ---- saved form -------------------------------------------------------------------------

void uobject_effect::vs_queue::save(u_archive& out, const char* action_key, const char* start_key,
                                    const char* end_key) const
{
    (void)action_key;
    // A request without an action is still written, as a null block with empty callbacks, because
    // load reads the same fields in the same order.
    save_block_ref(out, action ? action->action_block() : nullptr);
    const serializable_callback none;
    // A null `start_key` leaves the field out altogether; save and load must be called with the
    // same choice.
    if (start_key)
        serializable_callback::serialize(out, start_key, action ? &on_start : &none);
    serializable_callback::serialize(out, end_key, action ? &on_end : &none);
}

void uobject_effect::vs_queue::load(u_archive& in, const char* action_key, const char* start_key,
                                    const char* end_key)
{
    (void)action_key;
    auto* block = static_cast<vs::block*>(load_block_ref(in));
    // A block that is missing or is not a play-sound action gives a null action, which the rest of
    // the code treats as no request.
    action = block ? block->dcast_iaction_play_sound() : nullptr;
    on_start = serializable_callback();
    if (start_key)
        serializable_callback::deserialize(in, start_key, &on_start);
    serializable_callback::deserialize(in, end_key, &on_end);
}

void uobject_effect::save_vs_sounds(u_archive& out)
{
    // The count must equal the records written below, so both loops apply the same live_sound
    // test.
    u32 written = 0;
    for (vs_sound& record : vs_sounds)
        written += live_sound(record.sound) ? 1 : 0;
    out.w_u32(0, "vs_sounds", "u32", written);
    u32 position = 0;
    u32 paused_index = no_index;
    for (vs_sound& record : vs_sounds) {
        if (!live_sound(record.sound))
            continue;
        // The index counts written records, not list slots: if the first of three has ended and
        // the third is paused, 1 is saved.
        if (sound_paused.action && record.action == sound_paused.action)
            paused_index = position;
        ++position;
        const vs_queue request{record.action, record.on_start, record.on_end};
        request.save(out, "action", nullptr, "on_end");
        out.w_str(0, "sound", "stringz", record.sound->name());
        usound::play_feedback& feedback = *record.sound->feedback;
        const u32 flags = feedback.play_flags();
        const bool looped = (flags & usound::play_flag::looped) != 0;
        out.w_u8(0, "flags", "u8",
                 u8((record.fx ? saved_fx : 0) | (looped ? saved_looped : 0) |
                    ((flags & usound::play_flag::time_scaled) ? saved_time_scaled : 0) |
                    ((flags & usound::play_flag::music) ? saved_music : 0)));
        // A spoken sound's record ends here; load_vs_sound takes the sound from the
        // facial-animation player instead of starting it again.
        if (record.fx)
            continue;
        out.w_fp32(0, "time", "fp32", feedback.time_current());
        out.w_u8(0, "sound_filter", "u8", u8(feedback.filter()));
        out.w_u8(0, "sound_bus", "u8", u8(feedback.bus()));
        out.w_fp32(0, "volume", "fp32", feedback.volume());
        if (!looped)
            feedback.serialize_callback(out);
    }
    out.w_u32(0, "sp_index", "u32", paused_index);
    // Written only when no saved record stands for the paused request, for example when its sound
    // has already ended.
    if (paused_index == no_index)
        sound_paused.save(out, "sp_action", "sp_on_start", "sp_on_end");
    out.w_bool(0, "sp_start_again", "bool", sound_paused.start_again);
    out.w_bool(0, "sp_ovewrite", "bool", sound_paused.overwrite);
}

void uobject_effect::load_vs_sound(u_archive& in, vs_sound& record)
{
    // Reads the fields exactly in the order save_vs_sounds writes them; a change to one needs the
    // same change in the other.
    vs_queue request;
    request.load(in, "action", nullptr, "on_end");
    record.action = request.action;
    record.on_end = request.on_end;
    record.sound = new usound::sound;
    const str_shared name = in.r_str(0, "sound");
    if (name.size() != 0)
        g_sound->create(*record.sound, name);
    const u8 flags = in.r_u8(0, "flags");
    if (flags & saved_fx) {
        record.fx = true;
        uskeleton::fx* fx = existing_fx(*this);
        // If the player has no sound, the record stays without a live one and the next check
        // removes it.
        if (fx && fx->sound())
            *record.sound = *fx->sound();
        return;
    }
    const float time = in.r_fp32(0, "time");
    play_sound_params params;
    params.looped = (flags & saved_looped) != 0;
    params.time_scaled = (flags & saved_time_scaled) != 0;
    params.music = (flags & saved_music) != 0;
    params.is_player = dcast_cplayer() != nullptr;
    // A positive time is the position to continue from; a negative one is a start still to come,
    // so -1.5 becomes a delay of 1500 ms.
    if (time > 0)
        params.start_position = time;
    else
        params.delay = sound_ms(-time);
    params.filter = in.r_u8(0, "sound_filter");
    params.bus = in.r_u8(0, "sound_bus");
    // After a failed read the parameters mean nothing, so the sound is not started.
    if (!in.failed())
        play_sound(*record.sound, params);
    const float volume = in.r_fp32(0, "volume");
    const bool started = record.sound->live();
    if (started)
        record.sound->feedback->volume(volume);
    if (params.looped)
        return;
    // The saved end callback has to be read even if the sound did not start, or the next record
    // would be read from the wrong place.
    if (started) {
        record.sound->feedback->deserialize_callback(in);
    } else {
        serializable_callback dropped;
        serializable_callback::deserialize(in, "on_end", &dropped);
    }
}

void uobject_effect::load_vs_sounds(u_archive& in)
{
    destroy_vs_sounds();
    // The smallest record is 10 bytes, so a count of 50 with 400 bytes left is refused, as 500 are
    // needed. The product is taken in 64 bits so that it cannot wrap.
    const u32 stored = in.r_u32(0, "vs_sounds");
    // Each record takes some bytes: a count beyond what is left, or beyond
    // what the list can hold, is a damaged save.
    if (stored > 0xFFFF || u64(stored) * saved_record_min_bytes > u64(in.unread() > 0 ? in.unread() : 0)) {
        rlog("! %s: %u saved script sounds do not fit the save, none restored", name().c_str(), stored);
        return;
    }
    for (u32 i = 0; i < stored && !in.failed(); ++i) {
        if (!vs_sounds.push_back(vs_sound()))
            break;
        load_vs_sound(in, vs_sounds.back());
    }
    const u32 paused_index = in.r_u32(0, "sp_index");
    // This also sorts out no_index. The start callback copied from a record is empty, since
    // records are saved without one.
    if (paused_index < vs_sounds.size()) {
        const vs_sound& record = vs_sounds[paused_index];
        sound_paused.action = record.action;
        sound_paused.on_start = record.on_start;
        sound_paused.on_end = record.on_end;
    } else {
        sound_paused.load(in, "sp_action", "sp_on_start", "sp_on_end");
    }
    sound_paused.start_again = in.r_bool(0, "sp_start_again");
    sound_paused.overwrite = in.r_bool(0, "sp_ovewrite");
}
