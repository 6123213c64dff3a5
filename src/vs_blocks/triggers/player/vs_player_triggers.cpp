/*
 * Turns a player's death and torch switches into script outputs. While a trigger is on, link puts
 * it in the list of the one player its target output picks; that player's reports then arrive in
 * trigger, which filters them and signals. The die trigger's loader reads its fields into locals
 * and assigns them only if the archive has not failed, so damaged data cannot leave half of the
 * settings changed. The small helpers for the damage line and the player's lists also serve the
 * player_list_trigger template in the header and its users.
 */
#include "vs_blocks/triggers/player/vs_player_triggers.h"

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "game/cgame/cgame.h"
#include "objects/base/cplayer.h"
#include "objects/spawning/clsid.h"
#include "objects/vs/vs_core.h"
#include "physics/world/hit_info.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/level/igame_level.h"

namespace vs {

namespace {

// The NPC type a graph below version 8 names by its type name.
u32 npc_type_named(const str_shared& name)
{
    return name.size() == 0 ? trigger_player_die::any_killer : class_id_of(name.c_str());
}

u32 class_of(const uobject& object)
{
    // An object without params has no class id to give; all ones then goes to cgame::is_npc in its
    // place.
    return object.params ? object.params->info.class_id : trigger_player_die::any_killer;
}

} // namespace

void log_damaged_settings(const block& item, const char* what)
{
    rlog("!G script [%s]: damaged %s, defaults kept", item.dbg_script(), what);
}

player_trigger_lists* trigger_lists_of(cplayer* player)
{
    return player ? &player->script_triggers : nullptr;
}

// ---- trigger_player_die ----

trigger_player_die::trigger_player_die(const trigger_player_die& other)
    : trigger_abstract(other), itrigger_player_die(), target(other.target), bullet_kill(other.bullet_kill),
      npc_type(other.npc_type)
{
}

void trigger_player_die::enumerate_output_pins(output_enumerator each)
{
    trigger_abstract::enumerate_output_pins(each);
    each(target, "Target");
}

void trigger_player_die::trigger(const hit_info& h)
{
    const uobject* killer = h.initiator.get();
    if (!killer)
        return;
    // All ones and 0 both skip this block, and the bullet test lies inside it. With npc_type 0 and
    // bullet_kill set, a death by any killer object still signals, whatever the hit's type.
    if (npc_type != any_killer && npc_type != 0) {
        u_identifier_typed<1> npc_class;
        // The killer's own class is not compared directly: is_npc fills npc_class, and that value
        // must equal npc_type.
        if (!cgame::is_npc(u_identifier_typed<1>(class_of(*killer)), npc_class) || npc_class.value() != npc_type)
            return;
        if (bullet_kill && h.type != hit_info::type_bullet)
            return;
    }
    signal();
}

void trigger_player_die::link()
{
    if (!is_on())
        return;
    if (cplayer* player = heard_player(target))
        player->script_triggers.player_die.add(this);
}

void trigger_player_die::load_dynamic(u_archive& in, u16 version)
{
    trigger_abstract::load_dynamic(in, version);
    const bool read_bullet = in.r_bool(0, "bullet_kill");
    // Only the stored form differs: version 7 holds a string here, version 8 a number. Both follow
    // the bool, the order save_dynamic writes.
    const u32 read_type = version >= 8 ? in.r_u32(0, "npc_type") : npc_type_named(in.r_str(0, "npc_type"));
    if (in.failed()) {
        log_damaged_settings(*this, "player die trigger settings");
        return;
    }
    bullet_kill = read_bullet;
    npc_type = read_type;
}

void trigger_player_die::save_dynamic(u_archive& out) const
{
    trigger_abstract::save_dynamic(out);
    out.w_bool(0, "bullet_kill", "bool", bullet_kill);
    out.w_u32(0, "npc_type", "u32", npc_type);
}

// ---- trigger_torch ----

trigger_torch::trigger_torch(const trigger_torch& other)
    : trigger_abstract(other), itrigger_torch(), lit(other.lit), unlit(other.unlit), target(other.target)
{
}

void trigger_torch::enumerate_input_pins(input_enumerator each)
{
    trigger_abstract::enumerate_input_pins(each);
    each(check, "check");
}

void trigger_torch::enumerate_output_pins(output_enumerator each)
{
    each(lit, "on");
    each(unlit, "off");
    each(target, "target");
}

void trigger_torch::trigger(int value)
{
    fire_while_on(value != 0 ? lit : unlit);
}

void trigger_torch::link()
{
    if (!is_on())
        return;
    if (cplayer* player = heard_player(target))
        player->script_triggers.torch.add(this);
}

void trigger_torch::on_check()
{
    // No test of is_on here: the notice goes to the player's whole torch list, and each trigger
    // decides in its own trigger whether to fire.
    cplayer* player = heard_player(target);
    if (player && player->torch_lamp())
        player->notify_torch(player->torchlignt_activated());
}

} // namespace vs
