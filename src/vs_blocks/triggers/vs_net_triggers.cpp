/*
 * Turns the network core's player-step callbacks into output pins, without asking the trigger's
 * state when a step arrives. trigger_net enters and leaves the core's list through join() and
 * leave(), which its constructors, load_dynamic and destructor call. The rest names the pins of
 * the session and sign-in blocks and stores one statistics value.
 */
#include "vs_blocks/triggers/vs_net_triggers.h"

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "objects/base/uobject.h"

namespace vs {

// ---- trigger_net ----

trigger_net::trigger_net()
{
    join();
}

trigger_net::trigger_net(const trigger_net& other)
    : trigger_abstract(other), iplayer_state_trigger(other), map(other.map), qload(other.qload),
      ready(other.ready), play(other.play), disconnect(other.disconnect), target(other.target)
{
    // The flag describes an entry, and entries are not copied: a clone of an unlisted source must
    // end with it clear.
    registered = false;
    if (other.registered)
        join();
}

trigger_net::~trigger_net()
{
    leave();
}

bool trigger_net::join()
{
    if (!unet)
        return false;
    // One entry at most, whatever a restored `registered` says.
    unet->remove_state_trigger(this);
    registered = unet->add_state_trigger(this);
    if (!registered)
        rlog("! script [%s]: the network core's player-state list is full, the trigger is left out", dbg_script());
    return registered;
}

void trigger_net::leave()
{
    registered = false;
    if (unet)
        unet->remove_state_trigger(this);
}

void trigger_net::enumerate_output_pins(output_enumerator each)
{
    each(event, "connect");
    each(map, "map");
    each(qload, "qload");
    each(ready, "ready");
    each(play, "play");
    each(disconnect, "disconnect");
    each(target, "target");
}

void trigger_net::on_disconnect(const gtl::weak_ptr<uobject>& player)
{
    const gtl::weak_ptr<uobject> watched = target_ref::get_target(target, 0, 0, 0);
    const uobject* object = watched.get();
    // If the target names A, the departure of B fires nothing and that of A fires; once A is gone,
    // any departure fires.
    if (!object || object == player.get())
        disconnect.signal();
}

void trigger_net::load_dynamic(u_archive& in, u16 version)
{
    trigger_abstract::load_dynamic(in, version);
    // The constructor has already joined, so a block loaded as off has to be taken out again here.
    leave();
    if (state != state_off)
        join();
}

// ---- inert blocks ----

void trigger_xbox_session::enumerate_output_pins(output_enumerator each)
{
    each(event, "create session");
    each(join_session, "join session");
    each(error, "error");
}

void trigger_net_signin::enumerate_output_pins(output_enumerator each)
{
    each(succeed, "succeed");
    each(failed, "failed");
}

void trigger_net_log_win_game::load_dynamic(u_archive& in, u16 version)
{
    block::load_dynamic(in, version);
    const u8 read = in.r_u8(0, "team");
    if (in.failed()) {
        rlog("!G script [%s]: damaged win-game statistics block, team kept", dbg_script());
        return;
    }
    // Reached only after a good read, so damaged data cannot overwrite the team already held.
    team = read;
}

void trigger_net_log_win_game::save_dynamic(u_archive& out) const
{
    block::save_dynamic(out);
    out.w_u8(0, "team", "u8", team);
}

} // namespace vs
