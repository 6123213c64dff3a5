// The game's answers over its type tables: lookups by position and by id,
// compact weapon ids, network property checks, key and action names, the
// hints' context texts, the ammunition chooser and the diary page.

#include <cstring>

#include "core/log/log.h"
#include "core/strings/sz.h"
#include "core/u_core.h"
#include "game/cgame/cgame.h"
#include "game/items/inventory.h"
#include "game/weapons/magazined/weapon_magazined.h"
#include "menu/menu_manager.h"
#include "menu/ui_list_box.h"
#include "objects/base/cplayer.h"
#include "objects/base/uobject.h"
#include "vEdiroz/game/inventory_item.h"
#include "vEdiroz/level/igame_level.h"

namespace {

// Serves both as the answer for a missing index and as one of the two values that mark an empty
// class id.
constexpr u32 not_found = 0xFFFFFFFFu;

// The record at `position`, or null with a "!P" line naming the query.
template <class Record>
const Record* at_position(const u_vector<Record>& table, u32 position, const char* query)
{
    // Also covers an empty table, where even position 0 fails. The result points into the table
    // and holds only while the table is unchanged.
    if (position < table.size())
        return &table[position];
    rlog("!P %s: position %u is beyond the table of %u records", query, position, table.size());
    return nullptr;
}

// A field of the record at `position`, or `neutral` with the "!P" line.
template <class Record, class Field>
Field field_at(const u_vector<Record>& table, u32 position, const char* query, Field Record::*field, Field neutral)
{
    // Field is deduced from both the member pointer and the neutral value, so the two types must
    // agree exactly; hence 0.0f for floats and 0u for u32 fields.
    const Record* record = at_position(table, position, query);
    return record ? record->*field : neutral;
}

bool empty_or_invalid(u32 class_id)
{
    return class_id == 0 || class_id == not_found;
}

uobject* controlled_object()
{
    return g_level ? g_level->controlled_entity() : nullptr;
}

// Passes null through, so a missing object and an object that is no item give the same answer.
inventory_item* item_of(uobject* object)
{
    return object ? object->dcast_inventory_item() : nullptr;
}

// The use target's item as "use_ammo" names it: ammunition, an arrow or
// dynamite itself, or the player's ammunition of a magazine weapon while
// the player carries some.
const inventory_item* ammo_item(const cplayer& player, inventory_item* target)
{
    // The target is dereferenced without a test, so the caller must have ruled out null.
    if (target->dcast_weapon_ammo() || target->dcast_arrow() || target->dcast_dynamite())
        return target;
    const weapon_magazined* weapon = target->dcast_weapon_magazined();
    const inventory* carried = player.player_inventory();
    if (!weapon || !carried)
        return nullptr;
    const inventory_item* ammo = carried->get_item_sdata_key(weapon->ammo_sdata_key(), 0);
    // Finding the ammunition's item is not enough: with an amount of 0 the weapon yields no text.
    return ammo && carried->how_much(ammo, 1, 0, 0, nullptr).amount != 0 ? ammo : nullptr;
}

// Turns a hint key into an item. "active_item" is answered before the player cast, so it works for
// any controlled object, while "use_item" and "use_ammo" need a player. An unknown key gives null.
const inventory_item* context_item(const char* key)
{
    uobject* controlled = controlled_object();
    if (!controlled || !key)
        return nullptr;
    if (std::strcmp(key, "active_item") == 0)
        return item_of(controlled->activated_weapon());
    const cplayer* player = controlled->dcast_cplayer();
    if (!player)
        return nullptr;
    inventory_item* target = item_of(player->use_target.get());
    if (std::strcmp(key, "use_item") == 0)
        return target;
    // The target test is what lets ammo_item use its argument unchecked.
    if (std::strcmp(key, "use_ammo") == 0 && target)
        return ammo_item(*player, target);
    return nullptr;
}

} // namespace

// ---- lookups by position ------------------------------------------------------------

float cgame::sound_range(u32 position) const
{
    return field_at(m_sound_types, position, "sound_range", &sound_type_rec::range, 0.0f);
}

u32 cgame::sound_event_type(u32 position) const
{
    return field_at(m_sound_types, position, "sound_event_type", &sound_type_rec::type, 0u);
}

