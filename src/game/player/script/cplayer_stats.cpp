// The player's books: money and the ammunition it is given, achievements
// and points, the attachments it has seen, grenade warning times, the HUD
// projection, and the steps after a carried player was loaded.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/log/log.h"
#include "game/cgame/hit_stats.h"
#include "game/items/player_timer_entity.h"
#include "physics/forms/cform.h"
#include "physics/world/ray_front.h"
#include "uRender/front/font.h"
#include "vEdiroz/engine/engine_timing.h"
#include "core/math/constants.h"
#include "ai/ai_brain_unit.h"
#include "game/cgame/cgame.h"
#include "game/items/device_actions.h"
#include "game/items/inventory.h"
#include "game/items/operable_item.h"
#include "game/records/level_table_recs.h"
#include "game/player/player_static_params.h"
#include "game/player/script/player_script.h"
#include "game/weapons/weapon.h"
#include "game/weapons/weapon_ammo.h"
#include "objects/base/cplayer.h"
#include "objects/entities/entities_core.h"
#include "objects/motion/npc_physics.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_camera.h"
#include "vEdiroz/game/inventory_item.h"
#include "vEdiroz/level/igame_level.h"
#include "vEdiroz/services/dlc.h"
#include "vEdiroz/services/xbox_state.h"

namespace {

// What the achievement tables know of a name: the game's table first,
// then the content packages' catalogue.
struct achievement_id {
    bool found = false;
    // Holds no_achievement after a miss, so `found` has to be asked before the id is used.
    u16 id = xbox_state::no_achievement;
};

achievement_id ach_find(const str_shared& name)
{
    if (!name.size())
        return {};
    // The table ends at an entry without a name. The comparison respects case, and the first match
    // wins.
    for (const achievement_token* t = xbox_state::achievement_table(); t && t->name; ++t)
        if (std::strcmp(t->name, name.c_str()) == 0)
            return {true, t->id};
    if (const dlc_server::achievement_entry* entry = dlc_server::instance().ach_find(name.c_str()))
        return {true, u16(entry->id)};
    return {};
}

// Without a profile service nothing counts as achieved.
bool profile_has(u16 id) { return xbox_state::instance && xbox_state::instance->check_achievement(id); }

// a + b held within the s32 range.
s32 saturating_add(s32 a, s32 b)
{
    // Added in 64 bits, where two s32 values can't overflow: 2147483640 + 10 gives 2147483650,
    // which is then cut to 2147483647.
    const s64 sum = s64(a) + s64(b);
    if (sum > std::numeric_limits<s32>::max())
        return std::numeric_limits<s32>::max();
    if (sum < std::numeric_limits<s32>::min())
        return std::numeric_limits<s32>::min();
    return s32(sum);
}

} // namespace

// ---- money and ammunition ----

int cplayer::money_count() const
{
    // The inventory's money, and the money ammunition on its way into it.
    const ::inventory* items = player_inventory();
    // Summed in 64 bits because the pending counts are unsigned and may add up past the int range;
    // the result is capped at the end. With 500 in the inventory and a pending entry of 200 under
    // the money id, 700 is returned.
    s64 money = items ? items->money() : 0;
    if (m_params)
        for (const ammo_spawn_rec& spawn : pending_ammo)
            if (spawn.id == m_params->sdata_money)
                money += spawn.count;
    return money > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : int(money);
}

// The sign is turned on the way to the inventory: spending 50 is a change of -50, spending -50
// adds 50. The lowest s32 has no positive counterpart, so the highest value is used in its place.
void cplayer::money_spend(s32 amount)
{
    if (amount == 0)
        return;
    // A spend of kind 0 tells no listener; a negative spend is income.
    if (::inventory* items = player_inventory())
        items->money_change(amount == std::numeric_limits<s32>::min() ? std::numeric_limits<s32>::max() : -amount, 0);
}

void cplayer::money_change(u32 amount, u8 flag)
{
    // The amount is the change's two's complement: positive is income,
    // negative a spend reported to the scripts under its kind.
    if (::inventory* items = player_inventory())
        items->money_change(s32(amount), flag);
    // Called even if there is no inventory and nothing was changed.
    on_money_changed();
}

u32 cplayer::ammo_subj(u32 id) const
{
    // One step only: the substitute isn't looked up again, so a chain from A to B to C gives B for
    // A, and a loop in the table can't hang.
    const auto* substitute = ammo_subst.find(id);
    return substitute != ammo_subst.end() ? substitute->second : id;
}

