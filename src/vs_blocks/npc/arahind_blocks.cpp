/*
 * Lets scripts change an arahind's state and hear about it. The action writes to the brain's
 * scripted task, while the trigger joins the listener lists of its targets and turns their reports
 * into output pins. Light reports pass through light_started first, and the end of the light goes
 * out through the game's frame callbacks. m_listed remembers where the trigger stands, so that the
 * destructor can take it out of those lists.
 */
#include "vs_blocks/npc/arahind_blocks.h"

#include "core/archive/u_archive.h"
#include "core/threading/fastdelegate.h"
#include "game/monsters/arahind/arahind.h"
#include "game/monsters/arahind/arahind_brain_unit.h"
#include "vEdiroz/game/igame.h"
#include "vs_blocks/npc/npc_action_base.h"
#include "vs_blocks/triggers/entity_lists.h"

namespace vs {

namespace {

arahind* arahind_of(const gtl::weak_ptr<uobject>& object)
{
    uobject* item = object.get();
    return item ? item->dcast_arahind() : nullptr;
}

// Null when the object is gone, is no arahind or has no brain, so callers need just one test.
arahind_brain_unit* arahind_brain_of(const gtl::weak_ptr<uobject>& object)
{
    arahind* body = arahind_of(object);
    return body ? body->arahind_brain() : nullptr;
}

// At or below this multiplier fake_light_coef doesn't divide, which rules out division by zero and
// coefficients of 1000 and more.
constexpr float least_multiplier = 0.001f;

} // namespace

void action_arahind_state::enumerate_output_pins(output_enumerator each)
{
    // The base enumeration isn't called, so here the inherited `target` and `finish` go by these
    // names alone.
    each(target, "arahind");
    each(finish, "finished");
}

void action_arahind_state::execute(const gtl::weak_ptr<uobject>& object)
{
    arahind_brain_unit* brain = arahind_brain_of(object);
    if (!brain)
        return;
    arahind_scripted_task& light = brain->light();
    // With state 2 and an arahind already lying, this test fails on `lay` and the next on `state`,
    // so the method returns before "finished" is signalled.
    if (state == make_lie && !light.lay)
        light.vs_lay(state_timer);
    else if (state == make_weak && !light.weak)
        light.vs_weak();
    else
        return;
    finish.signal();
}

void action_arahind_state::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    const u8 read_state = in.r_u8(0, "state");
    const u32 read_timer = in.r_u32(0, "state_timer");
    // Both values are checked before either is assigned, so a damaged block never mixes a loaded
    // state with a default timer.
    if (in.failed()) {
        log_damaged(*this, "arahind state settings");
        return;
    }
    state = read_state;
    state_timer = read_timer;
}

void action_arahind_state::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    out.w_u8(0, "state", "u8", state);
    out.w_u32(0, "state_timer", "u32", state_timer);
}

// ---- trigger_arahind_state ----

trigger_arahind_state::trigger_arahind_state(const trigger_arahind_state& other)
    : trigger_base(other), arahind_listener(), fake_light_multiplier(other.fake_light_multiplier),
      force_light(other.force_light), light_started(other.light_started)
{
}

trigger_arahind_state::~trigger_arahind_state()
{
    // A queued callback is bound to this object, so it has to leave the queue before the object
    // goes.
    if (g_game)
        g_game->frame_callbacks.remove(light_end_callback());
    // Works from the recorded objects and not from `target`, and takes the trigger out of each
    // list that would otherwise keep a pointer to it.
    m_listed.withdraw_all([this](uobject& object) {
        if (arahind* found = object.dcast_arahind())
            leave_list<arahind_listener>(found->listeners, this);
    });
}

// Both light_end and the destructor build the callback here, so what is removed matches what was
// added.
serializable_callback trigger_arahind_state::light_end_callback()
{
    return serializable_callback::bind<&trigger_arahind_state::do_light_end>(this, serializable_callback::mark_block);
}

void trigger_arahind_state::enumerate_input_pins(input_enumerator each)
{
    trigger_abstract::enumerate_input_pins(each);
    each(fake_light_on_in, "fake light on");
    each(fake_light_off_in, "fake light off");
    each(crits_on_in, "crits on");
    each(crits_off_in, "crits off");
    each(check_in, "check");
}

void trigger_arahind_state::enumerate_output_pins(output_enumerator each)
{
    trigger_base::enumerate_output_pins(each);
    each(light_begin, "Light Begin");
    each(light_finish, "Light Finish");
    each(weak_begin, "Weak Begin");
    each(weak_finish, "Weak Finish");
    each(lay_begin, "Lay Begin");
    each(lay_finish, "Lay Finish");
    each(poison, "Poison");
}

void trigger_arahind_state::do_link(const gtl::weak_ptr<uobject>& object)
{
    arahind* found = arahind_of(object);
    if (!found)
        return;
    // Listed once, however often it links.
    leave_list<arahind_listener>(found->listeners, this);
    join_list<arahind_listener>(found->listeners, this, m_listed, object);
}

void trigger_arahind_state::do_unlink(const gtl::weak_ptr<uobject>& object)
{
    if (arahind* found = arahind_of(object)) {
        leave_list<arahind_listener>(found->listeners, this);
        // The record goes together with the list entry, so the destructor won't visit this arahind
        // again.
        m_listed.forget(object);
    }
}