u32 cgame::sound_feel2real(u32 position) const
{
    return field_at(m_sound_types, position, "sound_feel2real", &sound_type_rec::feel2real, 0u);
}

const str_shared& cgame::sound_event_name(u32 position) const
{
    const sound_type_rec* record = at_position(m_sound_types, position, "sound_event_name");
    // The method returns a reference, so a miss must hand out the lasting shared empty string and
    // not a temporary.
    return record ? record->name : str_shared::empty;
}

float cgame::inner_shape_type_radius(u32 position) const
{
    return field_at(m_inner_shape_types, position, "inner_shape_type_radius", &inner_shape_type_rec::radius, 0.0f);
}

const str_shared& cgame::inner_shape_type_name(u32 position) const
{
    const inner_shape_type_rec* record = at_position(m_inner_shape_types, position, "inner_shape_type_name");
    return record ? record->name : str_shared::empty;
}

u32 cgame::shape_type_inner_type(u32 position) const
{
    // A miss gives 0xFFFFFFFF here, not the 0 that the sound lookups use.
    return field_at(m_shape_types, position, "shape_type_inner_type", &shape_type_rec::inner_type, not_found);
}

const float* cgame::behaviour_type(u32 position) const
{
    const behaviour_type_rec* record = at_position(m_behaviour_types, position, "behaviour_type");
    // The address of a field inside the record, not a copy, so it lives no longer than the table's
    // storage.
    return record ? &record->enemy_is_in_cover : nullptr;
}

const damage_handle_rec* cgame::damage_handle_preset(u32 position) const
{
    return at_position(m_damage_handles, position, "damage_handle_preset");
}

bool cgame::damage_limits_at(u32 position, damage_limits& out) const
{
    // Unlike damage_handle_preset, a position out of range is not logged; out keeps its old
    // contents.
    if (position >= m_damage_handles.size())
        return false;
    const damage_handle_rec& preset = m_damage_handles[position];
    out = {preset.crit_damage, preset.crit_cooldown, preset.play_crit_as_delta};
    return true;
}

u32 cgame::achievement_trophy_id(u32 position) const
{
    return field_at(m_achievement_types, position, "achievement_trophy_id", &achievement_type_rec::trophy_id, 0u);
}

// ---- lookups by id ------------------------------------------------------------------

const str_shared& cgame::hit_type_name(u32 id) const
{
    // Searches by the record's id and not its position, and a miss writes no log line in this
    // method.
    const hit_type_rec* record = find_by_id(m_hit_types, id);
    return record ? record->name : str_shared::empty;
}

bool cgame::hit_type_blood(u32 id) const
{
    const hit_type_rec* record = find_by_id(m_hit_types, id);
    return record && record->blood;
}

const hud_particles_type_rec* cgame::hud_particles_type(u32 id) const
{
    return find_by_id(m_hud_particles_types, id);
}

// The first record with a matching name wins. 255 means no match, so an id must stay below 255 to
// fit the byte and remain distinct from a miss.
u8 cgame::is_wipe_particles(const str_shared& particles) const
{
    for (const hud_particles_type_rec& record : m_hud_particles_types)
        if (record.wipe_particles == particles)
            return u8(record.id);
    return 255;
}

// ---- compact weapon ids ---------------------------------------------------------------

u32 cgame::weapon_id(const u_identifier_typed<1>& class_id) const
{
    // The class tokens are refreshed before the table is read, here and in weapon_by_id, so both
    // directions work from the same state.
    update_clsid_tokens();
    const u32 wanted = class_id.value();
    for (const clsid_rec& entry : m_weapon_classes) {
        // The two empty values, 0 and 0xFFFFFFFF, match each other: an entry with class 0 answers
        // a request for 0xFFFFFFFF. Any other class needs exact equality.
        const bool match = empty_or_invalid(entry.class_id) ? empty_or_invalid(wanted) : entry.class_id == wanted;
        if (match)
            return entry.index;
    }
    return not_found;
}

u_identifier_typed<1> cgame::weapon_by_id(u32 index) const
{
    update_clsid_tokens();
    for (const clsid_rec& entry : m_weapon_classes)
        if (entry.index == index)
            return u_identifier_typed<1>(entry.class_id);
    return u_identifier_typed<1>(not_found);
}

// ---- network and player properties -------------------------------------------------

str_shared cgame::net_prop_name(u32 position) const
{
    return position < m_net_props.size() ? m_net_props[position].name : str_shared();
}

