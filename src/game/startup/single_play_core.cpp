/*
 * Offline uses and loot wait in locked queues until the serial step applies them; while state() is
 * non-zero, sends go to net_core instead. The step runs the base's work, then uses, throws and
 * loot, in that order. Each pass swaps its queue into a local list, so an event of the same kind
 * sent meanwhile waits for the next step, while a throw sent by a use still runs in this one.
 */
#include "game/startup/single_play_core.h"

#include "game/startup/game_net_world.h"

#include <utility>

#include "core/log/log.h"
#include "objects/base/cplayer.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/level/igame_level.h"

single_play_core::single_play_core()
{
    // Added at construction because the configurations that set the difficulty run after the core
    // is made and keep it in this record. A failed growth is only logged.
    if (!players.push_back(net_player{}))
        rlog("! net: no room for the local player's record");
}

void single_play_core::send_use(const gtl::weak_ptr<uobject>& user, const gtl::weak_ptr<uobject>& used,
                                euse_mode mode, u8 value)
{
    if (state())
        return net_core::send_use(user, used, mode, value);
    // With disarm at 7, mode 9 lies past it and matches neither exception, so it is not queued;
    // mode 11 gets through.
    if (mode > use_disarm && mode != use_med && mode != use_info)
        return;
    threading::scoped_lock<threading::spin_lock> hold(m_use_lock);
    if (!m_uses.push_back(use_event{user, used, mode, value}))
        rlog("! net: no room for use event %u, dropped", u32(mode));
}

void single_play_core::update_serial()
{
    net_core::update_serial();
    apply_uses();
    apply_throws();
    apply_loots();
}

void single_play_core::apply_uses()
{
    u_vector<use_event> due;
    {
        // The lock covers the swap alone, so senders on other threads don't spin while object code
        // runs.
        threading::scoped_lock<threading::spin_lock> hold(m_use_lock);
        std::swap(due, m_uses);
    }
    for (const use_event& event : due)
        apply_use(event);
}

void single_play_core::apply_use(const use_event& event)
{
    apply_object_use(event.user, event.used, event.mode, event.value);
}

void single_play_core::clear_events()
{
    net_core::clear_events();
    // The queue locks are taken one after another, never nested, so they need no fixed order among
    // themselves.
    clear_throws();
    {
        threading::scoped_lock<threading::spin_lock> hold(m_loot_lock);
        m_loots.clear();
    }
    threading::scoped_lock<threading::spin_lock> hold(m_use_lock);
    m_uses.clear();
}

u32 single_play_core::uses_queued()
{
    threading::scoped_lock<threading::spin_lock> hold(m_use_lock);
    return m_uses.size();
}

// ---- loot events ----------------------------------------------------------------------------

namespace {

u16 entity_of(const gtl::weak_ptr<uobject>& object)
{
    const uobject* found = object.get();
    return found ? found->id : net_loot::no_entity;
}

} // namespace

void single_play_core::send_loot(const gtl::weak_ptr<uobject>& taker, const gtl::weak_ptr<uobject>& bundle,
                                 const loot_info& loot)
{
    if (state())
        return net_core::send_loot(taker, bundle, loot);
    uobject* source = bundle.get();
    loot_info checked = loot;
    if (!net_loot::check(taker.get() != nullptr, source ? source->dcast_loot_source() : nullptr, checked))
        return;
    // Ids are packed, not pointers; an object already gone becomes no_entity. The loot packed is
    // the copy as the check left it.
    net_loot::event packed{u8(m_loot_sequence++ & 7), entity_of(taker), entity_of(bundle), checked};
    loot_event queued;
    net_loot::write(packed, queued.bytes);
    threading::scoped_lock<threading::spin_lock> hold(m_loot_lock);
    if (!m_loots.push_back(queued))
        rlog("! net: no room for a loot event, dropped");
}

bool single_play_core::apply_loot(const u8* data, u32 size)
{
    net_loot::event event;
    if (!net_loot::read(data, size, event))
        return false;
    const gtl::weak_ptr<uobject> taker = a_find_entity(event.taker);
    const gtl::weak_ptr<uobject> bundle = a_find_entity(event.bundle);
    uobject* object = bundle.get();
    loot_source* source = object ? object->dcast_loot_source() : nullptr;
    // Checked again because either object may have gone since sending. The call below dereferences
    // source, so it relies on this refusing a null one.
    if (!net_loot::check(taker.get() != nullptr, source, event.loot))
        return false;
    source->net_loot(taker, event.loot);
    return true;
}

void single_play_core::apply_loots()
{
    u_vector<loot_event> due;
    {
        threading::scoped_lock<threading::spin_lock> hold(m_loot_lock);
        std::swap(due, m_loots);
    }
    for (const loot_event& event : due)
        (void)apply_loot(event.bytes, net_loot::event_size);
}

u32 single_play_core::loots_queued()
{
    threading::scoped_lock<threading::spin_lock> hold(m_loot_lock);
    return m_loots.size();
}
