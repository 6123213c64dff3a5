/*
 * Plays a held item's motions on its hud view model and keeps track of when each one ends. A
 * request enters through hud_anim_play, which has play_on_view start it on a suitable player, gets
 * its length from the blend or from calc_anim_time, and records the outcome in m_running, m_notify
 * and m_anim_end_time. The end comes from the clock in update_hud or from the player's callback,
 * and both lead to hud_anim_stop, which reports the name and tag and then fires the pending
 * m_vs_finish once. Parameter values in m_params are laid out for the skeleton of timing_model, so
 * size_params has to run before they are used for timing. Gestures and turns use other calls that
 * leave this end tracking alone.
 */
#include "objects/base/chud_item.h"

#include <cstdio>

#include "animation/motion/motions_value.h"
#include "animation/player/animated_control.h"
#include "animation/skeleton/model_value.h"
#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/math/urandom.h"
#include "uRender/models/model_fields.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/camera_manager.h"

// Both counts are tested before either array is written, so a refused pair leaves no half entry
// and the two arrays stay in step.
bool hud_renderstate::add_extra(urender::model* model, const matrix_43T& transform)
{
    if (transform_count >= max_extra || model_count >= max_extra)
        return false;
    transforms[transform_count++] = transform;
    models[model_count++] = model;
    return true;
}

namespace {

// The position of a key is the index its motion gets in time_motions, so the order has to agree
// with the constants handed to play_time_motion. Raising time_motion_count without adding a key
// would leave a null pointer at the end.
constexpr const char* time_motion_keys[chud_item_container::static_params::time_motion_count] = {
    "anim_time_in",      "anim_time",         "anim_time_out",         "anim_lighter_time_in",
    "anim_lighter_time", "anim_lighter_time_out", "anim_lighter_time_out_fast",
};

} // namespace

void chud_item_container::static_params::load(u_archive& in, u16)
{
    // Read before the motions, because precache_seqs looks each name up on this model.
    hud_model = r_model_(in, 0, "hud_model");
    for (u32 i = 0; i < time_motion_count; ++i) {
        time_motions[i] = in.r_str(0, time_motion_keys[i]);
        precache_seqs(hud_model, &time_motions[i], 1);
    }
    disable_hud_anim = in.r_bool(0, "disable_hud_anim");
}

// Writes the fields in the order load reads them.
void chud_item_container::static_params::save(u_archive& out) const
{
    w_model_(out, 0, "hud_model", "ref_model", hud_model);
    for (u32 i = 0; i < time_motion_count; ++i)
        out.w_str(0, time_motion_keys[i], "stringz", time_motions[i]);
    out.w_bool(0, "disable_hud_anim", "bool", disable_hud_anim);
}

void chud_item_container::static_params::left_hand_motions::load(u_archive& in,
                                                                  const gtl::intrusive_ptr<urender::model>& model)
{
    id = in.r_u32(0, "id");
    u_vector16<str_shared> names;
    (void)in.do_r_str_array(0, "motions", names, 0);
    // Loading again replaces the earlier sets instead of adding to them.
    sets.clear();
    for (const str_shared& name : names) {
        // A null result means the list takes no more; the names left over are dropped.
        motions_t* set = sets.emplace_back();
        if (!set)
            break;
        // Strict, so a numbered variant the model lacks takes no place in the set.
        load_motions(*set, name, model, true);
    }
}

// Only the base names are stored, since load finds the numbered variants again on the model.
void chud_item_container::static_params::left_hand_motions::save(u_archive& out) const
{
    out.w_u32(0, "id", "u32", id);
    u_vector16<str_shared> names;
    for (const motions_t& set : sets)
        if (!names.push_back(set.name))
            break;
    out.do_w_str_array(0, "motions", "str_array16", names);
}

// Reads nothing from the archive. A motion that was running counts as ended without a report, and
// a waiting finish callback is dropped uncalled.
void chud_item_container::load_dynamic(u_archive&, u16)
{
    m_running = false;
    m_vs_finish = serializable_callback();
    m_hud_mode = false;
}

