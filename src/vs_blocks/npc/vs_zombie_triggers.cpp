/*
 * Keeps a trigger in an NPC's zombie trigger list and signals when an initiator passes the event
 * filter. The load methods read the base class's data first, in the order the save methods write
 * it, and take over a field only once the archive reports no failure, so damaged data leave the
 * earlier value.
 */
#include "vs_blocks/npc/vs_zombie_triggers.h"

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "objects/base/base_npc.h"
#include "vs_blocks/triggers/vs_entity_triggers.h"

namespace vs {

namespace {

void log_damaged_zombie_trigger(const block& item)
{
    rlog("!G script [%s]: damaged zombie trigger settings, defaults kept", item.dbg_script());
}

} // namespace

void trigger_zombie::link_npc(base_npc& npc)
{
    // Held once, however often it links.
    (void)npc.zombie_triggers.unlink(this);
    if (!npc.zombie_triggers.link(this))
        rlog("! script trigger: no room in an NPC's zombie triggers");
}

void trigger_zombie::unlink_npc(base_npc& npc) { (void)npc.zombie_triggers.unlink(this); }

void trigger_zombie::begin(const gtl::weak_ptr<uobject>& initiator)
{
    // The parameter hides the member of the same name: this->initiator is the trigger's own, the
    // bare name the one handed in.
    if (passes_event_filter(*this, this->initiator, initiator))
        signal();
}

void trigger_zombie::load_dynamic(u_archive& in, u16 version)
{
    trigger_resurrect::load_dynamic(in, version);
    const bool read = in.r_bool(0, "player");
    if (in.failed()) {
        log_damaged_zombie_trigger(*this);
        return;
    }
    player = read;
}

void trigger_zombie::save_dynamic(u_archive& out) const
{
    trigger_resurrect::save_dynamic(out);
    out.w_bool(0, "player", "bool", player);
}

void trigger_ameba_zombie::load_dynamic(u_archive& in, u16 version)
{
    trigger_zombie::load_dynamic(in, version);
    // The base has already logged the damage, so a second line is not written.
    if (in.failed())
        return;
    const bool read = in.r_bool(0, "suicide_signal");
    if (in.failed()) {
        log_damaged_zombie_trigger(*this);
        return;
    }
    suicide_signal = read;
}

void trigger_ameba_zombie::save_dynamic(u_archive& out) const
{
    trigger_zombie::save_dynamic(out);
    out.w_bool(0, "suicide_signal", "bool", suicide_signal);
}

} // namespace vs
