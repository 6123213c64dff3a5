// The reset before the player is saved for the next level: whatever runs
// stops, the player hangs from nothing, and its watch, hands, knife and
// torch hang from the player.

#include <cfloat>

#include "animation/player/animated_control.h"
#include "animation/skeleton/skeleton.h"
#include "core/log/log.h"
#include "core/threading/mutex.h"
#include "game/items/inventory.h"
#include "game/npc/base_npc_cameras.h"
#include "game/player/script/player_script.h"
#include "game/weapons/weapon.h"
#include "network/net_core.h"
#include "objects/base/cplayer.h"
#include "objects/base/parent_context.h"
#include "objects/entities/entities_core.h"
#include "objects/motion/npc_physics.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/camera_manager.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"

namespace {

using object_ref = gtl::weak_ptr<uobject>;

// A fade this fast removes the motions at once.
constexpr float motion_removal_rate = 1000.0f;

// The object hangs from the player again: moved at once with `carry`,
// else through the registry's reparent (the save that follows waits for it).
void attach_to_player(uobject& object, cplayer& player, int carry)
{
    (void)carry;
    object.set_parent(object_ref(&player), parent_context{});
}

// The carried objects checked, each with its log line.
struct carried_item {
    cplayer::link_kind link;
    const char* message;
    bool reset;
};

cplayer::link_kind watch_link() { return net_core::net_survival_mode() ? cplayer::timer_oska : cplayer::timer; }

} // namespace

void nl_item_reset(uobject* object, int carry)
{
    if (!object)
        return;
    // Every motion of every channel and partition goes at once.
    uskeleton::skeleton* control = object->skeleton();
    if (animated_control* motions = control ? control->is_animated() : nullptr)
        (void)motions->fade_motion(0xFFFFFFFFu, 0xFFFF, motion_removal_rate, 1, 0);
    if (carry)
        return;
    while (!object->children.empty()) {
        const uobject::object_ref child = object->children.back();
        if (!child.get()) {
            object->children.pop_back();
            continue;
        }
        object->detach(child, 0);
    }
}

int nl_player_resets(int carry)
{
    uobject* control = g_level ? g_level->controlled_entity() : nullptr;
    cplayer* player = control ? control->dcast_cplayer() : nullptr;
    if (!player) {
        rlog("!G nextlevel: cannot find player");
        return 0;
    }
    int result = 1;
    if (uobject* parent = player->parent.get(); parent && parent->is_alive()) {
        rlog("!G nextlevel: player is attached to [%s]", parent->name().c_str());
        if (carry) {
            player->set_parent(object_ref(), parent_context{});
        } else {
            parent->detach(object_ref(player), 0);
            result = 2;
        }
    }
    // A player kind that reports a fault of its own passes it on.
    if (player->nl_player_resets(carry) == 2)
        result = 2;
    const carried_item items[] = {
        {watch_link(), "!G nextlevel: players' timer are not attached to player", true},
        {cplayer::hands, "!G nextlevel: players' hands are not attached to player", true},
        {cplayer::knife, "!G nextlevel: players' knife is not attached to player", true},
        {cplayer::torch, "!G nextlevel: players' torch is not attached to player", false},
    };
    for (const carried_item& item : items) {
        uobject* object = player->linked(item.link);
        if (!object)
            continue;
        if (item.reset)
            nl_item_reset(object, carry);
        if (object->parent.get() == player)
            continue;
        rlog("%s", item.message);
        attach_to_player(*object, *player, carry);
        if (!carry)
            result = 2;
    }
    return result;
}

uobject* cplayer::linked(link_kind kind)
{
    entity_link& link = links[kind];
    if (!link.object.get() && link.id != uobject::no_id) {
        link.object = a_find_entity(link.id);
        link.resolved = link.object.get() != nullptr;
    }
    return link.object.get();
}

uobject* cplayer::wrist_timer()
{
    return linked(watch_link());
}

int cplayer::nl_player_resets(int carry)
{
    if (camera_manager* tracks = g_game ? g_game->cameras : nullptr)
        tracks->stop_tracks();
    if (carry)
        if (inventory* items = player_inventory())
            items->nl_reset();
    destroy_vs_sounds();
    if (npc_physics* body = physics_body())
        body->on_nl_reset();
    stop(false);
    clear_state(0);
    // The pickup search's two friend flags: the next level starts with the
    // weapon up.
    weapon_lowered_for_friend = false;
    friend_idle_wait = false;
    if (inventory* items = player_inventory())
        if (weapon* gun = items->active_weapon(0))
            gun->target_state(0);
    npc_flags &= u16(~base_npc_flag::vs_immortal);
    {
        threading::scoped_lock<threading::spin_lock> hold(civil_lock);
        custom_civil.release();
    }
    // The next spatial move places the player anew.
    type_flags.fetch_or(query_flag::sector_dirty, std::memory_order_relaxed);
    sector = no_sector;
    base_npc_cameras* set = cameras();
    ccamera_base* current = set ? set->camera(set->active_kind()) : nullptr;
    if (current)
        current->reset_attached();
    if (ccamera_base* second = set && set->active_kind() != base_npc_cameras::locked
                                   ? set->camera(base_npc_cameras::locked)
                                   : nullptr)
        second->reset_attached();
    stop_locking_camera(false);
    view_target.clear();
    lock_bits = 0;
    if (current)
        camera_class_limits(*current);
    if (set)
        set->cam_set(base_npc_cameras::first_eye, FLT_MAX, 1);
    return 1;
}