// Neither lets go of m_hud_item nor ends the running motion itself; it informs the item and leaves
// hud mode.
void chud_item_container::deactivate()
{
    m_activated = false;
    if (m_hud_item)
        m_hud_item->on_deactivate();
    m_hud_mode = false;
}

namespace {

// The pointer is borrowed and is good only while the model keeps its skeleton. It is null when any
// link from model to skeleton is absent, so callers test it.
const uskeleton::skeleton_value* hud_view_skeleton(const gtl::intrusive_ptr<urender::model>& model)
{
    uskeleton::skeleton* control = model ? model->control() : nullptr;
    return control && control->model ? control->model->skeleton.get() : nullptr;
}

// The model's sequence player: only of a model that plays (its direct
// player made by its record's loading or by a first play).
uskeleton::skeleton_adv* hud_view_sequences(const gtl::intrusive_ptr<urender::model>& model)
{
    uskeleton::skeleton* control = model ? model->control() : nullptr;
    animated_control* player = control ? control->is_animated() : nullptr;
    return player ? player->try_skeleton_adv() : nullptr;
}

} // namespace

// Readies the sequences behind these names before they are first played. Empty names and names the
// model has no sequence for are skipped, and a model without a sequence player makes the call do
// nothing.
void chud_item_container::precache_seqs(const gtl::intrusive_ptr<urender::model>& model, const str_shared* names,
                                        u32 count)
{
    uskeleton::skeleton_adv* sequences = hud_view_sequences(model);
    if (!sequences)
        return;
    for (u32 i = 0; i < count; ++i)
        if (const u32 seq = names[i].size() ? sequences->find_seq(names[i]) : uskeleton::skeleton_adv::no_sequence;
            seq != uskeleton::skeleton_adv::no_sequence)
            sequences->precache_seq(seq);
}

// Collects the base name and its numbered variants: for "shot" it tries "shot", "shot0", "shot1"
// and so on. hud_anim_play later picks one of set.names at random. When not strict, a missing
// variant still holds a place, as an empty name and no_id, so picking it plays nothing.
void chud_item_container::load_motions(motions_t& set, const str_shared& name,
                                       const gtl::intrusive_ptr<urender::model>& model, bool strict)
{
    set = motions_t();
    set.name = name;
    const uskeleton::skeleton_value* skeleton = name.size() ? hud_view_skeleton(model) : nullptr;
    // The set keeps its name but stays at count 0, which the play functions treat as nothing to
    // play.
    if (!skeleton || !skeleton->motions)
        return;
    uskeleton::skeleton_adv* sequences = hud_view_sequences(model);
    auto take = [&](const str_shared& motion, bool keep_place) {
        const u16 id = skeleton->find_motion(motion);
        // The sequence player is asked only when the skeleton has no plain motion of that name,
        // the same preference play_on_view has for an item that is not shown.
        const u32 seq = id == uskeleton::no_id && sequences ? sequences->find_seq(motion)
                                                            : uskeleton::skeleton_adv::no_sequence;
        const bool found = id != uskeleton::no_id || seq != uskeleton::skeleton_adv::no_sequence;
        if (!found && !keep_place)
            return;
        if (seq != uskeleton::skeleton_adv::no_sequence)
            sequences->precache_seq(seq);
        if (set.count < motions_t::max_motions)
            set.names[set.count++] = found ? motion : str_shared();
        // A name found only as a sequence has no motion id and is left out here. motion_count can
        // therefore be lower than count, and an index into names must not be used on motions.
        if ((id != uskeleton::no_id || !found) && set.motion_count < motions_t::max_motions)
            set.motions[set.motion_count++] = id;
    };
    // The base name never holds a place when missing, even in a set that is not strict.
    take(name, false);
    char variant[256];
    // With the base name there is one candidate more than max_motions, so a set that is already
    // full drops the last variant.
    for (int digit = 0; digit < int(motions_t::max_motions); ++digit) {
        std::snprintf(variant, sizeof(variant), "%s%d", name.c_str(), digit);
        take(str_shared(variant), !strict);
    }
}

