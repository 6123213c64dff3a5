/*
 * Ties triggers to events raised outside the graph's own blocks: the level's video lists, and the
 * start and stop of the graph itself. The start and stop triggers put a delegate into the parent
 * graph's handler slot in link() and take it back in unlink(), which their destructors run too.
 * When the graph calls that delegate, the trigger chooses which of its outputs to fire.
 */
#include "vs_blocks/triggers/vs_script_triggers.h"

#include "objects/base/uobject.h"
#include "objects/vs/vs_core.h"
#include "vEdiroz/level/igame_level.h"

namespace vs {

// ---- video ----

void video_trigger::load_dynamic(u_archive& in, u16 version)
{
    trigger_abstract::load_dynamic(in, version);
    // The base has to load first, because rejoining the list depends on the active state it has
    // just read.
    rejoin_when_active();
}

trigger_play_video::trigger_play_video() : video_trigger(&igame_level::play_video_triggers) {}

trigger_stop_video::trigger_stop_video() : video_trigger(&igame_level::stop_video_triggers) {}

// ---- start script ----

trigger_start_script::~trigger_start_script()
{
    trigger_start_script::unlink();
}

// link() and unlink() both build the delegate here, so the one handed to clear_on_start names the
// same object and method as the one that was set.
core::start_delegate trigger_start_script::handler()
{
    return fastdelegate::MakeDelegate<&trigger_start_script::on_start>(this);
}

void trigger_start_script::enumerate_output_pins(output_enumerator each)
{
    each(event, "player");
    each(npc, "npc");
    each(monster, "monster");
    each(none, "none");
    each(any, "any");
}

void trigger_start_script::link()
{
    if (is_on() && parent())
        parent()->set_on_start(handler());
}

void trigger_start_script::unlink()
{
    if (parent())
        parent()->clear_on_start(handler());
}

// Each output looks at the state as it fires: a block linked to "any" may
// have switched the trigger off meanwhile.
void trigger_start_script::on_start()
{
    fire_while_on(any);
    // The enemies are tested in order, so an owner with both an npc and a monster enemy fires only
    // "npc". A graph without an owner fires "none".
    const uobject* owner = parent() ? parent()->owner() : nullptr;
    if (owner && owner->player_enemy().get())
        fire_while_on(event);
    else if (owner && owner->npc_enemy().get())
        fire_while_on(npc);
    else if (owner && owner->monster_enemy().get())
        fire_while_on(monster);
    else
        fire_while_on(none);
}

// ---- stop script ----

trigger_stop_script::~trigger_stop_script()
{
    trigger_stop_script::unlink();
}

core::stop_delegate trigger_stop_script::handler()
{
    return fastdelegate::MakeDelegate<&trigger_stop_script::on_stop>(this);
}

void trigger_stop_script::enumerate_output_pins(output_enumerator each)
{
    each(event, "Event");
    each(completed, "AI completed");
}

void trigger_stop_script::link()
{
    if (is_on() && parent())
        parent()->set_on_stop(handler());
}

void trigger_stop_script::unlink()
{
    if (parent())
        parent()->clear_on_stop(handler());
}

void trigger_stop_script::on_stop(int interrupted)
{
    if (interrupted != 0)
        event.signal();
    else
        completed.signal();
}

} // namespace vs
