/*
 * Assembles save files and player files in memory as good files first, then changes the finished
 * bytes when damage is asked for. Both file functions pass damage_file the offset of a raw size
 * field, so the packing itself knows nothing of damage. The record writers further down work
 * differently: they write named fields into a u_archive in a fixed order, and a version or a
 * claimed count decides what is written.
 */
#include "game_data/save_writer.h"

#include <cstring>
#include <utility>

#include "core/archive/serializable_callback.h"
#include "core/archive/u_archive.h"
#include "core/fs/compression.h"
#include "formats/package_writer.h"

namespace vfx {

namespace {

constexpr u32 save_later_block = 0x20000;
// The order must match the raw and packed arrays in save_file, because one loop index serves all
// three.
constexpr const char* part_names[] = {"header", "dynamic", "active"};

u32 text_crc(const std::string& text)
{
    return text.empty() ? 0 : compression::crc32(text.data(), text.size());
}

void overwrite_le32(bytes& out, size_t at, u32 value)
{
    // The copy keeps the machine's own byte order, so the result is little-endian on a
    // little-endian host. The four bytes from `at` on must already exist, as nothing grows the
    // buffer here.
    std::memcpy(out.data() + at, &value, sizeof value);
}

// Offset of the raw size of preamble entry `part`.
size_t raw_size_at(u32 part)
{
    // The magic takes 4 bytes and each entry 12 (raw size, name CRC, packed size), so the entries
    // start at 4, 16 and 28 and the packed data at 40.
    return 4 + part * 12;
}

// Where a file keeps the fields that damage changes.
struct damaged_field {
    size_t raw_size_at;  // the raw size that lies
    u32 raw_size;        // its true value
    size_t name_crc_at;  // a part name's CRC; 0: the file has none
};

void damage_file(bytes& file, save_damage damage, const damaged_field& field)
{
    switch (damage) {
    case save_damage::none:
        break;
    case save_damage::wrong_magic:
        // Flips one bit of the first letter, which changes its case: "DEZP" becomes "dEZP" and
        // "artm" becomes "Artm".
        file[0] ^= 0x20;
        break;
    case save_damage::wrong_part_crc:
        // Offset 0 is the magic in both kinds of file and never a name CRC, so it can stand for
        // "none".
        if (field.name_crc_at)
            file[field.name_crc_at] ^= 1;
        break;
    case save_damage::truncated_part:
        // The sizes are unsigned, so without the test a file shorter than 3 bytes would wrap round
        // to a huge size.
        file.resize(file.size() > 3 ? file.size() - 3 : 0);
        break;
    case save_damage::lying_raw_size:
        // A part of 100 raw bytes now claims 101, while its packed data stays as it was.
        overwrite_le32(file, field.raw_size_at, field.raw_size + 1);
        break;
    case save_damage::huge_raw_size:
        overwrite_le32(file, field.raw_size_at, 0xFFFFFF00u);
        break;
    }
}

} // namespace

bytes save_prefix(const std::string& level, const std::string& build, u16 version)
{
    bytes out;
    put_le32(out, text_crc(level));
    put_stringz(out, level);
    put_le32(out, text_crc(build));
    put_stringz(out, build);
    put_le16(out, version);
    return out;
}

bytes save_header(const std::string& level, const std::string& build, u16 version, const bytes& level_dynamic,
                  const bytes& level_active)
{
    bytes out = save_prefix(level, build, version);
    const std::pair<const char*, const bytes*> chunks[] = {{"chunk_level_dynamic", &level_dynamic},
                                                           {"chunk_level_active", &level_active}};
    // Both chunks are written even when their data is empty; such a chunk is its id and a size of
    // 0.
    for (const auto& [name, data] : chunks) {
        put_le32(out, compression::crc32(name, std::strlen(name)));
        put_le32(out, u32(data->size()));
        out.insert(out.end(), data->begin(), data->end());
    }
    return out;
}

bytes save_file(const save_parts& parts, save_damage damage)
{
    const bytes* raw[] = {&parts.header, &parts.dynamic, &parts.active};
    // All three parts are packed before anything is written, because the preamble holds the packed
    // sizes and comes before the data.
    const bytes packed[] = {lz4_packet(parts.header.data(), parts.header.size()),
                            pack_lz4(parts.dynamic.data(), parts.dynamic.size(), save_later_block),
                            pack_lz4(parts.active.data(), parts.active.size(), save_later_block)};
    bytes file;
    put_le32(file, save_magic);
    u32 last_filled = 0;
    for (u32 i = 0; i < 3; ++i) {
        put_le32(file, u32(raw[i]->size()));
        put_le32(file, compression::crc32(part_names[i], std::strlen(part_names[i])));
        put_le32(file, u32(packed[i].size()));
        // Ends as the index of the last part with data: 1 when only the active part is empty, and
        // 0 when all three are.
        if (!raw[i]->empty())
            last_filled = i;
    }
    for (const bytes& part : packed)
        file.insert(file.end(), part.begin(), part.end());

    // A huge raw size goes to the header, a lying one to the last part with data.
    const damaged_field field{raw_size_at(damage == save_damage::huge_raw_size ? 0 : last_filled),
                              u32(raw[last_filled]->size()), raw_size_at(1) + 4};
    // The CRC offset in the field is 16 + 4 = 20, the name CRC of "dynamic". The true raw size is
    // used only by the lying size, so it need not belong to the header when the huge size is
    // chosen.
    damage_file(file, damage, field);
    return file;
}

bytes player_file(const bytes& data, const std::string& build, save_damage damage)
{
    bytes file;
    put_le32(file, player_magic);
    if (!build.empty())
        put_stringz(file, build);
    // The offset depends on the build text: 4 without one, 7 with "b1" and its NUL. It has to be
    // taken before the size is appended.
    const size_t raw_at = file.size();
    put_le32(file, u32(data.size()));
    const bytes packet = lz4_packet(data.data(), data.size());
    file.insert(file.end(), packet.begin(), packet.end());

    // The last 0 says that there is no name CRC, so wrong_part_crc leaves the file unchanged.
    damage_file(file, damage, {raw_at, u32(data.size()), 0});
    return file;
}

void write_shell_record(u_archive& out, const shell_record& record, u16 version)
{
    auto section = out.do_w_section(0, "physics_shell", "section");
    section->w_bool(0, "breaking_blocked", "bool", record.breaking_blocked);
    // A negative count means the real one. With two elements, a claim of 5 declares five records
    // and writes two, while a claim of 1 writes only the first.
    const u32 count = record.element_count >= 0 ? u32(record.element_count) : u32(record.elements.size());
    auto items = section->w_array(0, "elements", "rec_%04d", count);
    for (u32 e = 0; e < record.elements.size() && e < count; ++e) {
        const shell_record_element& element = record.elements[e];
        u_archive& item = **items->next();
        item.w_u16(0, "root_bid", "u16", element.root_bid);
        item.w_fp32(0, "accumulated_impulse", "fp32", element.accumulated_impulse);
        // matrix_43T keeps one row for each coordinate, so an axis is a column of it and has to be
        // gathered from all three rows. For a position of (5, 6, 7) the last column becomes rows.c
        // = {5, 6, 7, 1}; the fourth number is 0 for the axes and 1 for the position.
        if (version < 28) {
            const matrix_43T& t = element.xform;
            _matrix rows;
            rows.i = {t.m[0][0], t.m[1][0], t.m[2][0], 0};
            rows.j = {t.m[0][1], t.m[1][1], t.m[2][1], 0};
            rows.k = {t.m[0][2], t.m[1][2], t.m[2][2], 0};
            rows.c = {t.m[0][3], t.m[1][3], t.m[2][3], 1};
            item.w_pose(0, "xform", "pose, matrix", rows);
        } else {
            item.w_pose_43T(0, "xform", "pose, matrix_43T", element.xform);
        }
        item.w_vec3f(0, "velocity", "vec3f", element.velocity);
        if (version >= 10)
            item.w_bool(0, "nx_awake", "bool", element.nx_awake);
        // The same rule as for the elements: the array states the claimed count, and the loop
        // stops at the smaller of the claim and the real bones.
        const u32 shapes = element.shape_count >= 0 ? u32(element.shape_count) : u32(element.bones.size());
        auto records = item.w_array(0, "shapes", "rec_%04d", shapes);
        for (u32 b = 0; b < element.bones.size() && b < shapes; ++b)
            (*records->next())->w_u16(0, "bid", "u16", element.bones[b]);
    }
}

void write_inventory_active(u_archive& out, const inventory_active_fields& fields)
{
    out.w_u16(0, "item", "u16", fields.item);
    out.w_u8(0, "action", "u8", fields.action);
    // Paired with fields.phases by index, so phases[0] is "gasmask" and phases[9] is "charger";
    // reordering one without the other would store phases under the wrong keys.
    const char* keys[10] = {"gasmask", "nightvision", "dynamite", "fast_knife", "drop_knife",
                            "filter",  "medkit",      "claymore", "heap",       "charger"};
    for (u32 i = 0; i < 10; ++i)
        out.w_u8(0, keys[i], "u8", fields.phases[i]);
    {
        // The array closes before the parent's next field.
        const u32 count = fields.civil_count ? fields.civil_count : u32(fields.civil.size());
        auto records = out.w_array(0, "civil", "rec_%04d", count);
        // The loop follows the masks and not the stated count: a count of 5 with two masks still
        // writes two records.
        for (u32 mask : fields.civil) {
            u_archive& record = **records->next();
            const serializable_callback plain;
            serializable_callback::serialize(record, "callback", &plain);
            save_block_ref(record, nullptr);
            record.w_u32(0, "civil", "u32", mask);
        }
    }
    out.w_u8(0, "_fast_slot", "u8", fields.fast_slot);
    out.w_u8(0, "_fsm_update_mode", "u8", fields.fsm_update_mode);
}

void write_inventory_owner_active(u_archive& out, const inventory_owner_active_fields& fields)
{
    // The inventory's fields go straight into the owner's archive, with no section around them, so
    // they must come before the owner's own two.
    write_inventory_active(out, fields.inventory);
    out.w_str(0, "_item_to_spawn", "stringz", str_shared(fields.item_to_spawn.c_str()));
    out.w_u32(0, "_ammo_in_box_to_spawn", "u32", fields.ammo_in_box_to_spawn);
}

} // namespace vfx