// The format must take a string and then an int. With prefix "cam", format "%s_%d" and count 3 it
// precaches cam_0, cam_1 and cam_2.
void chud_item_container::precache_track_prefix(const str_shared& prefix, u32 count, const char* format)
{
    if (prefix.size() == 0)
        return;
    char track[256];
    for (u32 i = 0; i < count; ++i) {
        std::snprintf(track, sizeof(track), format, prefix.c_str(), int(i));
        camera_manager::precache_track(str_shared(track), false);
    }
}

// ---- hud motions -----------------------------------------------------------------------------------

animated_control* chud_item_container::view_player() const
{
    // Never creates a player: the result stays null until play_on_view or play_on_channel has made
    // the control animated.
    uskeleton::skeleton* control = m_hud_item && m_hud_item->hud_model ? m_hud_item->hud_model->control() : nullptr;
    return control ? control->is_animated() : nullptr;
}

uskeleton::skeleton_adv* chud_item_container::view_sequences() const
{
    return m_hud_item ? hud_view_sequences(m_hud_item->hud_model) : nullptr;
}

void chud_item_container::stop_listening()
{
    if (animated_control* player = view_player()) {
        // The binding has to equal the one play_on_view registers, down to the argument 0, or it
        // would not be found for removal.
        player->remove_callbacks(serializable_callback::bind<&chud_item_container::on_hud_motion_end>(this, 0));
        player->init_callback(nullptr);
    }
}

u32 chud_item_container::next_random()
{
    // A linear congruential step that relies on unsigned wraparound. The low bits of such a
    // generator are weak, so bits 16 to 30 are returned, giving 0 to 32767. From seed 0 the new
    // seed is 2531011 and the result 38; a set of 5 names would then use index 38 % 5 = 3.
    m_seed = m_seed * 214013u + 2531011u;
    return (m_seed >> 16) & 0x7FFF;
}

str_shared chud_item_container::hud_anim_play(bool visible, const motions_t& set, bool flag, s32 tag)
{
    const static_params* params = hud_params();
    if ((params && params->disable_hud_anim) || set.count == 0)
        return str_shared();
    // The hands are made before the motion is picked, so that the play below can already find a
    // view model.
    if (!m_hud_mode && visible && !is_hidden())
        create_player_hands(true);
    // The count is known to be nonzero here, which the modulo needs. An empty place may be drawn;
    // the overload below then returns without disturbing the running motion.
    const str_shared name = set.names[next_random() % set.count];
    return hud_anim_play(visible, name, flag, tag);
}

// Returns the name only if a player took the motion. An empty result can still mean that a motion
// was armed by time alone and will be reported when that time is up.
str_shared chud_item_container::hud_anim_play(bool visible, const str_shared& name, bool force, s32 tag)
{
    const static_params* params = hud_params();
    if ((params && params->disable_hud_anim) || name.size() == 0)
        return str_shared();
    // Unseen and with no view model held, nothing reports the running
    // motion's end: it ends here. A held view model replaces it silently.
    if (!visible && !m_hud_item && m_running && m_anim_end_time != 0)
        hud_anim_stop();
    chud_item* item = m_hud_mode ? create_hud_item(0) : m_hud_item.get();
    const float speed = item ? item->force_anim_speed() : 1.0f;
    u32 motion_ms = 0;
    bool plain = false;
    // Only the newest hud motion completes anything: the one it replaces
    // ends without telling.
    if (animated_control* player = view_player())
        player->remove_callbacks(serializable_callback::bind<&chud_item_container::on_hud_motion_end>(this, 0));
    // A held view model plays it, seen or not (the weapons' state motions
    // end through it while their holder's hud is hidden).
    uskeleton::plan plan;
    const bool played = play_on_view(name, speed, force, plan, motion_ms, plain);
    // Stored only now, because hud_anim_stop above still had to report the old name and tag.
    m_anim_name = name;
    m_anim_tag = tag;
    // calc_anim_time reads m_params by the timing model's layout, so the list must have the right
    // size first.
    size_params();
    u32 ms = motion_ms;
    const bool known = plain || calc_anim_time(hud_view_sequences(timing_model()), m_params, plan, name, ms, speed);
    const u32 now = engine.timing().engine_time();
    // A motion no player took has nobody to report its end, so update_hud ends it by the clock.
    m_timed_end = !played;
    // The length is guessed only for a visible motion that neither played nor could be timed.
    m_end_guessed = !(known || !visible || played);
    if (!m_end_guessed) {
        // A length of 0, as a looping motion has, means no end to wait for: nothing runs and
        // nothing will be reported. Otherwise 750 ms started at 10000 ends at 10750, while
        // until_reported becomes never and leaves the end to the player.
        m_running = m_notify = ms != 0;
        m_anim_end_time = ms == until_reported ? archive_fields::never : ms != 0 ? now + ms : 0;
    } else {
        m_running = m_notify = true;
        // A stand-by of 100 ms, which time_guessed_motion replaces if the real length becomes
        // known in time.
        m_anim_end_time = now + 100;
    }
    return played ? name : str_shared();
}

