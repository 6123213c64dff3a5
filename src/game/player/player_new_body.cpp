// The registered player's body beyond its state word: the weapon its graph
// holds, the HUD told of a change of hands, full-body ("global") motions
// with their root movers and their end, and the eye of another peer's
// player.

#include <cmath>

#include "animation/graph/as_blender_math.h"
#include "animation/skeleton/ground_pos.h"
#include "core/archive/serializable_callback.h"
#include "core/math/object_math.h"
#include "game/cameras/ccamera_base.h"
#include "game/hud/chudmanager.h"
#include "game/npc/base_npc_cameras.h"
#include "game/name_tables.h"
#include "game/player/player_new.h"
#include "game/player/player_settings.h"
#include "game/weapons/weapon.h"
#include "network/net_core.h"
#include "objects/motion/play_motion.h"
#include "objects/vs/object_actions.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/igame_hud.h"
#include "vEdiroz/level/igame_level.h"

namespace {

namespace bs = player_body_state;

bool weapon_slot(u32 slot)
{
    // The slots update_player_weapon acts on; with any other slot in hand the graph's
    // "player_weapon" keeps its last value.
    return slot == 1 || slot == 2 || slot == 16;
}

bool shown_slot(u32 slot)
{
    // The slots whose selection refreshes the HUD's weapon and ammunition. For the others, slot 11
    // for example, on_slot_changed stops after on_inventory_action.
    switch (slot) {
    case 0: case 1: case 2: case 3: case 9: case 13: case 14: case 16: return true;
    default: return false;
    }
}

chudmanager* body_hud()
{
    // Null before the game or its HUD exists, and when the HUD is not a chudmanager, so callers
    // test the result.
    return g_game && g_game->hud ? g_game->hud->dcast_chudmanager() : nullptr;
}

// Another peer's player in a network game: one that sent a record.
bool remote_peer(const player_new& player)
{
    // The cheap tests come first: single play, the locally controlled player and a missing network
    // core all answer no before the peer list is searched.
    if (engine.network_mode == 0 || (g_level && g_level->controlled_entity() == &player) || !unet)
        return false;
    return unet->find_player(gtl::weak_ptr<uobject>(const_cast<player_new*>(&player))) != nullptr;
}

} // namespace

void player_new::update_player_weapon(u32 slot, inventory_item* item)
{
    // Works as a toggle. With weapon type 4 and the graph at 4, the difference is 0 and 7 is
    // written; selecting a type 4 weapon again finds 7 and writes 4. A body without the parameter
    // reports -1, which matches no type from 0 up, so plain k is written.
    static const str_shared player_weapon("player_weapon");
    uobject* object = item ? item->item_object() : nullptr;
    weapon* gun = object ? object->dcast_weapon() : nullptr;
    // Empty hands, an item without an object and an item that is no weapon all end here.
    if (!weapon_slot(slot) || !gun)
        return;
    const float k = float(gun->weapon_anim_type());
    body_param(player_weapon, std::fabs(body_value(player_weapon, -1) - k) < 0.1f ? k + 3 : k);
}

void player_new::on_slot_changed(u32 old_slot, u32 new_slot, inventory_item* old_item, inventory_item* new_item)
{
    cplayer::on_slot_changed(old_slot, new_slot, old_item, new_item);
    if (!is_alive() || old_slot == new_slot)
        return;
    update_player_weapon(new_slot, new_item);
    chudmanager* hud = body_hud();
    if (!hud)
        return;
    hud->on_inventory_action(this);
    if (!shown_slot(new_slot))
        return;
    // Coming from the machete or from no slot skips the weapon and ammunition displays and goes
    // straight to the golden ammunition check.
    const bool from_nothing = old_slot == machete_slot || old_slot == inventory_item_object::no_slot;
    if (!from_nothing) {
        hud->show_weapon();
        hud->show_ammo();
    }
    if (from_nothing || new_slot == machete_slot)
        if (human* control = g_level && g_level->controlled_entity() ? g_level->controlled_entity()->dcast_human()
                                                                     : nullptr)
            hud->check_gold_ammo(control);
}

bool player_new::global_path_clear(const uskeleton::motion& motion, s32 check_flags) const
{
    as::movement_pnts points;
    // A motion that carries no movement points has no path to test and counts as clear.
    if (!as::movement_points(points, &motion) || points.empty())
        return true;
    ground::pos reached;
    for (u32 i = 0; i < points.size(); ++i) {
        const _vector local = points[i];
        // Model space to world: each axis scaled by its coordinate, plus the position. With
        // unturned axes and the body at (10, 0, 5), the point (0, 0, 2) becomes (10, 0, 7).
        const _vector world = {xform.i.x * local.x + xform.j.x * local.y + xform.k.x * local.z + xform.c.x,
                               xform.i.y * local.x + xform.j.y * local.y + xform.k.y * local.z + xform.c.y,
                               xform.i.z * local.x + xform.j.z * local.y + xform.k.z * local.z + xform.c.z, 1};
        // A copy, because the check writes its new end position into `reached` while it still
        // needs the old one as its start.
        const ground::pos from = reached;
        // The first point is checked without a given start; each later one starts where the
        // previous check ended, so the order of the points matters.
        const bool clear = i == 0 ? check_direction(world, reached, check_flags)
                                  : check_direction(from, world, reached, check_flags);
        if (!clear)
            return false;
    }
    return true;
}