void cplayer::ammo_spawn(u32 id, u32 count)
{
    // The id is substituted when it is queued, so a later change of ammo_subst doesn't affect
    // waiting entries. If the list can't grow, this spawn is dropped.
    if (!grown(pending_ammo.push_back({ammo_subj(id), count}), "player ammunition spawns"))
        return;
    // A call made from inside the loop below stops here: its entry is already in the list and the
    // outer call will reach it. This keeps the order of the calls and avoids recursion.
    if (pending_ammo_running)
        return;
    pending_ammo_running = true;
    // Calls made from a recharge append to the list and are handled here.
    while (!pending_ammo.empty()) {
        // A copy, not a reference: a nested call may append to the list and move its storage while
        // this entry is being handled.
        const ammo_spawn_rec spawn = pending_ammo.front();
        inventory* items = player_inventory();
        // A count of 0 or an id without an item gives null here; the entry then passes both
        // branches and is simply removed.
        inventory_item* item = items && spawn.count > 0 ? items->get_item_sdata_key(int(spawn.id), 0) : nullptr;
        uobject* object = item ? item->item_object() : nullptr;
        if (object && object->dcast_arrow() && g_level) {
            g_level->add_serial_clone(gtl::weak_ptr<uobject>(object), gtl::weak_ptr<uobject>(this), spawn.count, 0, 0);
        } else if (weapon_ammo* box = object ? object->dcast_weapon_ammo() : nullptr) {
            // The recharge takes a signed count, so a larger one is cut: 3000000000 becomes
            // 2147483647 instead of a negative number.
            s32 left = spawn.count > u32(std::numeric_limits<s32>::max()) ? std::numeric_limits<s32>::max()
                                                                           : s32(spawn.count);
            (void)box->recharge_ammo(left);
        }
        // Index 0 is still the entry just handled, since nested calls append at the back and leave
        // the removal to this loop.
        pending_ammo.erase(0u);
    }
    pending_ammo_running = false;
}

// ---- achievements and points ----

cplayer::achievement_rec* cplayer::find_achievement(const str_shared& name, s32 border, bool create)
{
    // An existing record is returned with the border it was made with; the one passed now is used
    // for new records alone.
    for (achievement_rec& record : achievement_data)
        if (record.name == name)
            return &record;
    const achievement_id known = ach_find(name);
    if (!known.found)
        return nullptr;
    // A new record needs a known name and either a caller that wants one or an achievement the
    // profile already holds. In the second case it starts with the value at the border, so it
    // reads as finished.
    const bool done = profile_has(known.id);
    if (!create && !done)
        return nullptr;
    if (!grown(achievement_data.push_back({name, done ? border : 0, border}), "player achievements"))
        return nullptr;
    // Points into the list, so it must be used before the next append, which may move the records.
    return &achievement_data.back();
}

bool cplayer::update_achievement(const str_shared& name, s32 border, s32 increment)
{
    achievement_rec* record = find_achievement(name, border, true);
    if (!record)
        return false;
    const achievement_id known = ach_find(name);
    // The profile may have gained the achievement since the record was made. Raising the value to
    // the border makes the next test end the call, so it isn't awarded again.
    if (profile_has(known.id))
        record->value = std::max(record->value, border);
    // Finished records stop here, so true is returned just by the step that reaches the border.
    // With border 10 and value 8, an increment of 5 gives 13 and true; the next call gives false.
    if (record->value >= record->border)
        return false;
    // A zero increment is a request to start over, not an empty step. Finished records were turned
    // away above and can't be reset by it.
    if (increment == 0) {
        record->value = 0;
        return false;
    }
    // Saturates instead of wrapping past the s32 range, and a step back
    // stops at no progress.
    record->value = std::max(saturating_add(record->value, increment), 0);
    if (record->value < record->border)
        return false;
    if (xbox_state::instance && known.found)
        xbox_state::instance->set_achievement(known.id);
    return true;
}

bool cplayer::check_achievement(const str_shared& name, s32 border)
{
    // Asking doesn't create a record for an unfinished achievement. The value is compared with the
    // border passed in, which may differ from the stored one.
    const achievement_rec* record = find_achievement(name, border, false);
    return record && record->value >= border;
}