// Swaps the guessed end for a computed one. The length counts from this call, not from the
// original request, and is taken at speed 1. Clearing m_timed_end also stops update_hud from
// ending the motion by the clock.
void chud_item_container::time_guessed_motion(const uskeleton::plan& plan)
{
    if (!m_end_guessed || !m_running)
        return;
    // A length of 0 (a looping sequence) keeps the guess: only the guess
    // ends the motion then.
    u32 ms = 0;
    if (!calc_anim_time(hud_view_sequences(timing_model()), m_params, plan, m_anim_name, ms, 1.0f) || ms == 0)
        return;
    m_end_guessed = false;
    m_timed_end = false;
    m_anim_end_time = engine.timing().engine_time() + ms;
}

// Adds to out rather than setting it, so callers start from 0. True means the motion is known,
// even when it loops and adds nothing; false leaves out untouched. A 1.5 s sequence at speed 2
// adds 750.
bool chud_item_container::calc_anim_time(uskeleton::skeleton_adv* player, const uskeleton::param_values& values,
                                         const uskeleton::plan& plan, const str_shared& name, u32& out, float speed)
{
    if (!player)
        return false;
    // Speed is a divisor below, so zero and negative values count as normal speed.
    if (speed <= 0)
        speed = 1;
    // A sequence is made ready before its looped flag and length are read. A looping one yields
    // false, so it contributes no time.
    auto length_of = [&](u32 seq, float& seconds) {
        if (!player->sequence(seq).ready)
            (void)player->make_ready(seq);
        if (player->sequence(seq).looped)
            return false;
        return player->length_seq(seq, 0, 1, values, seconds);
    };
    // A plan is timed as the sum of its steps, each scaled by its overlap: steps of 0.5 s at
    // overlap 0.8 and 1 s at overlap 1 give 400 + 1000 = 1400 ms at speed 1. Steps with an index
    // outside the player are passed over.
    if (plan.size() != 0) {
        for (const uskeleton::plan_entry& step : plan) {
            float seconds = 0;
            if (step.sequence < player->sequence_count() && length_of(step.sequence, seconds))
                out += u32(int(step.overlap / speed * seconds * 1000 + 0.5f));
        }
        return true;
    }
    const u32 seq = player->find_seq(name);
    if (seq == uskeleton::skeleton_adv::no_sequence)
        return false;
    float seconds = 0;
    if (length_of(seq, seconds))
        out += u32(int(seconds / speed * 1000 + 0.5f));
    return true;
}

str_shared chud_item_container::hud_anim_add_gesture(const motions_t& set, u32 channel, float weight)
{
    const static_params* params = hud_params();
    if ((params && params->disable_hud_anim) || set.count == 0)
        return str_shared();
    return hud_anim_add_gesture(set.names[next_random() % set.count], channel, weight);
}

str_shared chud_item_container::hud_anim_add_gesture(const str_shared& name, u32 channel, float weight)
{
    return play_on_channel(name, channel, weight) ? name : str_shared();
}

