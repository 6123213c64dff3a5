/*
 * Fills the level's type and weapon tables, keeps a token list beside each, and answers lookups
 * over them. The two loaders are separate steps: each replaces the tables it handles, and the
 * queries then scan them in order or index them after a bounds check. Record and table pointers
 * handed out point into the tables, so a reload or unload ends their use. Loading the classes also
 * passes the ammunition types through a static of the class record, so two such loads must not
 * overlap.
 */
#include "game/records/level_tables.h"

#include "animation/player/animated_control.h"
#include "animation/skeleton/skeleton.h"
#include "core/log/log.h"
#include "network/net_core.h"
#include "vEdiroz/engine/cengine.h"

namespace {

// The order follows wpn_subclass, as one index picks both name and table: 2 loads
// "_G.entities.devices" into m_weapons[2].
constexpr const char* weapon_table_names[mp_class_type_rec::subclass_count] = {
    "_G.entities.primary_weapons", "_G.entities.secondary_weapons", "_G.entities.devices", "_G.entities.perks"};

// The records of these tables have no names: every token is nameless (and
// so ends the list for its readers), carrying the value given.
template <class Record, class Value>
void nameless_tokens(const u_vector<Record>& table, u_tokens& tokens, Value value)
{
    tokens.release();
    grown(tokens.reserve(table.size() + 1), "level table tokens");
    for (const Record& record : table)
        if (!grown(tokens.push_back(u_token{nullptr, value(record)}), "level table tokens"))
            break;
    // When the terminator finds no room it replaces the last token, so a full list of three
    // becomes two tokens and the end mark.
    if (!grown(tokens.push_back(u_token{nullptr, 0}), "level table tokens") && !tokens.empty())
        tokens.back() = u_token{nullptr, 0};
}

// Sets the class records' ammunition types for as long as it lives.
struct ammo_types_scope {
    // The destructor stores null, not the earlier pointer, so these scopes must not be nested.
    explicit ammo_types_scope(const u_token* types) { mp_class_type_rec::ammo_types = types; }
    ~ammo_types_scope() { mp_class_type_rec::ammo_types = nullptr; }
};

} // namespace

void level_tables::load_type_tables(const u_token* ammo_types)
{
    types_load<suit_type_rec>()(m_suit_types, &m_suit_type_tokens, "suit_type", 0);
    engine.loader_log("suit_types");
    {
        // The inner block ends the scope right after the class load, so the static does not keep
        // the caller's pointer beyond it.
        const ammo_types_scope scope(ammo_types);
        const char* file = net_core::mp() != 0 ? "mp_class_type_mp" : "mp_class_type_sgl";
        types_load<mp_class_type_rec>()(m_mp_class_types, &m_mp_class_type_tokens, "mp_class_type", 0, file);
    }
    // The class tokens move one place up, so a token's position here is one more than the loader
    // gave it. If the insert fails the whole list goes, rather than staying without "none".
    if (!grown(m_mp_class_type_tokens.insert(0, u_token{"none", no_class}), "class tokens"))
        m_mp_class_type_tokens.release();
    engine.loader_log("mp_class_types");
}

void level_tables::load_weapon_tables()
{
    const s32 mode = net_core::mp();
    for (u32 sub = 0; sub < mp_class_type_rec::subclass_count; ++sub) {
        // Released before the mode test, so modes 0 and 3 keep no weapons of an earlier load;
        // their token lists then hold just the terminator.
        m_weapons[sub].release();
        if (mode != 0 && mode != 3)
            types_load_notok<wpn_data>()(m_weapons[sub], weapon_table_names[sub], 0);
        nameless_tokens(m_weapons[sub], m_weapon_tokens[sub], [](const wpn_data& r) { return r.id; });
    }
    types_load_notok<weapon_diff_data>()(m_ui_weapons, "_G.entities.ui_weapons_data", 0);
    nameless_tokens(m_ui_weapons, m_ui_weapon_tokens, [](const weapon_diff_data& r) { return r.key; });
}

void level_tables::unload()
{
    *this = level_tables();
}

const suit_type_rec* level_tables::suit_type(u32 index) const
{
    if (index < m_suit_types.size())
        return &m_suit_types[index];
    rlog("!P suit_type: index %u is beyond the %u suit types", index, m_suit_types.size());
    return nullptr;
}

void level_tables::update_suit_hud_model(const model_ptr& source, const model_ptr& target)
{
    uskeleton::skeleton* from = source ? source->control() : nullptr;
    uskeleton::skeleton* to = target ? target->control() : nullptr;
    if (!from || !to)
        return;
    if (from->is_animated() && !to->is_animated())
        to->create_animated(nullptr);
    else if (from->is_scripted() && !to->is_scripted())
        to->create_scripted(nullptr);
    // Asked only now, since create_animated above may have just given the target its animated
    // control. A pair without one on both sides ends here.
    animated_control* from_control = from->is_animated();
    animated_control* to_control = to->is_animated();
    if (!from_control || !to_control)
        return;
    if (uskeleton::skeleton_adv* followed = from_control->try_skeleton_adv())
        if (uskeleton::skeleton_adv* follower = to_control->try_skeleton_adv())
            follower->precache_synchronize(followed);
}

