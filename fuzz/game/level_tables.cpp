// The tables a level reads with every load. The first byte picks the record
// type (low two bits: suit types, multiplayer classes, level weapons,
// interface weapons) and the multiplayer mode (bits 2-3: 0, 1, 2 or 3);
// the rest is the archive of the table "table". Level weapon records spawn
// their stored objects into a fresh registry with the engine's classes.
// Loading must stay inside the bytes; every record must hold what its
// loader promises, and what the records' own saves write must load again
// whole.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/fs/storage.h"
#include "entity_fuzz.h"
#include "fuzz_check.h"
#include "game/records/level_table_recs.h"
#include "network/net_core.h"
#include "vEdiroz/types/types_load.h"
#include "saved_again.h"
#include "fuzz_target.h"

namespace {

const u_token ammo_types[] = {{"pistol", 0}, {"rifle", 1}, {nullptr, 0}};

bool level_record_holds(const suit_type_rec& r)
{
    for (const suit_type_rec::sound_pair& pair : r.sound_types)
        if (pair.survival == 0 && pair.normal != 0)
            return false;
    return r.survival_third_model.size() != 0 || r.third_model.size() == 0;
}
bool level_record_holds(const mp_class_type_rec& r)
{
    for (const u_vector<rank_wpn_data>& list : r.rank_weapons)
        for (u32 i = 1; i < list.size(); ++i)
            if (list[i].rank_id < list[i - 1].rank_id)
                return false;
    return level_record_holds(static_cast<const suit_type_rec&>(r)) && r.ammo.size() == 2;
}
bool level_record_holds(const wpn_data& r)
{
    const s32 mode = net_core::mp();
    return (mode != 0 && mode != 3) || (!r.preview.simple_spawn && !r.preview.complex_spawn);
}
bool level_record_holds(const weapon_diff_data& r)
{
    return r.class_count <= weapon_diff_data::max_classes;
}

template <class Record>
void load_level_table(const gtl::intrusive_ptr<vfs::ireader>& reader)
{
    u_vector<Record> table;
    load_fuzz_table(table, reader);
    for (const Record& record : table)
        check(level_record_holds(record));
    check_saved_table(table);
}

} // namespace

FUZZ_TARGET(level_tables)(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const u8 control = data[0];
    std::vector<uint8_t> bytes(data + 1, data + size);
    const gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(bytes.data(), s32(bytes.size())));
    entity_fuzz::session session;
    net_core::mp((control >> 2) & 3);
    mp_class_type_rec::ammo_types = ammo_types;
    switch (control & 3) {
    case 0: load_level_table<suit_type_rec>(reader); break;
    case 1: load_level_table<mp_class_type_rec>(reader); break;
    case 2: load_level_table<wpn_data>(reader); break;
    case 3: load_level_table<weapon_diff_data>(reader); break;
    }
    return 0;
}