bool cgame::net_prop_persistent(u32 position, int& def_value) const
{
    if (position >= m_net_props.size())
        return false;
    // The default is written for any valid position, persistent or not; for an invalid one
    // def_value is left alone.
    def_value = m_net_props[position].def_value;
    return m_net_props[position].persistent;
}

namespace {

// Either output may be null when the caller does not want it. The pointers lead into the record,
// which keeps ownership of the arrays.
template <class Record>
void hand_out_bits(const Record& record, const str_shared** bit_names, const u_token** bit_tokens)
{
    if (bit_names)
        *bit_names = record.bit_names.data();
    if (bit_tokens)
        *bit_tokens = record.bit_tokens.data();
}

} // namespace

bool cgame::net_prop_bitwise(u32 position, const str_shared** bit_names, const u_token** bit_tokens) const
{
    if (position >= m_net_props.size())
        return false;
    // The arrays are handed out even if the property is not bitwise, so the return value has to be
    // checked before they are used as bit names.
    hand_out_bits(m_net_props[position], bit_names, bit_tokens);
    return m_net_props[position].bitwise;
}

// True means that the value is accepted as it stands. False means that it was replaced by a
// permitted one, except for an unknown position, where it is left untouched. The last argument is
// not used.
bool cgame::net_prop_value_check(u32 position, int& value, int) const
{
    if (position >= m_net_props.size())
        return false;
    const net_prop_rec& prop = m_net_props[position];
    // Bitwise properties are accepted without a range or token test.
    if (prop.bitwise)
        return true;
    if (prop.tokenized) {
        // An entry equal to no_value is skipped, so it cannot make that value acceptable. The cast
        // gives the token the sign of the value it is compared with.
        for (const u_token& allowed : prop.allowed_values)
            if (s32(allowed.value) != net_prop_rec::no_value && s32(allowed.value) == value)
                return true;
        // A value outside the token list has no nearest neighbour to move to, so the default
        // replaces it.
        value = prop.def_value;
        return false;
    }
    if (prop.min_value <= value && value <= prop.max_value)
        return true;
    // Logged before the clamp, so the line shows the rejected value. With limits 0 and 10, a value
    // of 15 is logged as 15 and then becomes 10; both limits themselves are accepted.
    rlog("!NET PROP value range check failed [%s] [%d] <= [%d] <= [%d]", prop.name.c_str(), prop.min_value, value,
         prop.max_value);
    if (value < prop.min_value)
        value = prop.min_value;
    if (value > prop.max_value)
        value = prop.max_value;
    return false;
}

bool cgame::player_prop_bitwise(const char* name, const str_shared** bit_names, const u_token** bit_tokens) const
{
    // strcmp must not get null, so a null name is searched as an empty one.
    const char* wanted = name ? name : "";
    for (const player_prop_rec& record : m_player_props)
        if (std::strcmp(record.name.c_str(), wanted) == 0) {
            hand_out_bits(record, bit_names, bit_tokens);
            // True means that the name was found, not that the property is bitwise, which differs
            // from net_prop_bitwise.
            return true;
        }
    return false;
}

// ---- names and texts --------------------------------------------------------------------

const user_property* cgame::find_property(const char* name) const
{
    if (!name)
        return nullptr;
    // The list has no stored length; a record with a null name ends it and must stay last.
    for (const user_property* record = xuser_properties_list; record->name; ++record)
        if (std::strcmp(record->name, name) == 0)
            return record;
    return nullptr;
}

bool cgame::get_context_text(const char* key, locale& text) const
{
    // A null or unknown key, or no suitable item, comes back as null, and the caller's text then
    // stays as it was.
    const inventory_item* item = context_item(key);
    if (!item)
        return false;
    text = locale{item->hr_class(), 0};
    return true;
}

void cgame::ammo_types_fill_chooser(const choose::pattern*, u_vector<choose::item>& items) const
{
    // The tokens end at a null name, and a null list gives no items.
    for (const u_token* token = ammo_type_tokens(); token && token->name; ++token) {
        const str_shared name(token->name);
        // When the list cannot grow, filling stops and the items added so far remain.
        if (!grown(items.push_back(choose::item{name, name, choose::item::default_flags, nullptr}), "ammo chooser"))
            return;
    }
}