// Lays a plain skeleton motion over the state motion. Sequences are not tried, and null means
// nothing was started. m_running and the end time stay as they are.
uskeleton::blend* chud_item_container::play_on_channel(const str_shared& name, u32 channel, float weight)
{
    const static_params* params = hud_params();
    if ((params && params->disable_hud_anim) || name.size() == 0)
        return nullptr;
    uskeleton::skeleton* control = m_hud_item && m_hud_item->hud_model ? m_hud_item->hud_model->control() : nullptr;
    const uskeleton::skeleton_value* skeleton = control && control->model ? control->model->skeleton.get() : nullptr;
    if (!skeleton || !skeleton->motions)
        return nullptr;
    const u16 id = skeleton->find_motion(name);
    if (id == uskeleton::no_id || id >= skeleton->motions->motions.size())
        return nullptr;
    if (!control->is_animated())
        control->create_animated(this);
    // Asked again because create_animated may not have produced a player.
    animated_control* player = control->is_animated();
    if (!player)
        return nullptr;
    // The channel's earlier motion goes at once: a burst would otherwise
    // stack one motion a shot until the player holds no more (the state
    // motions among them).
    (void)player->fade_motion(channel, 0xFFFF, uskeleton::fade_at_once, 1, 0);
    if (!player->can_play_motion())
        return nullptr;
    // It completes nothing: no end callback, and the state motion on
    // channel 0 goes on under it.
    uskeleton::blend* blend = player->play_motion(channel, 0xFFFF, id, serializable_callback(), nullptr, 1.0f,
                                                  uskeleton::fade_at_once, 0.0f);
    if (blend)
        blend->weight = weight;
    return blend;
}

void chud_item_container::add_hturn_channels(const str_shared& name)
{
    // The held item turns alone: the HUD's turn of every shown item
    // (hud_item_registry::add_hturn_channels) opens sequence channels on
    // the arms too, which stop the held firearm's next shot in the demo.
    if (m_hud_item && !m_hud_item->attach_requested)
        m_hud_item->add_hturn_channel(name, this);
}

void chud_item_container::remove_hturn_channels()
{
    if (m_hud_item)
        m_hud_item->remove_hturn_channel(this);
}

void chud_item_container::stop_turn_motion()
{
    // Only the turn channel is faded; the state motion on channel 0 goes on.
    if (animated_control* player = view_player())
        (void)player->fade_motion(hturn_channel, 0xFFFF, uskeleton::fade_at_once, 1, 0);
}

void chud_item_container::hud_anim_remove_gestures(u32 channel, float rate)
{
    if (animated_control* player = view_player())
        (void)player->fade_motion(channel, 0xFFFF, rate, 1, 0);
}

// Returns whether the motion was started. Only the plain case sets ms and plain, and only the HUD
// case is given the plan; for a sequence the caller has to work out the length itself.
bool chud_item_container::play_on_view(const str_shared& name, float speed, bool force, uskeleton::plan& plan, u32& ms,
                                       bool& plain)
{
    ms = 0;
    plain = false;
    uskeleton::skeleton* control = m_hud_item && m_hud_item->hud_model ? m_hud_item->hud_model->control() : nullptr;
    const uskeleton::skeleton_value* skeleton = control && control->model ? control->model->skeleton.get() : nullptr;
    if (!skeleton)
        return false;
    if (!control->is_animated())
        control->create_animated(this);
    animated_control* player = control->is_animated();
    if (!player)
        return false;
    // A sequence of a shown item plays through the HUD, which leads it
    // there along the sequence graph (the plan times the motion) and starts
    // the same on the other shown items that take it. Otherwise a plain
    // motion of the skeleton plays on the direct player, its end reported
    // by it, and any other name is a sequence of the sequence player.
    if (m_hud_item_shown && g_hud_items && m_hud_item->skeleton_adv_find_seq(name) != -1) {
        // The caller times this from the plan, or by the sequence's name if the plan stays empty.
        g_hud_items->anim_play(m_hud_item.get(), name, speed, force, &plan, false);
        return true;
    }
    const u16 id = skeleton->motions ? skeleton->find_motion(name) : uskeleton::no_id;
    if (id == uskeleton::no_id || id >= skeleton->motions->motions.size()) {
        uskeleton::skeleton_adv* sequences = view_sequences();
        const u32 seq = sequences ? sequences->find_seq(name) : uskeleton::skeleton_adv::no_sequence;
        return seq != uskeleton::skeleton_adv::no_sequence &&
               sequences->blend_play(0, seq, serializable_callback(), 1.0f, speed) != nullptr;
    }
    const serializable_callback on_end = serializable_callback::bind<&chud_item_container::on_hud_motion_end>(this, 0);
    player->init_callback(this);
    if (!player->can_play_motion())
        return false;
    const uskeleton::blend* blend = player->play_motion(0, 0xFFFF, id, on_end, nullptr, 1.0f, 0.0f, 0.0f);
    if (!blend)
        return false;
    // Timed by its own length; one of unknown length ends only by the
    // direct player's report.
    if (!(blend->flags & uskeleton::blend::flag_looped))
        ms = blend->length > 0 ? u32(int(blend->length / speed * 1000 + 0.5f)) : until_reported;
    // Makes hud_anim_play take ms as it is, including 0 for a looped motion, instead of looking
    // the name up among the sequences. A 2 s motion at speed 1.25 has ms 1600.
    plain = true;
    return true;
}

