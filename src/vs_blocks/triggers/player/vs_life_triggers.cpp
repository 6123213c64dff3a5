/*
 * Enters triggers in lists held by the objects that report to them, and turns the reports into
 * outputs. link() joins and unlink() leaves; the distance and mouse triggers remember the object
 * they joined by a weak pointer, since their targets may name another one by the time they leave,
 * and a new link() of theirs drops the old entry first. Reports then arrive as calls such as
 * check_object, begin, end and on_changed. Where a trigger has a "check", it reads the present
 * state instead of waiting for a change.
 */
#include "vs_blocks/triggers/player/vs_life_triggers.h"

#include <algorithm>
#include <cmath>

#include "core/archive/u_archive.h"
#include "game/player/player_brain_unit.h"
#include "objects/kinds/centity.h"
#include "objects/vs/entity_link_field.h"
#include "vEdiroz/level/igame_level.h"
#include "vs_blocks/triggers/entity_lists.h"

namespace vs {

// ---- trigger_revive ----

void trigger_revive::link_npc(base_npc& npc)
{
    cplayer* player = npc.dcast_cplayer();
    if (!player)
        return;
    // Linking the same player again must not add a second entry, or one death would be reported
    // twice to this trigger.
    auto& list = player->die_end_listeners;
    if (std::find(list.begin(), list.end(), this) == list.end())
        (void)grown(list.push_back(this), "player's revive triggers");
}

void trigger_revive::unlink_npc(base_npc& npc)
{
    if (cplayer* player = npc.dcast_cplayer())
        while (player->remove_die_end_listener(this)) {
        }
}

bool trigger_revive::too_late(base_npc& npc)
{
    const cplayer* player = npc.dcast_cplayer();
    return !player || !player->is_dying();
}

// The base's begin is named in full because it takes the object behind the event, here the player,
// handed on as a weak pointer.
void trigger_revive::on_player_die_end(cplayer& player) { trigger_abstract_oe::begin(gtl::weak_ptr<uobject>(&player)); }

// ---- trigger_player_on_map ----

void trigger_player_on_map::enumerate_input_pins(input_enumerator each) { inputs_with_check(each, *this); }

void trigger_player_on_map::link()
{
    if (!is_on())
        return;
    if (cplayer* player = level_cplayer())
        player->script_triggers.player_on_map.add(this);
}

void trigger_player_on_map::check_state()
{
    cplayer* player = level_cplayer();
    // The cast is unchecked: it relies on the level player's brain being a player_brain_unit. A
    // null brain stays null through it and ends the check below.
    const auto* unit = player ? static_cast<const player_brain_unit*>(player->brain()) : nullptr;
    if (!unit)
        return;
    // A mask, not a bit index: state 5 (binary 101) has it set and gives end(), state 3 (binary
    // 011) gives begin().
    constexpr u32 off_map = 4;
    if (unit->state & off_map)
        end();
    else
        begin();
}

// ---- trigger_object_is_close ----

trigger_object_is_close::trigger_object_is_close(const trigger_object_is_close& other)
    : trigger_abstract(other), itrigger_object_is_close(), object(other.object), came_in(other.came_in),
      went_out(other.went_out), target(other.target), threshold_sq(other.threshold_sq),
      stored_distance(other.stored_distance)
{
}

void trigger_object_is_close::enumerate_input_pins(input_enumerator each) { inputs_with_check(each, *this); }

void trigger_object_is_close::enumerate_output_pins(output_enumerator each)
{
    each(object, "object");
    each(came_in, "in");
    each(went_out, "out");
    each(target, "target");
}

centity* trigger_object_is_close::watcher() const
{
    // Only an empty "target" falls back to the level's player. A linked target that is gone, or is
    // no entity, gives null, and the trigger then watches nothing.
    uobject* found = target_ref::get_targets_count(target, 0) == 0 ? (g_level ? g_level->player() : nullptr)
                                                                    : target_ref::get_target(target, 0, 0, 0).get();
    return found ? found->dcast_centity() : nullptr;
}

void trigger_object_is_close::check_object(float previous_sq, float current_sq)
{
    const float d = threshold_sq;
    // A negative previous square cannot be a distance, so it marks an object with no earlier
    // report.
    const bool unknown = previous_sq < 0;
    // Landing exactly on the border fires nothing; the next move off it decides. With a distance
    // of 2 (square 4), 9 -> 1 fires "in" and 1 -> 9 fires "out"; 9 -> 4 is silent, and 4 -> 1 then
    // fires "in". An unknown previous value fires by the current side alone.
    if (unknown || previous_sq <= d) {
        if (current_sq > d)
            fire_while_on(went_out);
        else if ((unknown || previous_sq == d) && current_sq < d)
            fire_while_on(came_in);
    } else if (current_sq < d) {
        fire_while_on(came_in);
    }
}

void trigger_object_is_close::link()
{
    if (!is_on())
        return;
    centity* watching = watcher();
    if (!watching)
        return;
    // One watcher at a time: a relink leaves the old one first.
    unlink();
    // Remembered before any watch is added, so that unlink() asks this same entity to drop them
    // even if "target" changes later.
    m_watcher = gtl::weak_ptr<uobject>(watching);
    const int count = target_ref::get_targets_count(object, 0);
    for (int i = 0; i < count; ++i) {
        const gtl::weak_ptr<uobject> watched = target_ref::get_target(object, u32(i), 0, 0);
        if (watched.get())
            (void)watching->add_object_is_close(this, watched);
    }
}

void trigger_object_is_close::unlink()
{
    uobject* found = m_watcher.get();
    // The empty second argument names no single object, and the loop runs until the watcher has
    // nothing of this trigger left. A watcher already destroyed needs no leaving.
    if (centity* watching = found ? found->dcast_centity() : nullptr)
        while (watching->remove_object_is_close(this, {})) {
        }
    // Cleared so that a further unlink(), such as the destructor's, finds nothing to do.
    m_watcher = gtl::weak_ptr<uobject>();
}

void trigger_object_is_close::on_check()
{
    const centity* watching = is_on() ? watcher() : nullptr;
    if (!watching)
        return;
    const int count = target_ref::get_targets_count(object, 0);
    for (int i = 0; i < count; ++i) {
        const uobject* watched = target_ref::get_target(object, u32(i), 0, 0).get();
        if (!watched)
            continue;
        // Squares are compared, which saves the root. Here an object exactly on the border counts
        // as "in", unlike in check_object: offsets 3, 4, 0 give 25, which is not above the square
        // of distance 5. Every object found signals once, so one check can fire both outputs.
        const float x = watching->xform.c.x - watched->xform.c.x, y = watching->xform.c.y - watched->xform.c.y,
                    z = watching->xform.c.z - watched->xform.c.z;
        (x * x + y * y + z * z > threshold_sq ? went_out : came_in).signal();
    }
}

void trigger_object_is_close::load_dynamic(u_archive& in, u16 version)
{
    trigger_abstract::load_dynamic(in, version);
    const float distance = in.r_fp32(0, "distance");
    if (in.failed() || !std::isfinite(distance)) {
        log_damaged_settings(*this, "object is close trigger settings");
        return;
    }
    // Both forms are set together, since save_dynamic compares them to see whether the square was
    // changed after loading.
    stored_distance = distance;
    threshold_sq = distance * distance;
}

void trigger_object_is_close::save_dynamic(u_archive& out) const
{
    trigger_abstract::save_dynamic(out);
    // The distance as it was read while the square is still its own: the
    // root of a rounded square is not always the distance it came from, and
    // a graph saved again must keep its bytes.
    const bool read_as_is = stored_distance * stored_distance == threshold_sq;
    // With no distance read, stored_distance is NaN, which equals nothing, so the root is written:
    // the default square 0.001 gives about 0.0316.
    out.w_fp32(0, "distance", "fp32", read_as_is ? stored_distance : std::sqrt(threshold_sq));
}

// ---- trigger_mouse_interest ----

trigger_mouse_interest::trigger_mouse_interest(const trigger_mouse_interest& other)
    : trigger_abstract(other), itrigger_mouse_interest(), ended(other.ended), entity(other.entity),
      interest_time(other.interest_time)
{
}

void trigger_mouse_interest::enumerate_output_pins(output_enumerator each)
{
    each(event, "Begin");
    each(ended, "End");
}

void trigger_mouse_interest::begin()
{
    if (!is_on())
        return;
    // Set before the signal, and left alone by the return above when the trigger is off.
    interested = true;
    event.signal();
}

void trigger_mouse_interest::end()
{
    if (!is_on())
        return;
    interested = false;
    ended.signal();
}

void trigger_mouse_interest::link()
{
    if (!is_on())
        return;
    // Leaves the earlier entity first, so that relinking neither doubles the entry nor loses track
    // of the old list.
    unlink();
    const gtl::weak_ptr<uobject> listened = entity.object();
    uobject* found = listened.get();
    centity* watched = found ? found->dcast_centity() : nullptr;
    // The entity is remembered only once the list has really taken the trigger, so m_listened is
    // set just when there is an entry to leave.
    if (watched && grown(watched->mouse_interest_listeners.push_back(this), "entity's mouse interest triggers"))
        m_listened = listened;
}

void trigger_mouse_interest::unlink()
{
    uobject* found = m_listened.get();
    if (centity* watched = found ? found->dcast_centity() : nullptr)
        leave_list<itrigger_mouse_interest>(watched->mouse_interest_listeners, this);
    m_listened = gtl::weak_ptr<uobject>();
}

void trigger_mouse_interest::load_dynamic(u_archive& in, u16 version)
{
    trigger_abstract::load_dynamic(in, version);
    u_link read_entity = read_entity_link(in, "entity");
    const u32 read_time = in.r_u32(0, "interest_time");
    // Checked after both reads, so a good entity link is not adopted beside a damaged time.
    if (in.failed()) {
        log_damaged_settings(*this, "mouse interest trigger settings");
        return;
    }
    entity = read_entity;
    interest_time = read_time;
}

void trigger_mouse_interest::save_dynamic(u_archive& out) const
{
    trigger_abstract::save_dynamic(out);
    u_link link = entity;
    write_entity_link(out, "entity", link);
    out.w_u32(0, "interest_time", "u32", interest_time);
}

// ---- trigger_property_player ----

namespace {

// The highest bit of a 32-bit property; shifting a 32-bit value by more is undefined, so both
// users of idx test against this first.
constexpr u8 last_bit = 31;

} // namespace

void trigger_property_player::enumerate_input_pins(input_enumerator each) { inputs_with_check(each, *this); }

void trigger_property_player::enumerate_output_pins(output_enumerator each)
{
    each(target, "target");
    each(bit_set, "true");
    each(bit_clear, "false");
}

void trigger_property_player::on_changed(s32 old_value, s32 new_value)
{
    if (idx > last_bit)
        return;
    const u32 mask = 1u << idx;
    // Only the watched bit counts. With idx 3 the mask is 8: 5 -> 13 fires "true", 13 -> 5 fires
    // "false", and 5 -> 7 fires nothing although the value changed. The casts to u32 keep bit 31,
    // the sign bit, an ordinary bit.
    const bool was = (u32(old_value) & mask) != 0, is = (u32(new_value) & mask) != 0;
    if (was && !is)
        fire_while_on(bit_clear);
    else if (!was && is)
        fire_while_on(bit_set);
}

void trigger_property_player::on_check()
{
    const char* name = property_name();
    if (!name || idx > last_bit)
        return;
    const str_shared property(name);
    // Each human that has the property answers for itself, so several targets can signal both
    // outputs in one check; other objects and missing properties are passed over.
    const int count = target_ref::get_targets_count(target, 0);
    for (int i = 0; i < count; ++i) {
        uobject* found = target_ref::get_target(target, u32(i), 0, 0).get();
        human* body = found ? found->dcast_human() : nullptr;
        s32 value = 0;
        if (body && body->get_property(property, value))
            ((u32(value) >> idx) & 1 ? bit_set : bit_clear).signal();
    }
}

} // namespace vs