void level_tables::update_suit_hud_models(const model_ptr& arms, const model_ptr& hands) const
{
    for (const suit_type_rec& suit : m_suit_types) {
        update_suit_hud_model(arms, suit.hud);
        if (hands)
            update_suit_hud_model(hands, suit.hands);
    }
}

const mp_class_type_rec* level_tables::mp_class_type(u32 index) const
{
    if (index < m_mp_class_types.size())
        return &m_mp_class_types[index];
    rlog("!P mp_class_type: index %u is beyond the %u classes", index, m_mp_class_types.size());
    return nullptr;
}

const mp_class_type_rec* level_tables::mp_class_type(const str_shared& name) const
{
    for (const mp_class_type_rec& record : m_mp_class_types)
        if (record.name == name)
            return &record;
    // An unknown name gives class 0, so a caller that needs an exact match must compare the
    // returned record's name.
    return m_mp_class_types.empty() ? nullptr : &m_mp_class_types[0];
}

u32 level_tables::mp_class_prop_id(u32 class_index, prop_type prop) const
{
    if (class_index >= m_mp_class_types.size() || prop >= mp_class_type_rec::prop_count)
        return not_found;
    return m_mp_class_types[class_index].net_props[prop];
}

const u_vector<wpn_data>* level_tables::get_wpn_array(wpn_subclass sub) const
{
    return sub < mp_class_type_rec::subclass_count ? &m_weapons[sub] : nullptr;
}

bool level_tables::get_weapon_data(wpn_subclass sub, u32 id, storage_ptr* simple, storage_ptr* complex,
                                   u32* count) const
{
    const u_vector<wpn_data>* table = get_wpn_array(sub);
    if (!table)
        return false;
    // The outputs are written only on a match, so they keep the caller's values when false is
    // returned, as with the empty tables of modes 0 and 3.
    for (const wpn_data& record : *table) {
        if (record.id != id)
            continue;
        if (simple)
            *simple = record.preview.simple_spawn;
        if (complex)
            *complex = record.preview.complex_spawn;
        if (count)
            *count = record.spawn_cnt;
        return true;
    }
    return false;
}

u32 level_tables::get_weapon_code(u32 data_id, u8& group) const
{
    for (const weapon_diff_data& record : m_ui_weapons)
        if (record.data_id == data_id) {
            group = record.group;
            return record.id;
        }
    return not_found;
}

u32 level_tables::get_weapon_data_id(u32 id, u8 group) const
{
    // Both fields must match: id 7 in group 1 and id 7 in group 2 are different entries, so a
    // caller must keep the group that get_weapon_code gave with the id.
    for (const weapon_diff_data& record : m_ui_weapons)
        if (record.id == id && record.group == group)
            return record.data_id;
    return not_found;
}

bool level_tables::check_weapon_class(u32 data_id, u32 class_id) const
{
    // A match on data_id alone does not end the search: a later record with the same data_id may
    // list the class.
    for (const weapon_diff_data& record : m_ui_weapons)
        if (record.data_id == data_id)
            for (u32 i = 0; i < record.class_count; ++i)
                if (record.classes[i] == class_id)
                    return true;
    return false;
}

const u_vector<rank_wpn_data>* level_tables::rank_list(u32 class_index, wpn_subclass sub) const
{
    if (class_index < m_mp_class_types.size() && sub < mp_class_type_rec::subclass_count)
        return &m_mp_class_types[class_index].rank_weapons[sub];
    rlog("!P rank weapons: class %u of %u, subclass %u", class_index, m_mp_class_types.size(), u32(sub));
    return nullptr;
}

u32 level_tables::get_available_weapons(u32 class_index, wpn_subclass sub) const
{
    const u_vector<rank_wpn_data>* list = rank_list(class_index, sub);
    return list ? list->size() : 0;
}

u32 level_tables::get_rank_weapon_type(u32 class_index, wpn_subclass sub, u32 wpn_id) const
{
    // The result is a position, not an id: with weapon ids 4, 9 and 12 in the list, asking for 9
    // gives 1.
    if (const u_vector<rank_wpn_data>* list = rank_list(class_index, sub))
        for (u32 i = 0; i < list->size(); ++i)
            if ((*list)[i].wpn_id == wpn_id)
                return i;
    return not_found;
}

u32 level_tables::get_weapon_check_bits(u32 class_index, wpn_subclass sub, u32 wpn_id) const
{
    if (const u_vector<rank_wpn_data>* list = rank_list(class_index, sub))
        for (const rank_wpn_data& entry : *list)
            if (entry.wpn_id == wpn_id)
                return entry.bits_check;
    return 0;
}

u32 level_tables::get_rank_weapon(u32 class_index, wpn_subclass sub, u32 rank, u32& found) const
{
    const u_vector<rank_wpn_data>* list = rank_list(class_index, sub);
    if (!list)
        return not_found;
    // With three entries, rank 4 takes the last weapon and leaves `found` alone, while rank 3 is
    // still searched for by rank_id.
    if (rank > list->size())
        return list->empty() ? not_found : list->back().wpn_id;
    // Tells that the rank was within the list's length, not that an entry matched; the return
    // value tells that.
    found = 1;
    for (const rank_wpn_data& entry : *list)
        if (entry.rank_id == rank)
            return entry.wpn_id;
    return not_found;
}