void chud_item_container::on_hud_motion_end()
{
    // A report that arrives after the motion was already stopped is ignored, so the same end is
    // not told twice.
    if (m_running)
        hud_anim_stop();
}

void chud_item_container::hud_anim_stop()
{
    // The run state is cleared before anyone is told, so a motion started from within
    // on_animation_end keeps the state it sets.
    m_anim_end_time = 0;
    m_running = false;
    if (!m_notify)
        return;
    on_animation_end(m_anim_name, m_anim_tag);
    if (!m_vs_finish.empty()) {
        // Copied and cleared before the call, so the callback fires once and may itself queue a
        // new motion with its own finish callback.
        const serializable_callback done = m_vs_finish;
        m_vs_finish = serializable_callback();
        done();
    }
}

// Changes what hud_anim_stop will report, without starting a motion or touching the end time.
void chud_item_container::hud_anim_set(const str_shared& name, s32 tag)
{
    m_anim_name = name;
    m_anim_tag = tag;
}

void chud_item_container::vs_anim_play(const str_shared& name, const serializable_callback& done, bool force, s32 tag)
{
    (void)hud_anim_play(hud_visible(), name, force, tag);
    // Set after the play, because hud_anim_play may end the previous motion and that one must
    // still fire its own callback. If no end will be reported, as with a looping motion, done is
    // dropped uncalled.
    m_vs_finish = m_notify ? done : serializable_callback();
}

void chud_item_container::update_hud(u32, uobject*)
{
    const u32 now = engine.timing().engine_time();
    // An end time of 0 means none is set, and never marks an end that the player reports, so
    // neither is compared with the clock.
    if (m_running && m_timed_end && m_anim_end_time != 0 && m_anim_end_time != archive_fields::never &&
        now >= m_anim_end_time)
        hud_anim_stop();
    // A shown item's sequences are the HUD's to step (its frame poses the
    // item and advances the player it is bound to). Its timed motions still
    // end through update_state, which lets them catch up first.
    advance_view_motions(false);
}

void chud_item_container::advance_view_motions(bool shown_too)
{
    // The direct player's tracks are advanced here whether the item is shown or not; the cases
    // below concern sequences.
    if (animated_control* player = view_player())
        (void)player->update_tracks();
    if (!m_hud_item)
        return;
    if (!m_hud_item_shown || !g_hud_items) {
        if (uskeleton::skeleton_adv* sequences = view_sequences())
            sequences->update_state(m_params);
    } else if (shown_too) {
        // The qualified name calls the base version directly, bypassing any override in the item.
        m_hud_item->animated_channeled::update_state();
    }
}

void chud_item_container::activate(uobject* holder)
{
    m_activated = true;
    // Shown at once for a holder that sees through the hud; otherwise only
    // lent (its motions are timed on it while unseen).
    m_hud_mode = holder_hud_visible(holder) && !is_hidden();
    (void)create_hud_item(m_hud_mode ? 1 : 0);
}

// The configured model comes first, so motions can be timed even with no item held. size_params
// and model_param both go through here, which keeps indices into m_params matched to one skeleton.
gtl::intrusive_ptr<urender::model> chud_item_container::timing_model() const
{
    const static_params* params = hud_params();
    if (params && params->hud_model)
        return params->hud_model;
    return m_hud_item ? m_hud_item->hud_model : gtl::intrusive_ptr<urender::model>();
}