void cplayer::add_points_data(s32 points, const str_shared& comments)
{
    (void)grown(points_data.push_back({points, comments}), "player points");
}

bool cplayer::check_private_data(s32 points) const
{
    // Negative records lower the sum, and the 64-bit total keeps many large ones from wrapping.
    // Reaching the threshold exactly is enough; with no records the sum is 0.
    s64 sum = 0;
    for (const points_rec& record : points_data)
        sum += record.points;
    return sum >= points;
}

// ---- seen attachments ----

bool cplayer::is_weapon_item_new(u32 item_id, u32 weapon_kind) const
{
    // A weapon kind has one record, so the first match decides. A kind without a record has had
    // nothing seen, and its items count as new.
    for (const seen_rec& record : seen_weapon_items)
        if (record.weapon_id == weapon_kind)
            return (record.items_mask & (1u << (item_id % 32))) == 0;
    return true;
}

void cplayer::set_weapon_item_as_seen(u32 item_id, u32 weapon_kind)
{
    const u32 bit = 1u << (item_id % 32);
    for (seen_rec& record : seen_weapon_items)
        if (record.weapon_id == weapon_kind) {
            // Marks add up and are not taken back here: item 5 sets 0x20 and leaves the other
            // bits. Marking twice changes nothing.
            record.items_mask |= bit;
            return;
        }
    (void)grown(seen_weapon_items.push_back({weapon_kind, bit}), "player seen attachments");
}

// ---- grenade warnings ----

bool cplayer::can_throw_grenade(const centity* npc) const
{
    // The deadline itself already counts as over. A side that has had no throw noted is judged by
    // the initial value of its time.
    return npc && engine.timing().engine_time() >= grenade_timeout(npc);
}

bool cplayer::grenade_thrown(const centity* npc) const
{
    const u32 t = grenade_timeout(npc);
    // True until 15 seconds before the deadline. With a deadline of 40000 it holds while the clock
    // is under 25000, and can_throw_grenade becomes true at 40000, so both are false in between.
    // The t >= 15000 test keeps the unsigned subtraction from wrapping.
    return npc && t >= 15000 && engine.timing().engine_time() < t - 15000;
}

// ---- after a load ----

void cplayer::on_player_load()
{
    if (npc_physics* body = physics_body())
        body->on_player_load();
    if (inventory* items = player_inventory()) {
        items->on_after_load(1);
        device_actions::restore_worn(*items);
    }
}

void cplayer::correct_links(const void* id_map)
{
    // The untyped pointer must really be an entities_core::id_map, as nothing checks it. Null is
    // allowed: the ids then stay, and the links are still resolved again below.
    const auto* moved = static_cast<const entities_core::id_map*>(id_map);
    for (entity_link& link : links) {
        if (link.id == uobject::no_id)
            continue;
        if (moved)
            if (const auto* found = moved->find(link.id); found != moved->end())
                link.id = found->second;
        // The link was read before its object loaded: found again now that
        // the load has made every object.
        link.object = a_find_entity(link.id);
        // Says whether the object was found, so a link whose object is gone keeps its id but is
        // marked unresolved.
        link.resolved = link.object.get() != nullptr;
    }
    if (inventory* items = player_inventory())
        items->correct_links(id_map);
}

bool cplayer::check_profile_ach(const str_shared& name) const
{
    // Asks the profile alone and leaves achievement_data untouched, unlike check_achievement,
    // which may add a record.
    const achievement_id known = ach_find(name);
    return known.found && profile_has(known.id);
}

void cplayer::mark_profile_ach(const str_shared& name) const
{
    const achievement_id known = ach_find(name);
    if (known.found && xbox_state::instance)
        xbox_state::instance->set_achievement(known.id);
}

u32 cplayer::ammo_count(u32 id, int with_weapons) const
{
    const inventory* items = const_cast<cplayer*>(this)->player_inventory();
    return items ? items->ammo_count(s32(id), with_weapons, nullptr) : 0;
}

float cplayer::convergence() const
{
    const inventory* items = const_cast<cplayer*>(this)->player_inventory();
    // The item in use has the first word; without one the player's parameters decide, and the
    // built-in default applies when those are absent too.
    inventory_item* active = items ? items->active_item(0, 0, 0) : nullptr;
    if (const uobject* object = active ? active->item_object() : nullptr)
        return object->convergence();
    return m_params ? m_params->convergence : static_params::default_convergence;
}

