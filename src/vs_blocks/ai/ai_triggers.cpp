/*
 * Enters graph triggers into the listener lists that NPC bodies keep and turns what is reported
 * there into output signals. npc_list_entry pairs a pointer to one such list with notes of the
 * bodies joined: linking goes through join, unlinking through leave, destruction through
 * leave_all. The mental-state and pass-cover triggers put their signal on the game's frame
 * callbacks, so their destructors must withdraw it as well as leave the lists. The light triggers
 * share answer(), which stays silent while the answer repeats. Settings are read into locals and
 * taken over once the archive reports no failure.
 */
#include "vs_blocks/ai/ai_triggers.h"

#include "ai/brain/base_brain_unit.h"
#include "ai/cover/ucover.h"
#include "objects/vs/vs_base_action.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "objects/base/base_npc.h"
#include "vEdiroz/game/igame.h"
#include "vs_blocks/npc/npc_action_base.h"

namespace vs {

// ---- npc_list_entry ----

template <class Listener>
void npc_list_entry<Listener>::join(Listener* self, const gtl::weak_ptr<uobject>& object)
{
    base_npc* npc = npc_of(object);
    if (!npc)
        return;
    // The listing comes before the note: a full list returns here with nothing noted, so the notes
    // never name a body whose list refused the trigger.
    if (!(npc->*m_list).link(self)) {
        rlog("! script trigger: no room in an NPC's listener list");
        return;
    }
    // Without a note the destructor could not find the body again.
    if (!m_listed.note(object))
        (void)(npc->*m_list).unlink(self);
}

template <class Listener>
void npc_list_entry<Listener>::leave(const Listener* self, const gtl::weak_ptr<uobject>& object)
{
    // The note is dropped together with the listing. When the reference no longer yields an NPC,
    // both steps are skipped.
    if (base_npc* npc = npc_of(object)) {
        (void)(npc->*m_list).unlink(self);
        m_listed.forget(object);
    }
}

template <class Listener>
void npc_list_entry<Listener>::leave_all(const Listener* self)
{
    // The notes hand back plain objects, so each is cast to an NPC again before the list member is
    // reached through m_list.
    m_listed.withdraw_all([&](uobject& object) {
        if (base_npc* npc = object.dcast_base_npc())
            (void)(npc->*m_list).unlink(self);
    });
}

// The member bodies live in this source file while the header's inline do_link and do_unlink call
// them, so a new listener type needs its own line here or it will not link.
template class npc_list_entry<itrigger_npc_state>;
template class npc_list_entry<itrigger_npc_enemy>;
template class npc_list_entry<itrigger_npc_threat>;
template class npc_list_entry<itrigger_npc_illuminated>;
template class npc_list_entry<itrigger_npc_illumination>;
template class npc_list_entry<itrigger_npc_pass_cover>;

// ---- trigger_npc_state ----

trigger_npc_state::trigger_npc_state() : m_entry(&base_npc::state_triggers) {}

// A clone copies the choice of list but none of the noted bodies: it stands in no list until it is
// linked itself. check_input is not named here, so its default initializer ties it to the clone
// and not to the source.
trigger_npc_state::trigger_npc_state(const trigger_npc_state& other)
    : trigger_ee(other), itrigger_npc_state(), min_mental_state(other.min_mental_state),
      max_mental_state(other.max_mental_state), m_entry(other.m_entry)
{
}

trigger_npc_state::~trigger_npc_state()
{
    if (g_game)
        g_game->frame_callbacks.remove(trigger_callback());
    m_entry.leave_all(this);
}

// Queueing and withdrawing both build the callback here, so that remove() names the same object
// and method that add() was given.
serializable_callback trigger_npc_state::trigger_callback()
{
    return serializable_callback::bind<&trigger_npc_state::do_trigger>(this, serializable_callback::mark_block);
}

void trigger_npc_state::enumerate_input_pins(input_enumerator each)
{
    trigger_abstract::enumerate_input_pins(each);
    each(check_input, "check");
}

bool trigger_npc_state::initiator_matches(const gtl::weak_ptr<uobject>& enemy)
{
    // With nothing linked to "Initiator" any cause passes, even an empty one. Otherwise the cause
    // is compared with target 0 alone; further initiators are not looked at.
    if (target_ref::get_targets_count(initiator, 0) == 0)
        return true;
    return target_ref::get_target(initiator, 0, 0, 0).get() == enemy.get();
}

void trigger_npc_state::trigger(ai::emental_state state, bool force, const gtl::weak_ptr<uobject>& enemy)
{
    // "force" overrides the on/off state but not the filters below. Both bounds are inclusive:
    // with 2 and 4, states 2, 3 and 4 pass and 5 does not. A minimum above the maximum lets
    // nothing through.
    if (!is_on() && !force)
        return;
    if (!initiator_matches(enemy) || state < min_mental_state || state > max_mental_state)
        return;
    if (g_game)
        g_game->frame_callbacks.add(trigger_callback());
}

void trigger_npc_state::on_check()
{
    const int count = target_ref::get_targets_count(target, 0);
    for (int i = 0; i < count; ++i) {
        base_npc* npc = npc_of(target_ref::get_target(target, u32(i), 0, 0));
        // A dead body or one without a brain is passed over, and the loop goes on to the next
        // target. Each remaining body is judged by itself, so several may queue a signal from one
        // "check".
        const base_brain_unit* brain = npc && npc->health > 0 ? npc->base_brains() : nullptr;
        if (brain)
            trigger(ai::emental_state(brain->mental_state), true, {});
    }
}

void trigger_npc_state::load_dynamic(u_archive& in, u16 version)
{
    trigger_ee::load_dynamic(in, version);
    const u8 low = in.r_u8(0, "min_mental_state");
    const u8 high = in.r_u8(0, "max_mental_state");
    // One test after both reads covers them together, so a failure in the second cannot leave a
    // new minimum beside an old maximum. The base's part has been loaded by then and stays.
    if (in.failed()) {
        log_damaged(*this, "mental-state trigger settings");
        return;
    }
    min_mental_state = low;
    max_mental_state = high;
}

void trigger_npc_state::save_dynamic(u_archive& out) const
{
    trigger_ee::save_dynamic(out);
    out.w_u8(0, "min_mental_state", "u8", min_mental_state);
    out.w_u8(0, "max_mental_state", "u8", max_mental_state);
}

// ---- trigger_npc_enemy ----

trigger_npc_enemy::trigger_npc_enemy() : m_entry(&base_npc::enemy_triggers) { allow_end = true; }

trigger_npc_enemy::trigger_npc_enemy(const trigger_npc_enemy& other)
    : trigger_ee(other), itrigger_npc_enemy(), can_reach(other.can_reach), unreachable(other.unreachable),
      m_entry(other.m_entry)
{
}

trigger_npc_enemy::~trigger_npc_enemy() { m_entry.leave_all(this); }

void trigger_npc_enemy::enumerate_input_pins(input_enumerator each)
{
    trigger_abstract::enumerate_input_pins(each);
    each(check_aimap_input, "Check AI map");
}

void trigger_npc_enemy::enumerate_output_pins(output_enumerator each)
{
    trigger_ee::enumerate_output_pins(each);
    each(can_reach, "Can reach");
    each(unreachable, "Unreachable");
}

void trigger_npc_enemy::check_aimap()
{
    if (!is_on())
        return;
    base_npc* npc = npc_of(target_ref::get_target(target, 0, 0, 0));
    const base_brain_unit* brain = npc ? npc->base_brains() : nullptr;
    // Without an NPC or a brain there is no answer to give, so neither output fires.
    if (!brain)
        return;
    // Either condition is enough for "Unreachable": an enemy on the map but cut off counts the
    // same as one off the map. "Can reach" needs both to be clear.
    const bool cut = brain->preconds.test(ai::precond_enemy_not_on_map) ||
                     brain->preconds.test(ai::precond_enemy_unreachable);
    (cut ? unreachable : can_reach).signal();
}

// ---- trigger_npc_threat ----

trigger_npc_threat::trigger_npc_threat() : m_entry(&base_npc::threat_triggers) { allow_end = true; }

trigger_npc_threat::trigger_npc_threat(const trigger_npc_threat& other)
    : trigger_abstract_oe(other), itrigger_npc_threat(), target(other.target), uber_out(other.uber_out),
      m_entry(other.m_entry)
{
}

trigger_npc_threat::~trigger_npc_threat() { m_entry.leave_all(this); }

void trigger_npc_threat::enumerate_output_pins(output_enumerator each)
{
    trigger_abstract_oe::enumerate_output_pins(each);
    each(target, "target");
    each(uber_out, "uber");
}

void trigger_npc_threat::uber(const gtl::weak_ptr<uobject>& threat)
{
    (void)threat;
    fire_while_on(uber_out);
}

void trigger_npc_threat::link()
{
    if (is_on())
        target.handle_target(fastdelegate::MakeDelegate<&trigger_npc_threat::link_one>(this), 0);
}

void trigger_npc_threat::unlink()
{
    // Unlike link(), this does not ask is_on(): a trigger switched off after linking still stands
    // in its bodies' lists and has to come out.
    target.handle_target(fastdelegate::MakeDelegate<&trigger_npc_threat::unlink_one>(this), 1);
}

// ---- trigger_yes_no ----

void trigger_yes_no::enumerate_output_pins(output_enumerator each)
{
    each(target, "target");
    each(yes, yes_caption());
    each(no, no_caption());
}

void trigger_yes_no::answer(bool value)
{
    // m_prev starts as false, so a first "no" is silent: the answers no, yes, yes, no signal just
    // "yes" and then "no".
    if (value == m_prev)
        return;
    // Stored before the signal, so that an answer arriving while the linked blocks run is compared
    // with the new value.
    m_prev = value;
    (value ? yes : no).signal();
}

void trigger_yes_no::load_active(u_archive& in, u16 version)
{
    trigger_base::load_active(in, version);
    const bool prev = in.r_bool(0, "_prev");
    if (in.failed()) {
        log_damaged(*this, "yes-or-no trigger state");
        return;
    }
    // Restored without a signal: a trigger saved after "yes" does not say it again on the next
    // equal answer.
    m_prev = prev;
}

void trigger_yes_no::save_active(u_archive& out) const
{
    trigger_base::save_active(out);
    out.w_bool(0, "_prev", "bool", m_prev);
}

// ---- the light triggers ----

trigger_npc_illuminated::trigger_npc_illuminated() : m_entry(&base_npc::illuminated_triggers) {}

// The base copy carries the last answer along, so a clone of a trigger that said "yes" stays
// silent until its answer turns to "no".
trigger_npc_illuminated::trigger_npc_illuminated(const trigger_npc_illuminated& other)
    : trigger_yes_no(other), itrigger_npc_illuminated(), dist(other.dist), m_entry(other.m_entry)
{
}

trigger_npc_illuminated::~trigger_npc_illuminated() { m_entry.leave_all(this); }

void trigger_npc_illuminated::on_event(int was_lit, int is_lit, float squared_distance)
{
    (void)was_lit;
    // Comparing squares avoids a root. With dist 8 the limit is 64: a lit body at 60 gives yes,
    // one at exactly 64 gives no, as does an unlit body at any distance.
    answer(is_lit != 0 && squared_distance < dist * dist);
}

void trigger_npc_illuminated::do_unlink(const gtl::weak_ptr<uobject>& object)
{
    // Resets the answer without signalling "no", so a body that is lit after the next link is
    // announced again. There is one answer per trigger, not per body, so unlinking one target
    // resets it for all.
    forget_answer();
    m_entry.leave(this, object);
}

void trigger_npc_illuminated::load_dynamic(u_archive& in, u16 version)
{
    trigger_base::load_dynamic(in, version);
    const float read = in.r_fp32(0, "dist");
    if (in.failed()) {
        log_damaged(*this, "illuminated trigger settings");
        return;
    }
    dist = read;
}

void trigger_npc_illuminated::save_dynamic(u_archive& out) const
{
    trigger_base::save_dynamic(out);
    out.w_fp32(0, "dist", "fp32", dist);
}

trigger_npc_illumination::trigger_npc_illumination() : m_entry(&base_npc::illumination_triggers) {}

trigger_npc_illumination::trigger_npc_illumination(const trigger_npc_illumination& other)
    : trigger_yes_no(other), itrigger_npc_illumination(), illumination(other.illumination), m_entry(other.m_entry)
{
}

trigger_npc_illumination::~trigger_npc_illumination() { m_entry.leave_all(this); }

void trigger_npc_illumination::do_unlink(const gtl::weak_ptr<uobject>& object)
{
    // Forgetting equals "shaded": after relinking, a luminosity below the threshold is silent and
    // one at or above it signals "lit" again.
    forget_answer();
    m_entry.leave(this, object);
}

void trigger_npc_illumination::load_dynamic(u_archive& in, u16 version)
{
    trigger_base::load_dynamic(in, version);
    const float read = in.r_fp32(0, "illumination");
    if (in.failed()) {
        log_damaged(*this, "illumination trigger settings");
        return;
    }
    illumination = read;
}

void trigger_npc_illumination::save_dynamic(u_archive& out) const
{
    trigger_base::save_dynamic(out);
    out.w_fp32(0, "illumination", "fp32", illumination);
}

// ---- trigger_npc_pass_cover ----

trigger_npc_pass_cover::trigger_npc_pass_cover() : m_entry(&base_npc::pass_cover_triggers) {}

trigger_npc_pass_cover::trigger_npc_pass_cover(const trigger_npc_pass_cover& other)
    : trigger_base(other), itrigger_npc_pass_cover(), cover(other.cover), once(other.once),
      cover_type(other.cover_type), m_last(other.m_last), m_entry(other.m_entry)
{
}

trigger_npc_pass_cover::~trigger_npc_pass_cover()
{
    if (g_game)
        g_game->frame_callbacks.remove(signal_callback());
    m_entry.leave_all(this);
}

serializable_callback trigger_npc_pass_cover::signal_callback()
{
    // The activate slot of a trigger is its signal (the saved name's rule).
    return serializable_callback(this, serializable_callback::mark_block, &base_action_activate_target);
}

void trigger_npc_pass_cover::enumerate_output_pins(output_enumerator each)
{
    trigger_base::enumerate_output_pins(each);
    each(cover, "cover");
}

// Counts links, not distinct covers: with A, B and A linked, passing A gives 2, B gives 1 and any
// other cover 0.
u32 trigger_npc_pass_cover::linked_matches(const ucover::cover* passed) const
{
    const int count = target_ref::get_covers_count(cover);
    u32 matches = 0;
    for (int i = 0; i < count; ++i)
        if (target_ref::get_target_cover(cover, u32(i)).get() == passed)
            ++matches;
    return matches;
}

u32 trigger_npc_pass_cover::reports_for(const ucover::cover* passed)
{
    const bool linked = target_ref::get_covers_count(cover) > 0;
    // A single linked cover switches the type test off entirely; cover_type decides only while
    // "cover" has no links.
    const u32 matches = linked ? linked_matches(passed) : (passed->cover_type_id == cover_type ? 1u : 0u);
    if (!once)
        return matches;
    // The comparison and the store share one lock, so two bodies passing the same cover at once
    // cannot both count as the first.
    threading::scoped_lock hold(m_last_lock);
    const bool repeated = m_last.get() == passed;
    // Remembered even when nothing matched. With A linked and X not, the passes A, A, X, A report
    // 1, 0, 0 and 1.
    m_last = gtl::weak_ptr<ucover::cover>(const_cast<ucover::cover*>(passed));
    return repeated ? 0 : matches;
}

void trigger_npc_pass_cover::on_event(const gtl::weak_ptr<ucover::cover>& passed, base_brain_unit& brain)
{
    (void)brain;
    const ucover::cover* at = passed.get();
    // reports_for reads the cover's type, so null must stop here. Leaving this early also keeps
    // the remembered cover unchanged.
    if (!at || !g_game)
        return;
    for (u32 n = reports_for(at); n > 0; --n)
        g_game->frame_callbacks.add(signal_callback());
}

void trigger_npc_pass_cover::unlink()
{
    // Signals still queued from earlier passes are taken back, so that none fires once the block
    // is unlinked.
    if (g_game)
        g_game->frame_callbacks.remove(signal_callback());
    trigger_base::unlink();
}

void trigger_npc_pass_cover::load_dynamic(u_archive& in, u16 version)
{
    trigger_base::load_dynamic(in, version);
    const bool read_once = in.r_bool(0, "once");
    const u8 read_type = in.r_u8(0, "cover_type");
    if (in.failed()) {
        log_damaged(*this, "pass-cover trigger settings");
        return;
    }
    once = read_once;
    cover_type = read_type;
}

void trigger_npc_pass_cover::save_dynamic(u_archive& out) const
{
    trigger_base::save_dynamic(out);
    out.w_bool(0, "once", "bool", once);
    out.w_u8(0, "cover_type", "u8", cover_type);
}

} // namespace vs
