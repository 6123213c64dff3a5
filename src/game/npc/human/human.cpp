/*
 * Ties a character's body to its brain, its inventory and the engine's timing queue. Most
 * lifecycle methods run the base_npc step first and then pass the event on to the inventory side,
 * which is the player's own inventory or the one held through m_items. Weapon and aim queries go
 * through one inventory lookup, and hud_visible decides whether shots start from the camera or the
 * body. Named integers set by scripts are kept here too, and changing one notifies the triggers
 * watching that name.
 */
#include "objects/base/human.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <utility>

#include "ai/ai_brain_unit.h"
#include "game/npc/human/human_brain_unit.h"

#include "core/archive/serializable_callback.h"
#include "game/cameras/ccamera_base.h"
#include "game/items/inventory.h"
#include "game/items/inventory_owner.h"
#include "game/items/inventory_player.h"
#include "game/npc/npc_items/human_inventory_owner.h"
#include "game/weapons/weapon.h"
#include "objects/base/cplayer.h"
#include "objects/base/parent_context.h"
#include "objects/motion/npc_physics.h"
#include "objects/motion/play_motion.h"
#include "objects/spawning/clsid.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_camera.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/igame_hud.h"
#include "vEdiroz/game/inventory_item.h"
#include "vEdiroz/level/igame_level.h"

namespace {

// The player's inventory, or an NPC's plain one; null for a player whose
// inventory is not made.
::inventory* inventory_of(human& body)
{
    // The player is tested first because his inventory may be null. The other branch dereferences
    // without a check, relying on m_items, which the constructor fills.
    if (cplayer* player = body.dcast_cplayer())
        return player->player_inventory();
    return &body.dcast_inventory_owner()->installed_inventory();
}

// A saved callback names its object by id: it is asked whether it is a
// human before it is called as one.
void fire_trace_of(void* target)
{
    if (human* body = static_cast<uobject*>(target)->dcast_human())
        body->on_fire_trace();
}

const bool s_human_call_targets = serializable_calltarget_registry_instance().append(
    "human:on_fire_trace", &fire_trace_of, serializable_callback::kind_object);

} // namespace

serializable_callback human::fire_trace_callback(human* body)
{
    // The cast to uobject happens before the pointer becomes void, because fire_trace_of casts it
    // back to exactly that type. A human pointer passed directly could carry a different address
    // if uobject is not its first base.
    return serializable_callback(static_cast<uobject*>(body), serializable_callback::mark_object, &fire_trace_of);
}

human::~human()
{
    (void)engine.timing().queue().remove(fire_trace_callback(this));
    // These callbacks also name this object, so they leave the queue before its memory goes.
    for (const serializable_callback& hands : {fsm_step_callback(this), fast_step_callback(this),
                                               item_deactivate_callback(this)})
        (void)engine.timing().queue().remove(hands);
}

human::human() : m_items(std::make_unique<human_inventory_owner>(*this)) {}

iconstructable* human::_construct()
{
    // A brain that is already linked is kept. The default one goes in before the base construction
    // runs, so that step finds a brain in place.
    if (!brain_link())
        brain(std::make_unique<human_brain_unit>());
    return base_npc::_construct();
}

inventory_owner* human::dcast_inventory_owner() { return m_items.get(); }

void human::on_load_static_data()
{
    base_npc::on_load_static_data();
    m_items->on_load_static_data();
}

void human::unload_dynamic()
{
    base_npc::unload_dynamic();
    m_items->unload_dynamic();
}

void human::on_hit(float old_health, float new_health, u16 bone, u32 dir, const hit_info& h)
{
    // The held weapon hears of the hit before the base handles it, so it is told even when this
    // hit kills.
    if (weapon* held = active_weapon(0))
        held->on_owner_hit();
    base_npc::on_hit(old_health, new_health, bone, dir, h);
    // Life is asked after the base has run, so a killing hit plays no gesture and adds nothing to
    // the count. Players are skipped too.
    if (!is_alive() || dcast_cplayer())
        return;
    ++hit_gestures;
    play_gesture("hit");
}

