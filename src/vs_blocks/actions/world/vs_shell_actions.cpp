/*
 * Changes the physics of bodies and the type of zones by passing block settings to the game, level
 * and entity objects. The link works on its two output pins: activation and deactivation each
 * resolve both objects again through prepare, so no shell pointer or bone number is kept between
 * them. The other blocks act on the object handed to execute. Each load reads its fields into
 * locals and assigns them only after one failure check.
 */
#include "vs_blocks/actions/world/vs_shell_actions.h"

#include <cmath>

#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "objects/base/uobject.h"
#include "objects/kinds/centity.h"
#include "physics/shells/physics_shell.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"
#include "vs_blocks/refs/target_ref.h"

namespace vs {

namespace {

// Null both for an expired reference and for an object that is not an entity, so callers need one
// test.
centity* entity_of(const gtl::weak_ptr<uobject>& object)
{
    uobject* found = object.get();
    return found ? found->dcast_centity() : nullptr;
}

} // namespace

// ---- link ------------------------------------------------------------------------------

void action_link::enumerate_output_pins(output_enumerator each)
{
    each(destination, "destination");
    each(source, "source");
}

bool action_link::prepare(cphysics_shell*& shell, u16& bone, gtl::weak_ptr<uobject>& other, u16& other_bone,
                          const char* message) const
{
    // Index 0: further objects behind either pin are ignored.
    gtl::weak_ptr<uobject> from = target_ref::get_target(source, 0, 0, 0);
    gtl::weak_ptr<uobject> to = target_ref::get_target(destination, 0, 0, 0);
    if (!from.get() || !to.get() || !g_game)
        return false;
    // Placeholders until the game writes the bone numbers; the code below reads them only after
    // the call has succeeded.
    u16 to_bone = 0xFFFF, from_bone = 0xFFFF;
    // The shell handed back is the source side's, after the game may have
    // exchanged the two sides.
    if (!g_game->prepare_physic_link(shell, destination_bone, to_bone, to, source_bone, from_bone, from, message) ||
        !shell)
        return false;
    // All three are taken after the call because the game may have exchanged references and bones:
    // `from_bone` then goes with `shell`, and `to_bone` with `to`.
    bone = from_bone;
    other = to;
    other_bone = to_bone;
    return true;
}

void action_link::on_activate()
{
    action::on_activate();
    cphysics_shell* shell = nullptr;
    u16 bone = 0xFFFF, other_bone = 0xFFFF;
    gtl::weak_ptr<uobject> other;
    if (prepare(shell, bone, other, other_bone, "#!Cannot link object without physics shell [%s]"))
        shell->link_to_obj(bone, other.get(), other_bone, preferred_distance);
}

void action_link::on_deactivate()
{
    action::on_deactivate();
    cphysics_shell* shell = nullptr;
    u16 bone = 0xFFFF, other_bone = 0xFFFF;
    gtl::weak_ptr<uobject> other;
    // The pair is worked out afresh, so what is unlinked is what the pins and the game's rules
    // give now, not a record of what activation joined.
    if (prepare(shell, bone, other, other_bone, "#!Cannot unlink object without physics shell [%s]"))
        shell->unlink_from_obj(bone, other.get(), other_bone);
}

void action_link::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    const str_shared to_bone = archive_fields::r_reference(in, 0, "destination_bone", "bone_str");
    const str_shared from_bone = archive_fields::r_reference(in, 0, "source_bone", "bone_str");
    // With the flag true, a distance of 2.5 stays 2.5, while -3 and NaN both become 0; with it
    // false the result is -1 whatever "pref_dist" holds.
    const bool used = in.r_bool(0, "use_pref_dist");
    const float distance = in.r_fp32(0, "pref_dist");
    // One check covers all four reads; a failure in the last one leaves the bones unchanged as
    // well.
    if (in.failed()) {
        rlog("!G script [%s]: damaged link block, defaults kept", dbg_script());
        return;
    }
    destination_bone = to_bone;
    source_bone = from_bone;
    // NaN is no distance to keep.
    preferred_distance = !used ? -1.0f : std::isnan(distance) ? 0.0f : std::fmax(0.0f, distance);
}

void action_link::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    out.w_str(0, "destination_bone", "bone_str", destination_bone);
    out.w_str(0, "source_bone", "bone_str", source_bone);
    // The flag is derived from the sign: 0 is saved as used and loads as a real distance of 0,
    // while -1 is saved as unused and loads as -1.
    out.w_bool(0, "use_pref_dist", "bool", preferred_distance >= 0);
    out.w_fp32(0, "pref_dist", "fp32", preferred_distance);
}

// ---- kinematic and breaking ----------------------------------------------------------

void action_change_physics::execute(const gtl::weak_ptr<uobject>& object)
{
    // Both values go on unfiltered, 255 included; it is left to the entity's method to treat that
    // as "unchanged".
    if (centity* entity = entity_of(object))
        entity->vs_change_physics(kinematic, breakable);
    on_end();
}

void action_change_physics::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    const u8 stored_kinematic = in.r_u8(0, "kinematic");
    const u8 stored_breakable = in.r_u8(0, "breakable");
    // If this read fails, the kinematic value already read is dropped too, so the pair never loads
    // half changed.
    if (in.failed()) {
        rlog("!G script [%s]: damaged physics block, defaults kept", dbg_script());
        return;
    }
    kinematic = stored_kinematic;
    breakable = stored_breakable;
}

void action_change_physics::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    out.w_u8(0, "kinematic", "u8", kinematic);
    out.w_u8(0, "breakable", "u8", breakable);
}

void action_kinematic::execute(const gtl::weak_ptr<uobject>& object)
{
    if (centity* entity = entity_of(object))
        entity->vs_kinematic(kinematic);
    on_end();
}

void action_kinematic::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    const bool stored = in.r_bool(0, "kinematic");
    if (in.failed()) {
        rlog("!G script [%s]: damaged kinematic block, defaults kept", dbg_script());
        return;
    }
    kinematic = stored;
}

void action_kinematic::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    out.w_bool(0, "kinematic", "bool", kinematic);
}

void action_block_breacking::execute(const gtl::weak_ptr<uobject>& object)
{
    if (centity* entity = entity_of(object))
        entity->vs_block_breacking(block_breacking);
    on_end();
}

void action_block_breacking::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    const bool stored = in.r_bool(0, "block_breacking");
    if (in.failed()) {
        rlog("!G script [%s]: damaged breaking block, defaults kept", dbg_script());
        return;
    }
    block_breacking = stored;
}

void action_block_breacking::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    out.w_bool(0, "block_breacking", "bool", block_breacking);
}

// ---- zone type -----------------------------------------------------------------------

void action_zone_type::execute(const gtl::weak_ptr<uobject>& object)
{
    // The level decides whether the object can take the type; without a level, or when it refuses,
    // this object gives no finish.
    if (g_level && g_level->change_zone_type(object, zone_type))
        on_end();
}

void action_zone_type::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    const u8 stored = in.r_u8(0, "zone_type");
    if (in.failed()) {
        rlog("!G script [%s]: damaged zone type block, defaults kept", dbg_script());
        return;
    }
    zone_type = stored;
}

void action_zone_type::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    out.w_u8(0, "zone_type", "u8", zone_type);
}

} // namespace vs