void trigger_arahind_state::light_beg(int fake)
{
    // With force_light false, light_beg(1) is ignored and light_beg(0) begins the light; with it
    // true, both begin it. A second begin without an end between them does nothing.
    if (light_started || !(force_light || fake == 0))
        return;
    // Set before the signal, so a report that comes back while linked blocks run finds the light
    // already begun.
    light_started = true;
    light_begin.signal();
}

void trigger_arahind_state::light_end(int fake)
{
    // The mirror of light_beg: with force_light true, light_end(1) is ignored and light_end(0)
    // ends the light; with it false, both end it.
    if (!light_started || !(!force_light || fake == 0))
        return;
    light_started = false;
    // The flag has already changed here; without a game, just the "Light Finish" signal is
    // dropped.
    if (g_game)
        g_game->frame_callbacks.add(light_end_callback());
}

float trigger_arahind_state::fake_light_coef() const
{
    // A multiplier of 4 gives 0.25. The default 0 gives 1, as do negative values and NaN, which
    // fail the comparison.
    return fake_light_multiplier > least_multiplier ? 1.0f / fake_light_multiplier : 1.0f;
}

void trigger_arahind_state::on_fake_light_on()
{
    // This and the other input handlers go through `target`, not m_listed, so they don't depend on
    // the trigger being listed.
    target.handle_target(fastdelegate::MakeDelegate<&trigger_arahind_state::fake_light_on_one>(this), 0);
}

void trigger_arahind_state::on_fake_light_off()
{
    target.handle_target(fastdelegate::MakeDelegate<&trigger_arahind_state::fake_light_off_one>(this), 0);
}

void trigger_arahind_state::on_crits_on()
{
    target.handle_target(fastdelegate::MakeDelegate<&trigger_arahind_state::crits_on_one>(this), 0);
}

void trigger_arahind_state::on_crits_off()
{
    target.handle_target(fastdelegate::MakeDelegate<&trigger_arahind_state::crits_off_one>(this), 0);
}

void trigger_arahind_state::on_check()
{
    target.handle_target(fastdelegate::MakeDelegate<&trigger_arahind_state::check_one>(this), 0);
}

void trigger_arahind_state::fake_light_on_one(const gtl::weak_ptr<uobject>& object)
{
    if (arahind_brain_unit* brain = arahind_brain_of(object))
        brain->light().set_fake_lighting(true, fake_light_coef());
}

void trigger_arahind_state::fake_light_off_one(const gtl::weak_ptr<uobject>& object)
{
    if (arahind_brain_unit* brain = arahind_brain_of(object))
        brain->light().set_fake_lighting(false, 1.0f);
}

void trigger_arahind_state::crits_on_one(const gtl::weak_ptr<uobject>& object)
{
    if (arahind_brain_unit* brain = arahind_brain_of(object))
        brain->crits_enabled = true;
}

void trigger_arahind_state::crits_off_one(const gtl::weak_ptr<uobject>& object)
{
    if (arahind_brain_unit* brain = arahind_brain_of(object))
        brain->crits_enabled = false;
}

// Told to this trigger alone, by the rules of its light.
void trigger_arahind_state::check_one(const gtl::weak_ptr<uobject>& object)
{
    arahind* body = arahind_of(object);
    arahind_brain_unit* brain = body ? body->arahind_brain() : nullptr;
    if (!brain)
        return;
    const int fake = body->fake_lit ? 1 : 0;
    // Only the light has a memory in light_started. Weakness and lying have none, so each check
    // signals one pin of either pair: an unlit arahind that is neither weak nor lying, with no
    // light begun, fires "Weak Finish" and "Lay Finish" but no light pin.
    body->lit ? light_beg(fake) : light_end(fake);
    brain->light().weak ? weak_beg() : weak_end();
    brain->light().lay ? lay_beg() : lay_end();
}

void trigger_arahind_state::load_dynamic(u_archive& in, u16 version)
{
    trigger_base::load_dynamic(in, version);
    const float multiplier = in.r_fp32(0, "_fake_light_multiplier");
    const bool force = in.r_bool(0, "_force_light");
    if (in.failed()) {
        log_damaged(*this, "arahind state trigger settings");
        return;
    }
    // Stored unclamped; fake_light_coef deals with zero and negative multipliers when it is asked.
    fake_light_multiplier = multiplier;
    force_light = force;
}

void trigger_arahind_state::save_dynamic(u_archive& out) const
{
    trigger_base::save_dynamic(out);
    out.w_fp32(0, "_fake_light_multiplier", "fp32", fake_light_multiplier);
    out.w_bool(0, "_force_light", "bool", force_light);
}

void trigger_arahind_state::load_active(u_archive& in, u16 version)
{
    trigger_base::load_active(in, version);
    // Restored so that begin and end still alternate after a load: a light begun before the save
    // doesn't begin twice, and its end is still reported.
    light_started = in.r_bool(0, "_light_started");
}

void trigger_arahind_state::save_active(u_archive& out) const
{
    trigger_base::save_active(out);
    out.w_bool(0, "_light_started", "bool", light_started);
}

} // namespace vs