void human::play_gesture(const char* motion)
{
    play_motion_data gesture;
    gesture.animation = str_shared(motion);
    gesture.bone_part = str_shared("default");
    gesture.blend = 0.1f;
    gesture.force_looped = vs::force_not_looped;
    (void)play_motion(gesture, {});
}

void human::on_cc_crouch()
{
    if (health > 0 && cc_crouch_motion.size() != 0)
        play_gesture(cc_crouch_motion.c_str());
}

ai_brain_unit* human::brain() const
{
    base_brain_unit* unit = const_cast<human*>(this)->base_brains();
    return unit ? unit->is_ai_brains() : nullptr;
}

bool human::die(const hit_info& h)
{
    // A body with no health left refuses a second death, so the steps below are not repeated for
    // it.
    if (health <= 0)
        return false;
    // Cleared before the base death runs, so that die_inventory can act once for this death.
    inventory_dead = false;
    if (!base_npc::die(h))
        return false;
    if (h.type == hit_info::type_bullet)
        on_die();
    (void)engine.timing().queue().remove(fire_trace_callback(this));
    return true;
}

void human::update_state(u32 dt)
{
    base_npc::update_state(dt);
    // While the first-person view is shown the body's own model is not
    // drawn (the hands are). Only the level's player ever looks through
    // it; other humans keep the flag their level data and scripts set.
    if (model && g_level && g_level->player() == this)
        set_object_flag(object_flag::visible, !hud_visible());
}

void human::die_end()
{
    base_npc::die_end();
    die_inventory();
}

void human::die_inventory()
{
    if (inventory_dead)
        return;
    // Set before the inventory is told, so a call that comes back here returns at once. For an NPC
    // the flag is all that changes.
    inventory_dead = true;
    const cplayer* player = dcast_cplayer();
    if (::inventory* items = player ? player->player_inventory() : nullptr)
        items->on_owner_die();
}

bool human::hud_visible() const
{
    // A missing camera, or one without params, counts as first person.
    const bool first_eye = !active_camera || !active_camera->params || active_camera->params->first_eye;
    return g_level && g_level->player() == this && is_alive() && first_eye && third_person_view <= 0;
}

void human::fire_params(_vector& pos, _vector& dir) const
{
    if (!hud_visible()) {
        uobject::fire_params(pos, dir);
        return;
    }
    const engine_camera& view = engine.camera();
    pos = view.position;
    dir = view.direction;
    // In network mode the start moves 0.3 back along the view: with position z 10 and direction z
    // 1 it becomes 9.7. The w component is kept.
    if (engine.network_mode != 0)
        pos = {pos.x - 0.3f * dir.x, pos.y - 0.3f * dir.y, pos.z - 0.3f * dir.z, pos.w};
}

void human::fire_params(_vector& pos, _vector& dir, _vector& side) const
{
    if (!hud_visible()) {
        uobject::fire_params(pos, dir, side);
        return;
    }
    fire_params(pos, dir);
    side = engine.camera().right;
}

bool human::aim_to() const
{
    static constexpr u32 shotguns[] = {CLSID_WEAPON_DUPLET,    CLSID_WEAPON_DUPLET_2B, CLSID_WEAPON_DUPLET_3B,
                                       CLSID_WEAPON_DUPLET_4B, CLSID_WEAPON_ABZAC,     CLSID_WEAPON_UBOYNICHEG,
                                       CLSID_WEAPON_ASHOT,     CLSID_WEAPON_SAIGA,     CLSID_WEAPON_NOOB_SHOTGUN,
                                       CLSID_WEAPON_BIGUN};
    const weapon* held = active_weapon(0);
    // Zero stands for no weapon or no params, and the test below rejects it before searching the
    // table.
    const u32 id = held && held->params ? held->params->info.class_id : 0;
    return id != 0 && std::find(std::begin(shotguns), std::end(shotguns), id) != std::end(shotguns);
}