uskeleton::blend* player_new::play_motion(const play_motion_data& data, const play_motion_params& params)
{
    const uskeleton::motion* motion = named_motion(data.animation);
    // The path is tested only if the caller gave a failure callback. Without one, or when the name
    // finds no motion, playing goes ahead unchecked.
    if (params.on_check_failed && motion && !global_path_clear(*motion, params.check_flags)) {
        (*params.on_check_failed)();
        // Refusal comes before any member is changed, so a global motion already playing keeps its
        // name and callback.
        return nullptr;
    }
    // The caller's callback waits for the global motion's end, which the
    // graph's request reports.
    play_motion_params played = params;
    played.callback = serializable_callback();
    uskeleton::blend* channel = cplayer::play_motion(data, played);
    request(actions()->do_not_disturb, serializable_callback(), serializable_callback(),
            player_callback<&cplayer::global_play_callback>(*this), false, false);
    // global_play_callback finds the root mover's motion by this name, so it has to stay set until
    // the motion ends.
    global_motion = data.animation;
    global_callback = params.callback;
    if (motion)
        create_rootmover(motion, params);
    return channel;
}

void player_new::global_play_callback()
{
    // The root mover goes first because its motion is looked up by the name that the next line
    // clears.
    delete_rootmover(named_motion(global_motion));
    global_motion = str_shared();
    // Only bits 0-2 go back to `none`: 0x002C (crouched, walking, hard_landing) becomes 0x0028.
    net_word = u16(net_word & ~bs::action_mask);
    if (global_callback.empty())
        return;
    // Taken out before the call, as the callback may start another motion that stores its own;
    // clearing the member afterwards would lose that one.
    const serializable_callback ended = global_callback;
    global_callback = serializable_callback();
    ended();
}

void player_new::vs_play_motion_detach(const vs::iaction_play_motion* action)
{
    constexpr u8 keeps_playing = 1u << 3;
    if (!action || (action->flags & keeps_playing))
        return;
    // The stored callback is dropped here without being called, unlike at a motion's normal end.
    global_motion = str_shared();
    net_word = u16(net_word & ~bs::action_mask);
    global_callback = serializable_callback();
    cplayer::vs_play_motion_detach(action);
    // The name comes from the action, since global_motion is already empty at this point.
    delete_rootmover(named_motion(action->animation));
}

namespace {

// The control entity's camera when its class data puts the eye there.
const ccamera_base* eye_camera(const player_new& player)
{
    const ccamera_base* camera = player.active_camera;
    const bool control = g_level && g_level->controlled_entity() == &player;
    return control && camera && camera->params && camera->params->eye_at_camera ? camera : nullptr;
}

} // namespace

_vector player_new::eye_position() const
{
    if (const ccamera_base* camera = eye_camera(*this))
        return {camera->_position.x, camera->_position.y, camera->_position.z, 1};
    if (remote_peer(*this))
        return {camera_pos.x, camera_pos.y, camera_pos.z, 1};
    // Seen from outside the body's eye stands at its first eye's height over
    // its feet; a player without a model would otherwise be aimed at, and
    // looked for, on the floor.
    const float height = base_npc_cameras::eye_height(*this);
    // A height of zero or less means no usable eye height, and cplayer's own answer is used.
    if (height > 0)
        return object_math::transform_point(xform, 0, height, 0, 1);
    return cplayer::eye_position();
}

_vector player_new::eye_direction() const
{
    if (const ccamera_base* camera = eye_camera(*this))
        return {camera->_direction.x, camera->_direction.y, camera->_direction.z, 0};
    if (!remote_peer(*this))
        return cplayer::eye_direction();
    // Gives a unit vector: zero pitch and yaw look along +z, and a positive pitch looks down
    // because y is -sin(pitch).
    const float pitch = head.x, yaw = head.y;
    return {std::sin(yaw) * std::cos(pitch), -std::sin(pitch), std::cos(yaw) * std::cos(pitch), 0};
}

bool player_new::should_update_ik() const
{
    return engine.network_mode != 0 && !(g_level && g_level->controlled_entity() == this);
}

int player_new::slow_on_move_filter(const object_ref& object, int value)
{
    uobject* other = object.get();
    // Another player replaces the value with 1 for an enemy or 0 otherwise. Any other object, or
    // none, leaves it as it came.
    if (other && other->dcast_cplayer())
        return is_enemy(other) ? 1 : 0;
    return value;
}

void player_new::on_create_model()
{
    // A newly made model is not playing the old one's motion, so the name must not outlive it.
    global_motion = str_shared();
    cplayer::on_create_model();
}
