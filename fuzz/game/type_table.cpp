// Arbitrary bytes as a type table's archive. The first byte picks the
// record type (low five bits) and whether the tokens are sorted by name
// (bit 7); the rest is the archive of the table "table". Loading must stay
// inside the bytes; the table must come out sorted, every record must hold
// what its loader promises, and its token list must end with exactly one
// terminator. What the records' own saves write must load again whole.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/fs/storage.h"
#include "fuzz_check.h"
#include "game/records/achievement_type_rec.h"
#include "game/records/behaviour_type_rec.h"
#include "game/records/diary_level_rec.h"
#include "game/records/net_prop_rec.h"
#include "game/records/sound_type_rec.h"
#include "game/records/weapon_table_recs.h"
#include "vEdiroz/types/types_load.h"
#include "saved_again.h"
#include "vEdiroz/engine/cengine.h"
#include "fuzz_target.h"

namespace {

// What a loaded record of each type always holds.
template <class Record>
bool record_holds(const Record&)
{
    return true;
}
bool record_holds(const sound_type_rec& record)
{
    return record.range >= sound_type_rec::min_range && record.type <= 0xFF;
}
bool record_holds(const net_prop_rec& record)
{
    return record.bit_names.size() == (record.bitwise ? prop_bit_count : 0) &&
           record.allowed_values.size() == (record.tokenized ? net_prop_rec::allowed_value_count : 0) &&
           record.bit_tokens.empty();
}
bool record_holds(const player_prop_rec& record)
{
    return record.id == player_prop_rec::shared_id && record.bit_names.size() == prop_bit_count &&
           record.bit_tokens.empty();
}

// The two tables without a head in their files.
bool record_holds(const weapon_attach_rec& record)
{
    return record.id == 0 && record.name.size() == 0;
}
bool record_holds(const trade_preset_rec& record)
{
    return record.id == 0 && record.name.size() == 0;
}

template <class Record>
void load_table(const gtl::intrusive_ptr<vfs::ireader>& reader, int sort_by_name)
{
    u_vector<Record> table;
    u_tokens tokens;
    load_fuzz_table(table, reader);
    _shell_sort(table.data(), table.size(), [](const Record& a, const Record& b) { return Record::less(a, b); });
    create_tokens(table, tokens, sort_by_name);

    for (u32 i = 1; i < table.size(); ++i)
        check(!Record::less(table[i], table[i - 1]));
    for (const Record& record : table)
        check(record_holds(record));
    check(!tokens.empty() && tokens.back().name == nullptr && tokens.back().value == 0);
    check(tokens.size() == table.size() + 1 || tokens.size() == table.size());
    if (!sort_by_name)
        for (u32 i = 0; i + 1 < tokens.size(); ++i)
            check(tokens[i].value == table[i].id);
    check_saved_table(table);
}

} // namespace

FUZZ_TARGET(type_table)(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const u8 control = data[0];
    std::vector<uint8_t> bytes(data + 1, data + size);
    const gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(bytes.data(), s32(bytes.size())));
    const int sort_by_name = control & 0x80;
    switch (control & 0x1F) {
    case 0: load_table<user_data_rec>(reader, sort_by_name); break;
    case 1: load_table<language_type_rec>(reader, sort_by_name); break;
    case 2: load_table<sound_type_rec>(reader, sort_by_name); break;
    case 3: load_table<hit_type_rec>(reader, sort_by_name); break;
    case 4: load_table<inner_shape_type_rec>(reader, sort_by_name); break;
    case 5: load_table<shape_type_rec>(reader, sort_by_name); break;
    case 6: load_table<behaviour_type_rec>(reader, sort_by_name); break;
    case 7: load_table<damage_handle_rec>(reader, sort_by_name); break;
    case 8: load_table<achievement_type_rec>(reader, sort_by_name); break;
    case 9: load_table<hud_particles_type_rec>(reader, sort_by_name); break;
    case 10: load_table<net_prop_rec>(reader, sort_by_name); break;
    case 11: load_table<player_prop_rec>(reader, sort_by_name); break;
    case 12: load_table<achievement_icon_rec>(reader, sort_by_name); break;
    case 13: load_table<class_icon_rec>(reader, sort_by_name); break;
    case 14: load_table<weapon_info_rec>(reader, sort_by_name); break;
    case 15: load_table<weapon_attach_rec>(reader, sort_by_name); break;
    case 16: load_table<trade_preset_rec>(reader, sort_by_name); break;
    case 17: load_table<diary_level_rec>(reader, sort_by_name); break;
    }
    return 0;
}