// With the first-person view shown, this is simply the camera's line. Otherwise it aims from the
// body's eye at the brain's enemy. The early returns for a missing or unsuitable enemy leave all
// three outputs as the caller passed them.
void human::auto_aim(_vector& point, _vector& direction, _vector& side)
{
    if (hud_visible()) {
        fire_params(point, direction, side);
        return;
    }
    base_brain_unit* unit = base_brains();
    human_brain_unit* brain = unit ? unit->is_human_brains() : nullptr;
    const uobject* foe = brain ? brain->enemy.get() : nullptr;
    // A foe can only come from a brain, so testing the foe first also covers the brain pointer
    // used later in this condition.
    if (!foe || !foe->is_alive() || brain->suppress_fire() || !brain->preconds.test(ai::precond_weapon_aimed))
        return;
    // The felt position (the enemy's eye) reads the brain's view, the memory
    // job's while one is in flight: then the remembered place, where the
    // enemy stood, raised by its eye's height.
    _vec3<float> target = brain->enemy_pos;
    if (!brain->memory_job_in_flight()) {
        target = brain->enemy_feel_pos();
    } else {
        const _vector eye = foe->eye_position();
        // Adds the eye's height above the enemy's origin: an eye at 1.7 over an origin at 0.2
        // lifts a remembered height of 3 to 4.5.
        target.y += eye.y - foe->xform.c.y;
    }
    if (aim_to())
        target.y -= 0.3f;
    point = eye_position();
    const float dx = target.x - point.x, dy = target.y - point.y, dz = target.z - point.z;
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Too short a line has no usable direction, and the negated test also stops a NaN length. By
    // now point holds the eye position, while direction and side are still the caller's.
    if (!(length >= 0.001f))
        return;
    direction = {dx / length, dy / length, dz / length, 0};
    side = xform.i;
}

weapon* human::active_weapon(int flag) const
{
    // The virtual cast is not const; asking it changes nothing.
    const ::inventory* items = inventory_of(const_cast<human&>(*this));
    return items ? items->active_weapon(flag) : nullptr;
}

u32 human::active_slot() const
{
    // As active_weapon: the cast changes nothing.
    const ::inventory* items = inventory_of(const_cast<human&>(*this));
    // 255 is the answer when there is no inventory.
    return items ? items->active_slot() : 255;
}

float human::control_inertion_factor() const
{
    const ::inventory* items = inventory_of(const_cast<human&>(*this));
    const inventory_item* held = items ? items->active_item(0, 0, 0) : nullptr;
    return held ? held->control_inertion_factor() : 1.0f;
}

bool human::need_crosshair() const
{
    const weapon* held = active_weapon(0);
    return held && held->need_crosshair();
}

namespace {


// The attach switch that the take hands on as its second flag.
constexpr u8 context_bit_3 = 1u << 3;

} // namespace

void human::add_child(uobject* child, const parent_context& context)
{
    base_npc::add_child(child, context);
    ::inventory* items = inventory_of(*this);
    inventory_item* item = items && child ? child->dcast_inventory_item() : nullptr;
    // A child attached with to_point stays attached by the base call but is not taken into the
    // inventory.
    if (!item || context.has(parent_context::to_point))
        return;
    items->take(item, context.has(parent_context::switch_0), context.has(context_bit_3), true,
                context.has(parent_context::switch_2), true, false);
}

void human::remove_child(uobject* child, const parent_context& context)
{
    base_npc::remove_child(child, context);
    ::inventory* items = inventory_of(*this);
    if (inventory_item* item = items && child ? child->dcast_inventory_item() : nullptr)
        items->drop(item, context.has(parent_context::kind_destroy));
}