void chud_item_container::size_params()
{
    const gtl::intrusive_ptr<urender::model> view = timing_model();
    const uskeleton::skeleton_value* skeleton = hud_view_skeleton(view);
    // Values set earlier survive as long as the parameter count matches; a different count has the
    // list rebuilt for the model.
    if (skeleton && m_params.size() != skeleton->params.size())
        zero_param_values(m_params, view->control());
}

int chud_item_container::model_param(const str_shared& name) const
{
    const uskeleton::skeleton_value* skeleton = hud_view_skeleton(timing_model());
    if (!skeleton)
        return -1;
    // Bounded by both lists, since this const lookup cannot size m_params. Any index returned is
    // therefore valid for m_params, and before the first size_params the answer is -1.
    for (u32 i = 0; i < skeleton->params.size() && i < m_params.size(); ++i)
        if (skeleton->params[i].name == name)
            return int(i);
    return -1;
}

float chud_item_container::hud_anim_param(const str_shared& name, float fallback) const
{
    const int index = model_param(name);
    // A model parameter that does not hold a float reads as 0; the fallback is for names found
    // nowhere.
    if (index >= 0)
        return m_params[u32(index)].kind() == uskeleton::variant_fp32 ? m_params[u32(index)].fp32() : 0.0f;
    for (u32 i = 0; i < m_param_count; ++i)
        if (m_param_names[i] == name)
            return m_param_values[i];
    return fallback;
}

void chud_item_container::hud_anim_param(const str_shared& name, float value)
{
    // Sized first, or a name the model does have would not be found and would land in the side
    // list.
    size_params();
    const int index = model_param(name);
    if (index >= 0) {
        m_params[u32(index)] = uskeleton::variant::number(value);
        // A shown item took its copy when it was lent: it plays the value
        // from now on (a needle follows its gauge while held).
        if (m_hud_item_shown && m_hud_item && u32(index) < m_hud_item->param_values.size())
            m_hud_item->param_values[u32(index)] = m_params[u32(index)];
        return;
    }
    // Names the model lacks are kept in a small list of their own, where a repeated name
    // overwrites its value.
    for (u32 i = 0; i < m_param_count; ++i)
        if (m_param_names[i] == name) {
            m_param_values[i] = value;
            return;
        }
    // When the list is full a new name is not stored, and reading it gives the caller's fallback.
    if (m_param_count < max_params) {
        m_param_names[m_param_count] = name;
        m_param_values[m_param_count++] = value;
    }
}

// Returns true when the action was used up here. An item with a left hand part declines it.
bool chud_item_container::on_action(u32 kind, u32 flags)
{
    constexpr u32 time_kind = 33, press = 1;
    if (kind != time_kind || hud_left_hand())
        return false;
    // Only the lowest bit matters: flags 3 starts the motion and flags 2 ends it.
    if (flags & press)
        time_start();
    else
        time_end();
    return true;
}

// The index must be below time_motion_count. A motion left empty in the parameters ends in
// hud_anim_play, which returns at once for an empty name.
void chud_item_container::play_time_motion(u32 motion, s32 tag)
{
    const static_params* params = hud_params();
    if (!params || params->disable_hud_anim)
        return;
    (void)hud_anim_play(hud_visible(), params->time_motions[motion], false, tag);
}

void chud_item_container::switch2_time_in(bool lighter, s32)
{
    play_time_motion(lighter ? static_params::lighter_time_in : static_params::time_in, -1);
}

void chud_item_container::timing(bool lighter, s32)
{
    play_time_motion(lighter ? static_params::lighter_time : static_params::time, -1);
}

// The only one of these four that passes the caller's tag on, so on_animation_end can tell what to
// do after it; the others report -1.
void chud_item_container::switch2_time_out(bool lighter, s32 tag)
{
    play_time_motion(lighter ? static_params::lighter_time_out : static_params::time_out, tag);
}

// There is no choice by lighter here, as the key list has a fast way out only for the lighter.
void chud_item_container::switch2_time_out_fast()
{
    play_time_motion(static_params::lighter_time_out_fast, -1);
}
