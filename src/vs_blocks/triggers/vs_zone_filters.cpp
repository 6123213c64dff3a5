/*
 * Decides which objects a zone trigger reports and counts each report against the trigger's
 * reaction count. Zone contact reaches on_enter or on_leave in the base, which asks the virtual
 * filter here; a filter uses a reaction only when its other tests have passed. The "check" input
 * of the plain zone kinds leads to the same filter: the base on_check fetches target_object, tests
 * it against a zone and calls on_enter or on_leave. The player-and-NPC special kind bypasses the
 * filter and picks one of four outputs itself.
 */
#include "vs_blocks/triggers/vs_zone_filters.h"

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "network/net_core.h"
#include "objects/base/base_npc.h"
#include "objects/base/cplayer.h"
#include "objects/base/uobject.h"
#include "objects/vs/entity_link_field.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/level/igame_level.h"

namespace vs {

namespace {

using object_ref = gtl::weak_ptr<uobject>;

bool reactions_left(s32 count)
{
    return count != 0;
}

// A count of 2 goes to 1 and then 0, after which reactions_left refuses; a count of -1 is left
// alone and never runs out.
void use_reaction(s32& count)
{
    if (count > 0)
        --count;
}

bool is_player(const object_ref& object)
{
    uobject* found = object.get();
    return found && found->dcast_cplayer();
}

// Any character body: the player's body is one too.
bool is_npc_body(const object_ref& object)
{
    uobject* found = object.get();
    return found && found->dcast_base_npc();
}

// The first object the output names; the level's own player when it names
// none.
object_ref watched_player(const pin_output& out)
{
    // Naming any target rules out the level's player, even if the named object no longer resolves.
    if (target_ref::get_targets_count(out, 0) > 0)
        return target_ref::get_target(out, 0, 0, 0);
    return g_level ? object_ref(g_level->player()) : object_ref();
}

// The first object the output names while that object still exists (dead
// bodies included); empty when it names none or a gone one.
object_ref first_reached(const pin_output& out)
{
    object_ref found = target_ref::get_target(out, 0, 0, 0);
    return found.get() ? found : object_ref();
}

void log_damaged_filter(const block& item, const char* what)
{
    rlog("!G script [%s]: damaged zone trigger %s, defaults kept", item.dbg_script(), what);
}

} // namespace

// ---- trigger_no_player ----

bool trigger_no_player::filter(const object_ref& object)
{
    if (!reactions_left(reaction_count))
        return false;
    if (is_player(object))
        return false;
    use_reaction(reaction_count);
    return true;
}

// ---- trigger_player ----

void trigger_player::enumerate_input_pins(input_enumerator each)
{
    trigger_zone::enumerate_input_pins(each);
    each(check, "check");
}

void trigger_player::enumerate_output_pins(output_enumerator each)
{
    trigger_zone::enumerate_output_pins(each);
    each(target_player, "Target Player");
}

bool trigger_player::filter(const object_ref& object)
{
    const object_ref watched = watched_player(target_player);
    if (!object.get() || object.get() != watched.get() || !reactions_left(reaction_count) || !is_player(object))
        return false;
    use_reaction(reaction_count);
    return true;
}

trigger_zone::object_ref trigger_player::target_object() const
{
    // Only reads the count; the reaction is used later by filter, when on_check hands the object
    // to on_enter or on_leave. An empty result goes through the same calls and is refused there,
    // so it signals nothing.
    if (!reactions_left(reaction_count))
        return {};
    const object_ref watched = watched_player(target_player);
    return is_player(watched) ? watched : object_ref();
}

// ---- any_player_filter ----

bool any_player_filter::pass(const object_ref& object, s32& reaction_count) const
{
    uobject* found = object.get();
    // Friend type 6 skips this block, and outside a network game the team block is skipped
    // whatever `team` holds. Friend type 6 and team 2 with network_mode 0 therefore let through
    // any player character while reactions last.
    if (friend_type != any_friend) {
        centity* entity = found ? found->dcast_centity() : nullptr;
        if (!entity || entity->friend_type != friend_type)
            return false;
    }
    if (engine.network_mode != 0 && team != any_team) {
        const net_player* player = unet ? unet->find_player(object) : nullptr;
        if (!player || u8(player->team()) != team)
            return false;
    }
    if (!reactions_left(reaction_count) || !is_player(object))
        return false;
    // reaction_count is the calling trigger's own field, passed by reference, so this lowers the
    // count that trigger saves.
    use_reaction(reaction_count);
    return true;
}

void any_player_filter::load(const block& owner, u_archive& in)
{
    // Both bytes go to locals first, so damage in the second cannot leave a new friend type beside
    // the old team.
    const u8 read_friend = in.r_u8(0, "_friend");
    const u8 read_team = in.r_u8(0, "_team");
    if (in.failed()) {
        log_damaged_filter(owner, "player filter");
        return;
    }
    friend_type = read_friend;
    team = read_team;
}

void any_player_filter::save(u_archive& out) const
{
    out.w_u8(0, "_friend", "u8", friend_type);
    out.w_u8(0, "_team", "u8", team);
}

// ---- trigger_any_player ----

bool trigger_any_player::filter(const object_ref& object)
{
    return wanted.pass(object, reaction_count);
}

void trigger_any_player::load_dynamic(u_archive& in, u16 version)
{
    trigger_zone::load_dynamic(in, version);
    wanted.load(*this, in);
}

void trigger_any_player::save_dynamic(u_archive& out) const
{
    trigger_zone::save_dynamic(out);
    wanted.save(out);
}

// ---- trigger_npc ----

bool trigger_npc::filter(const object_ref& object)
{
    // is_npc_body must come before the health test: it establishes that the object and the cast
    // used there are not null.
    if (!reactions_left(reaction_count) || !is_npc_body(object) || !(object.get()->dcast_base_npc()->health > 0))
        return false;
    // A player's body also casts to base_npc, so it gets this far and needs its own refusal.
    if (is_player(object))
        return false;
    use_reaction(reaction_count);
    return true;
}

// ---- trigger_object ----

void trigger_object::enumerate_input_pins(input_enumerator each)
{
    trigger_zone::enumerate_input_pins(each);
    each(check, "check");
}

void trigger_object::enumerate_output_pins(output_enumerator each)
{
    trigger_zone::enumerate_output_pins(each);
    each(object_out, "object");
}

bool trigger_object::filter(const object_ref& object)
{
    // The null test matters because two empty references compare equal, and a missing target would
    // then match a missing object.
    if (!reactions_left(reaction_count) || !object.get() || object.get() != target_object().get())
        return false;
    use_reaction(reaction_count);
    return true;
}

trigger_zone::object_ref trigger_object::target_object() const
{
    // Unlike in watched_player, a named object that is gone does not end the search; the entity
    // link is tried next.
    if (const object_ref named = first_reached(object_out); named.get())
        return named;
    return object_link.try_link() ? object_link.object_nolink() : object_ref();
}

void trigger_object::e_clear_targets()
{
    trigger_zone::e_clear_targets();
    object_link.clear();
}

void trigger_object::load_dynamic(u_archive& in, u16 version)
{
    trigger_zone::load_dynamic(in, version);
    const u_link read = read_entity_link(in, "object");
    if (in.failed()) {
        log_damaged_filter(*this, "object link");
        return;
    }
    object_link = read;
}

void trigger_object::save_dynamic(u_archive& out) const
{
    trigger_zone::save_dynamic(out);
    write_entity_link(out, "object", object_link);
}

// ---- trigger_player_npc_special ----

void trigger_player_npc_special::enumerate_input_pins(input_enumerator each)
{
    trigger_special_zone::enumerate_input_pins(each);
    each(check, "check");
    each(check_npc, "check NPC");
}

void trigger_player_npc_special::enumerate_output_pins(output_enumerator each)
{
    trigger_special_zone::enumerate_output_pins(each);
    each(npc_enter, "NPC Enter");
    each(npc_leave, "NPC Leave");
    each(target_player, "Target Player");
    each(target_npc, "Target NPC");
}

void trigger_player_npc_special::on_enter(const object_ref& object)
{
    on_move(object, event, npc_enter);
}

void trigger_player_npc_special::on_leave(const object_ref& object)
{
    on_move(object, leave, npc_leave);
}

// Sorts a move into the player or the NPC output, never both. The player test comes first because
// a player's body also passes is_npc_body. With a count of 1, the first accepted move, entering or
// leaving, brings it to 0 and later moves signal nothing.
void trigger_player_npc_special::on_move(const object_ref& object, const pin_output& player_out,
                                         const pin_output& npc_out)
{
    const object_ref player = watched_player(target_player);
    if (object.get() && object.get() == player.get() && reactions_left(reaction_count) && is_player(object)) {
        // Counting before signalling means that whatever the signal sets off already sees the
        // lowered count.
        use_reaction(reaction_count);
        player_out.signal();
        return;
    }
    const object_ref npc = first_reached(target_npc);
    if (npc.get() && npc.get() != object.get())
        return;
    if (reactions_left(reaction_count) && is_npc_body(object)) {
        use_reaction(reaction_count);
        npc_out.signal();
    }
}

// Callers must have tested g_level. An object outside the zones is reported as leaving even if no
// enter came before, and on_move still applies its own tests.
void trigger_player_npc_special::check_against_zones(const object_ref& object)
{
    if (g_level->process_zone_check(object, zone_type()))
        on_enter(object);
    else
        on_leave(object);
}

void trigger_player_npc_special::on_check()
{
    if (g_level && g_level->player())
        check_against_zones(watched_player(target_player));
}

void trigger_player_npc_special::on_check_npc()
{
    if (!g_level)
        return;
    // Without an existing "Target NPC" there is nothing to test here, whereas on_move then accepts
    // any character body.
    const object_ref npc = first_reached(target_npc);
    if (npc.get())
        check_against_zones(npc);
}

// ---- trigger_any_player_special ----

bool trigger_any_player_special::filter(const object_ref& object)
{
    return wanted.pass(object, reaction_count);
}

// The filter's two bytes follow the base's zone type, in the order save_dynamic writes them.
void trigger_any_player_special::load_dynamic(u_archive& in, u16 version)
{
    trigger_special_zone::load_dynamic(in, version);
    wanted.load(*this, in);
}

void trigger_any_player_special::save_dynamic(u_archive& out) const
{
    trigger_special_zone::save_dynamic(out);
    wanted.save(out);
}

} // namespace vs