bool cplayer::is_valid_for_me(const uobject* object) const
{
    if (human::is_valid_for_me(object))
        return true;
    ai_brain_unit* unit = brain();
    // The tests run from left to right, and memory.complete() must hold before visual() is
    // dereferenced below. An object refused by the base rule can thus still pass if the player's
    // brain remembers seeing it.
    if (!object || !object->params || !object->params->visible_for_ai || !unit ||
        !unit->memory.complete())
        return false;
    return unit->memory.visual()->find_interest(object);
}

str_shared cplayer::timer_suit_locator() const
{
    const suit_type_rec* suit = g_level ? g_level->suit_type(suit_type) : nullptr;
    return suit ? suit->timer_locator : str_shared();
}

void cplayer::on_friend_idle(bool on)
{
    inventory* items = player_inventory();
    inventory_item* active = items ? items->active_item(1, 0, 0) : nullptr;
    if (operable_item* operable = active ? active->dcast_operable_item() : nullptr)
        operable->target_state(on ? 1 : 0);
}

// ---- the frame's services ----

void cplayer::process_hit_stats(float dt)
{
    // Without parameters the rate is 0, but the statistics are still updated with the elapsed
    // time. Either of the two may not exist yet.
    const float rate = m_params ? m_params->mp_assist_reduce : 0.0f;
    for (hit_stats* stats : {received_damage.get(), dealt_damage.get()})
        if (stats)
            stats->update(dt, rate);
}

void cplayer::update_timer_info(u32 delta_ms, u32& seconds, bool& spend, u32& mode)
{
    // A running script delay takes the watch over completely: filter time and mask state aren't
    // reported until it is switched off. Reaching 0 doesn't switch it off here.
    if (delay_timer.on) {
        // The speed scales the elapsed time: 16 ms at speed 2 take 32 off, so 5000 becomes 4968
        // and the watch shows 4 whole seconds.
        const float run = float(delta_ms) * delay_timer.speed;
        // Whole milliseconds, never below 0 (nor past the u32 range: a
        // negative boost runs the time up).
        const double left = std::clamp(double(delay_timer.time) - double(run), 0.0, double(UINT32_MAX));
        delay_timer.time = u32(left);
        seconds = delay_timer.time / 1000;
        spend = false;
        mode = player_timer_entity_base::script_delay;
        return;
    }
    const inventory* carried = player_inventory();
    // Worn: the hands' state says so, or the mask's own action put it on (a
    // device in its slot takes its key itself, and the hands' state hears
    // nothing of it).
    const bool worn = carried && (carried->is_gasmask() || gasmask_activated());
    // Without a mask worn the watch shows no filter time.
    seconds = worn ? gasmask_time() : 0;
    spend = spend_filters;
    // Tells a worn mask with no time left from no mask at all, since both give 0 seconds.
    mode = worn ? player_timer_entity_base::gasmask_worn : player_timer_entity_base::no_gasmask;
}

void cplayer::on_mp_class_changed()
{
    if (inventory* items = player_inventory())
        items->update_class_restrictions();
}

void cplayer::_statistics(urender::font& out)
{
    if (!g_level)
        return;
    out.out_next("luminosity:     %1.2f", luminocity(0));
    out.out_next("health/stamina: %1.2f/%1.2f", health, stamina);
    out.out_next("slowmo:         %1.2f", engine.timing().calc_slowmo());
    const engine_camera& view = engine.camera();
    uspatial::ray_defs ray;
    ray.origin = {view.position.x, view.position.y, view.position.z};
    ray.dir = {view.direction.x, view.direction.y, view.direction.z};
    ray.range = 1000.0f;
    ray.options = 0x60000;
    ray.query_flags = 4;
    uspatial::rq_result hit;
    uobject* player = g_level->player();
    // On a miss within 1000 units the last line is left out. On a hit the form or its owner may
    // already be gone, and the name is then printed empty.
    if (!uspatial::ray_pick(ray, nullptr, hit, player ? gtl::weak_ptr<uobject>(player) : gtl::weak_ptr<uobject>()))
        return;
    const icform* form = hit.form.get();
    const uobject* owner = form ? form->owner.get() : nullptr;
    out.out_next("pickdist:  %3.2fm - '%s'", hit.distance, owner ? owner->name().c_str() : "");
}

// ---- properties ----