uobject* human::active_child(int weapons_only) const
{
    // dcast_cplayer is not const; nothing is changed.
    const ::inventory* items = inventory_of(const_cast<human&>(*this));
    inventory_item* item = items ? items->active_item_mt(weapons_only) : nullptr;
    return item ? item->item_object() : nullptr;
}

void human::update_xform(u32 dt, _matrix& xform)
{
    base_npc::update_xform(dt, xform);
    m_items->update_inventory_owner();
    // The HUD is updated for the level's player even while the first-person view is off, and is
    // then passed false.
    if (g_game && g_game->hud && g_level && g_level->player() == this)
        g_game->hud->update(hud_visible(), this, engine.camera());
    movement_dir_triggers.tell([&](vs::itrigger_movement_dir& t) { t.check(*this); });
}

void human::load_dynamic(u_archive& in, u16 version)
{
    // Both are reset before the base load runs, so no mental state from before the load carries
    // over into it.
    prev_mental = last_mental = 255;
    base_npc::load_dynamic(in, version);
    // The reading order must match save_dynamic: base data first, then the inventory owner's.
    m_items->load_dynamic(in);
    // Asked after the base load, so the answer reflects the loaded state. Only living non-players
    // get their capsule activated here.
    if (is_alive() && !dcast_cplayer())
        physics_body()->activate_capsule(1);
}

void human::save_dynamic(u_archive& out)
{
    base_npc::save_dynamic(out);
    m_items->save_dynamic(out);
}

void human::load_active(u_archive& in, u16 version)
{
    base_npc::load_active(in, version);
    m_items->loaded_active();
}

// ---- named integers that scripts set ----

human::property_data* human::find_property_inner(const str_shared& name)
{
    // The result points into the list itself, so it must not be kept across a call that adds or
    // removes properties.
    for (property_data& entry : properties)
        if (entry.name == name)
            return &entry;
    return nullptr;
}

human::property_data* human::add_property_inner(const str_shared& name, s32 value)
{
    if (!grown(properties.push_back(property_data{name, value}), "human properties"))
        return nullptr;
    return &properties.back();
}

human::property_data* human::find_property(const str_shared& name)
{
    // Looking up an unknown name creates it with value 0, so even get_property can grow the list.
    property_data* entry = find_property_inner(name);
    return entry ? entry : add_property_inner(name, 0);
}

bool human::set_property(const str_shared& name, s32 value)
{
    property_data* entry = find_property(name);
    if (!entry)
        return false;
    const s32 old_value = std::exchange(entry->value, value);
    // Triggers hear only of real changes. Setting a new name to 0 tells nobody, since it was just
    // created as 0; setting it to 5 reports 0 to 5.
    if (old_value == value || property_triggers.empty())
        return true;
    // A trigger may leave from its call: the walk goes over the list as it
    // stood and tells only those still listed.
    const u_vector16<vs::itrigger_property*> listed = property_triggers;
    for (vs::itrigger_property* trigger : listed) {
        // The pointer is looked up in the live list before it is dereferenced, as an earlier
        // trigger may have removed it. The entry is not touched during this walk, since a trigger
        // could also change the properties.
        const bool still = std::find(property_triggers.begin(), property_triggers.end(), trigger) != property_triggers.end();
        const char* watched = still ? trigger->property_name() : nullptr;
        if (watched && name == str_shared(watched))
            trigger->on_changed(old_value, value);
    }
    return true;
}

bool human::get_property(const str_shared& name, s32& value)
{
    const property_data* entry = find_property(name);
    // This fails only when a missing name could not be added, and value is then left alone.
    if (entry)
        value = entry->value;
    return entry != nullptr;
}

bool human::remove_property(const str_shared& name)
{
    for (u32 i = 0; i < properties.size(); ++i)
        if (properties[i].name == name) {
            // The loop ends after the first match, so the index is not used again on the changed
            // list. An unknown name also returns true.
            properties.erase_fast(i);
            break;
        }
    return true;
}
