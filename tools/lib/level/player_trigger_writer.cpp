/*
 * Builds the script blocks of the triggers that watch the player's weapons, ammunition, money and
 * surroundings. Each function pairs a trigger type with a lambda that holds copies of the
 * arguments, so a block may outlive the values it was made from. Nothing is written until the
 * graph's writer calls the lambda. The order of the calls inside a lambda is the order of the
 * fields in the record.
 */
#include "level/player_trigger_writer.h"

#include <cstdio>

#include "core/archive/u_archive.h"

namespace vfx {

// The position in this table is the bit number in the is-fire trigger's two masks, and the text
// becomes both a section name and part of two field names. Reordering or respelling an entry
// therefore changes the stored data.
const char* const weapon_kind_names[weapon_kind_count] = {
    "revolver", "revolver silencer", "uboynicheg", "duplet", "tihar", "helsing", "ubludok", "ubludok silencer",
    "AK 74", "AK 74 silencer", "2012", "2012 silencer", "VSV", "macheta", "dagger", "medved", "flamethrower",
    "ventil", "ashot", "ashot silencer", "padonag", "padonag silencer", "gatling", "saiga", "tumak",
};

script_block is_fire_trigger_block(const is_fire_trigger_settings& s)
{
    return {"triggers/is fire", [s](u_archive& out) {
                out.w_bool(0, "active", "bool", s.active);
                char name[128];
                for (u32 i = 0; i < weapon_kind_count; ++i) {
                    const auto kind = out.do_w_section(0, weapon_kind_names[i], "section");
                    // One buffer serves both names, so the primary flag has to be written before
                    // the secondary name overwrites it.
                    std::snprintf(name, sizeof name, "primary_%s", weapon_kind_names[i]);
                    // Kind i is picked by shifting its bit down to bit 0. A primary mask of 0x101
                    // has bits 0 and 8 set, which turns on "revolver" and "AK 74" and leaves the
                    // other kinds off. The default 0x1FFFFFF has all 25 bits set.
                    kind->w_bool(0, name, "bool", (s.primary >> i) & 1);
                    std::snprintf(name, sizeof name, "secondary_%s", weapon_kind_names[i]);
                    kind->w_bool(0, name, "bool", (s.secondary >> i) & 1);
                }
                out.w_bool(0, "enabled_dynamite", "bool", s.dynamite);
                out.w_bool(0, "enabled_launcher", "bool", s.launcher);
                out.w_bool(0, "enabled_shotgun", "bool", s.shotgun);
            }};
}

script_block low_ammo_trigger_block(bool active, bool once)
{
    return {"triggers/low ammo", [active, once](u_archive& out) {
                out.w_bool(0, "active", "bool", active);
                out.w_bool(0, "once", "bool", once);
            }};
}

script_block ammo_absent_trigger_block(bool active, u16 min_ammo_count, bool loaded)
{
    return {"triggers/ammo absent", [active, min_ammo_count, loaded](u_archive& out) {
                out.w_bool(0, "active", "bool", active);
                out.w_u16(0, "min_ammo_count", "u16", min_ammo_count);
                out.w_bool(0, "loaded", "bool", loaded);
            }};
}

script_block money_trigger_block(const money_trigger_settings& s)
{
    return {"triggers/money", [s](u_archive& out) {
                out.w_bool(0, "active", "bool", s.active);
                out.w_u32(0, "bill_money", "u32", s.bill_money);
                out.w_u32(0, "spend_money", "u32", s.spend_money);
                out.w_u32(0, "current_bill_money", "u32", s.current_bill_money);
                out.w_u32(0, "current_spend_money", "u32", s.current_spend_money);
                out.w_u32(0, "money_check", "u32", s.money_check);
                out.w_bool(0, "bill_signalled", "bool", s.bill_signalled);
                out.w_bool(0, "spend_signalled", "bool", s.spend_signalled);
            }};
}

script_block object_is_close_trigger_block(bool active, float distance)
{
    return {"triggers/object_is_close", [active, distance](u_archive& out) {
                out.w_bool(0, "active", "bool", active);
                out.w_fp32(0, "distance", "fp32", distance);
            }};
}

script_block mouse_interest_trigger_block(bool active, u16 entity, u32 interest_time)
{
    return {"triggers/mouse interest", [active, entity, interest_time](u_archive& out) {
                out.w_bool(0, "active", "bool", active);
                out.w_entity_link(0, "entity", "entity_link", entity);
                out.w_u32(0, "interest_time", "u32", interest_time);
            }};
}

script_block property_bit_trigger_block(bool active, u32 prop_id, u8 idx)
{
    return {"triggers/engine/property_bit", [active, prop_id, idx](u_archive& out) {
                out.w_bool(0, "active", "bool", active);
                out.w_u32(0, "prop_id", "u32", prop_id);
                out.w_u8(0, "idx", "u8", idx);
            }};
}

} // namespace vfx