namespace {

// The game's property table kind of a profile property.
constexpr u32 profile_property_kind = 4;

// The profile id of a profile property, or none.
bool profile_property_id(const str_shared& name, u32& id)
{
    // `id` is written on success alone. Without a game, without a record, or with a record of
    // another kind, the name isn't a profile property.
    const cgame* game = g_game ? g_game->dcast_cgame() : nullptr;
    const user_property* record = game ? game->find_property(name.c_str()) : nullptr;
    if (!record || record->size != profile_property_kind)
        return false;
    id = record->id;
    return true;
}

} // namespace

cplayer::property_data* cplayer::find_property(const str_shared& name)
{
    u32 id = 0;
    const bool profile = profile_property_id(name, id);
    property_data* entry = find_property_inner(name);
    // A stored entry whose name isn't a profile property is deleted and reported as missing, so a
    // lookup can change the player's list.
    if (entry && !profile) {
        remove_property(name);
        return nullptr;
    }
    if (!profile)
        return nullptr;
    // The stored value, or 0 for a new entry, is what remains if there is no profile service to
    // ask.
    s32 value = entry ? entry->value : 0;
    if (xbox_state::instance)
        xbox_state::instance->get_property(id, value);
    if (!entry)
        return add_property_inner(name, value);
    // Refreshes the local copy, so it follows the profile at each lookup.
    entry->value = value;
    return entry;
}

bool cplayer::set_property(const str_shared& name, s32 value)
{
    u32 id = 0;
    // The base class stores the value first, so a false result doesn't mean nothing changed: for a
    // name outside the profile, or without a profile service, the local copy is already written.
    if (!human::set_property(name, value) || !profile_property_id(name, id))
        return false;
    return xbox_state::instance && xbox_state::instance->set_property(id, value);
}

bool cplayer::remove_property(const str_shared& name)
{
    // The profile's value goes first and its result is ignored, as most of its failures just mean
    // there was nothing there to remove; the answer is that of the local list.
    remove_profile_prop(name);
    return human::remove_property(name);
}

bool cplayer::get_profile_prop(const str_shared& name, s32& value) const
{
    u32 id = 0;
    return profile_property_id(name, id) && xbox_state::instance && xbox_state::instance->get_property(id, value);
}

bool cplayer::set_profile_prop(const str_shared& name, s32 value) const
{
    u32 id = 0;
    // Writes the profile alone; the player's own copy catches up at the next find_property.
    return profile_property_id(name, id) && xbox_state::instance && xbox_state::instance->set_property(id, value);
}

bool cplayer::remove_profile_prop(const str_shared& name) const
{
    u32 id = 0;
    if (!profile_property_id(name, id) || !xbox_state::instance)
        return false;
    xbox_state::instance->remove_property(id);
    return true;
}

// ---- the HUD projection ----

_matrix hud_projection(float fov_degrees, float aspect, float near_plane, float far_plane)
{
    _matrix m = m4f_identity;
    // The cotangent of half the vertical angle: 90 degrees give 1. The horizontal scale divides it
    // by the aspect, so at 16:9 it is 0.5625.
    const float f = 1.0f / std::tan(fov_degrees * 0.5f * 3.14159265358979f / 180.0f);
    const float depth = far_plane - near_plane;
    // Maps the near plane to depth 0 and the far plane to 1. With 0.1 and 100, q is about 1.001:
    // at z = 0.1 the two terms cancel, at z = 100 they leave 100, which the division by w turns
    // into 1. Planes that nearly coincide get q = 1 instead of a division by zero.
    const float q = std::fabs(depth) < 1e-6f ? 1.0f : far_plane / depth;
    m.i = {aspect != 0 ? f / aspect : f, 0, 0, 0};
    m.j = {0, f, 0, 0};
    // The 1 copies the view depth into w, which is what makes distant points shrink after the
    // division.
    m.k = {0, 0, q, 1};
    m.c = {0, 0, -near_plane * q, 0};
    return m;
}

_matrix hud_projection()
{
    const engine_camera& view = engine.camera();
    // The HUD has its own angle, scaled by the view's factor so that it follows zoom. A view whose
    // aspect isn't positive is treated as square.
    const float fov = engine.hud_fov() * view.pp.fov_factor;
    return hud_projection(fov, view.aspect > 0 ? view.aspect : 1.0f, r_near_plane, view.far_distance);
}
