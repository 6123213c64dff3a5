// The weapon's static records without a level: shot records (rate of fire,
// bullet material, attack camera tracks and their refused counts), the
// weapon's parameter record (attachment flags, sounds, the sight's section
// in every archive layout, save and load back), the view model's part and
// the attachment flag table.

#include <gtest/gtest.h>

#include <cstring>

#include "formats/content_writers.h"
#include "core/archive/u_archive.h"
#include "game/throwables/shooting_data.h"
#include "game/weapons/weapon.h"
#include "game/weapons/weapon_hud_item.h"
#include "game/weapons/weapon_params.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "vEdiroz/game/game_material.h"
#include "game_data/weapon_data_writer.h"

namespace weapon_records_test {

u_archive_ptr reader_of(const vfx::bytes& data)
{
    return create_u_archive_stream(support::owning_reader(data.data(), data.size()));
}

// The record read from `data` (after its version), as the registry reads it.
template <class Record>
void load(Record& record, const vfx::bytes& data)
{
    // A reader that could not be made ends the load here and leaves the record at its initial
    // values; the caller goes on.
    u_archive_ptr in = reader_of(data);
    ASSERT_TRUE(in);
    // The version stands before the record and has to be taken off the stream first, because
    // load() gets it as an argument and starts right after it.
    const u16 version = in->r_u16(0, "version");
    record.load(*in, version);
}

// Mirrors load(): the version goes first, then the record, and the options choose the layout. The
// version written is 1 whatever the record was loaded from.
template <class Record>
vfx::bytes saved(const Record& record, u8 options)
{
    return vfx::archive_bytes(options, [&](u_archive& out) {
        out.w_u16(0, "version", "u16", 1);
        record.save(out);
    });
}

// Empty when equal, else the text around the first differing byte.
std::string difference(const vfx::bytes& a, const vfx::bytes& b)
{
    // Walks the common prefix. Only reaching both ends at once means equal: "abc" against "abcd"
    // stops at 3 with one side left over and is reported as a difference at 3.
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    if (at == a.size() && at == b.size())
        return {};
    // Shows up to 40 bytes before the difference and at most 60 in all, taken from the first
    // argument. A difference at 100 shows bytes 60 to 119, one at 10 starts from byte 0. As from
    // never passes a.size(), the subtraction below cannot wrap.
    const size_t from = at > 40 ? at - 40 : 0;
    std::string around(reinterpret_cast<const char*>(a.data()) + from, std::min<size_t>(a.size() - from, 60));
    // Bytes outside printable ASCII become dots. Where char is signed, bytes from 128 up are
    // negative and fail the first comparison; where it is not, they fail the second.
    for (char& c : around)
        c = c >= 32 && c < 127 ? c : '.';
    return "at " + std::to_string(at) + ": " + around;
}

// A library of two materials, "metal" (0) and "wood" (1).
class two_materials final : public game_material::library {
public:
    // Loading turns a name into an index here, and saving turns the index back through name(). The
    // two have to mirror each other, or a saved record would come back with another material.
    u16 find(const str_shared& name) const override
    {
        return name == str_shared("metal") ? 0 : name == str_shared("wood") ? 1 : no_material;
    }
    str_shared name(u16 index) const override
    {
        return index == 0 ? str_shared("metal") : index == 1 ? str_shared("wood") : str_shared();
    }
};

vfx::bytes shot_record(const vfx::weapon_shot_fields& shot, u8 options = 0)
{
    vfx::weapon_record_fields fields;
    fields.shot = shot;
    return vfx::weapon_static_record(fields, options);
}

// Passes the fields through the test writer and the engine's load(), so an expectation on the
// result covers reading the layout as well as the values.
weapon_static_params loaded_record(const vfx::weapon_record_fields& fields, u8 options = 0)
{
    weapon_static_params record;
    load(record, vfx::weapon_static_record(fields, options));
    return record;
}

TEST(shot_records, rate_of_fire_is_seconds_per_shot_and_saved_back_per_minute)
{
    // A positive rate becomes 60 / rpm: 600 shots a minute give 0.1 s. Zero and negative rates
    // pass through unchanged, so nothing is divided by zero, and saving has to leave them alone in
    // the same way for the second load to agree.
    struct row {
        float rpm, seconds;
    } rows[] = {{600, 0.1f}, {60, 1}, {0, 0}, {-5, -5}};
    for (const row& r : rows) {
        vfx::weapon_shot_fields shot;
        shot.rpm = r.rpm;
        const weapon_static_params record = loaded_record({.shot = shot});
        EXPECT_FLOAT_EQ(record.weapon.rpm, r.seconds) << r.rpm;
        weapon_static_params again;
        load(again, saved(record, 0));
        EXPECT_FLOAT_EQ(again.weapon.rpm, r.seconds) << "saved as " << r.rpm;
    }
}

TEST(shot_records, bullet_material_is_an_index_of_the_library)
{
    const weapon_static_params unknown = loaded_record({.shot = {.blt_material = "stone"}});
    EXPECT_EQ(unknown.weapon.bullet.material, -1) << "the default library knows no name";
    EXPECT_EQ(unknown.weapon.bullet.hit_type, 5u);
    EXPECT_EQ(unknown.weapon.bullet.extra, 0u);

    // install() is given the address of a local object, so it has to be taken out again before the
    // test ends.
    two_materials materials;
    game_material::install(&materials);
    const weapon_static_params wood = loaded_record({.shot = {.blt_material = "wood"}});
    const weapon_static_params stone = loaded_record({.shot = {.blt_material = "stone"}});
    // Saving and loading back both happen while the library is installed. Without it "wood" would
    // find no index, and the round trip would end at -1.
    weapon_static_params wood_again, stone_again;
    load(wood_again, saved(wood, 0));
    load(stone_again, saved(stone, 0));
    game_material::install(nullptr);
    EXPECT_EQ(wood.weapon.bullet.material, 1);
    EXPECT_EQ(wood_again.weapon.bullet.material, 1) << "saved by name";
    EXPECT_EQ(stone.weapon.bullet.material, -1);
    EXPECT_EQ(stone_again.weapon.bullet.material, -1) << "saved as the empty name";
}

TEST(shot_records, attack_camera_tracks_and_refused_counts)
{
    const weapon_static_params none = loaded_record({});
    EXPECT_EQ(none.weapon.camera_tracks.size(), 0u);
    EXPECT_GE(none.weapon.camera_tracks.capacity(), 12u) << "room for 12 made by the load";

    vfx::weapon_shot_fields two;
    two.attack_tracks = {{.track = "kick", .count = 2, .body = 1, .weapon = 2, .shot = 3}, {.track = "", .count = 0}};
    // Runs the same two entries through two layouts, so the count and the order of fields must be
    // read alike in both.
    for (u8 options : {u8(0), u8(1)}) {
        const weapon_static_params record = loaded_record({.shot = two}, options);
        ASSERT_EQ(record.weapon.camera_tracks.size(), 2u) << int(options);
        const auto& first = record.weapon.camera_tracks[0];
        EXPECT_EQ(first.track, str_shared("kick"));
        EXPECT_EQ(first.count, 2u);
        EXPECT_EQ(first.body, 1u);
        EXPECT_EQ(first.weapon, 2u);
        EXPECT_EQ(first.shot, 3u);
        EXPECT_EQ(record.weapon.camera_tracks[1].body, 255u) << "a new record's value until read";
    }

    {
        // Each capture lives in its own block and is made before the load, so it holds the
        // messages of that load alone.
        support::log_capture log;
        vfx::weapon_shot_fields lying = two;
        // Two entries are written but the count claims 5000. The whole list is refused: the result
        // is 0 entries, not the 2 that could have been read.
        lying.claimed_tracks = 5000;
        const weapon_static_params record = loaded_record({.shot = lying});
        EXPECT_EQ(record.weapon.camera_tracks.size(), 0u);
        EXPECT_TRUE(log.has("! archive:")) << "a count beyond the data";
    }
    {
        support::log_capture log;
        vfx::weapon_shot_fields many;
        // Here the count is true and the entries are really there, so the refusal has another
        // cause than the lying count above, and the log line differs with it.
        many.attack_tracks.resize(70000);
        const weapon_static_params record = loaded_record({.shot = many, .cost = 7}, 0x10);
        EXPECT_EQ(record.weapon.camera_tracks.size(), 0u);
        EXPECT_TRUE(log.has("! shot record:")) << "more than a list holds";
    }
}

TEST(weapon_record, attachment_flags_sounds_and_points)
{
    vfx::weapon_record_fields all;
    for (bool& flag : all.attach)
        flag = true;
    all.attach_points = vfx::weapon_world_points();
    const weapon_static_params record = loaded_record(all);
    // Bits 0 to 13 make 0x3FFF, and without bit 5 (0x20) that is 0x3FDF. The flags after the first
    // five therefore sit one bit higher than their index.
    EXPECT_EQ(record.attach_flags, 0x3FDFu) << "bits 0 to 13 without bit 5";
    EXPECT_EQ(record.sounds.size(), 19u);
    EXPECT_EQ(record.attach_points[11], str_shared("pt_kalimator"));
    EXPECT_EQ(record.slot, 2u);
    EXPECT_FLOAT_EQ(record.scope.scope_zoom_factor, 2.0f);
    EXPECT_EQ(record.cost, 100u);
    EXPECT_EQ(record.prepare_hud, str_shared("prepare_hud_tag"));

    weapon_static_params reused;
    (void)reused.sounds.resize(25);
    load(reused, vfx::weapon_static_record(all));
    EXPECT_EQ(reused.sounds.size(), 19u) << "exactly 19 whatever it held";

    vfx::weapon_record_fields long_times;
    // A time above the limit is cut to 10000 on load and not refused.
    long_times.item.sprint2run_time = 60000;
    EXPECT_EQ(loaded_record(long_times).sprint2run_time, 10000u);
}

// The sight's parameters are a section both ways, so a saved record loads
// back in every layout, chunked sections included.
TEST(weapon_record, saved_record_loads_back_in_every_layout)
{
    vfx::weapon_record_fields fields = vfx::demo_weapon_record();
    fields.hud_model.clear();
    fields.scope_zoom = 3.5f;
    fields.scope_texture = "scopes\\round";
    fields.trade_camera_track = "trade_cam";
    for (u8 options : {u8(0), u8(1), u8(0x10)}) {
        const weapon_static_params record = loaded_record(fields, options);
        const vfx::bytes once = saved(record, options);
        // A fresh record, so a field that saving or loading dropped would show its initial value
        // and not the one from the first load.
        weapon_static_params again;
        load(again, once);
        EXPECT_FLOAT_EQ(again.scope.scope_zoom_factor, 3.5f) << int(options);
        EXPECT_EQ(again.scope.scope_texture, str_shared("scopes\\round")) << int(options);
        EXPECT_EQ(again.trade_camera_track, str_shared("trade_cam")) << int(options);
        EXPECT_EQ(again.anim_idle.name, str_shared("idle")) << int(options);
        // Compares the second save with the first, byte for byte. This catches fields that the
        // named checks above do not look at, as long as the first load and save kept them apart.
        EXPECT_EQ(difference(saved(again, options), once), "") << int(options);
    }
    // The writer and the engine agree field for field, the view model's
    // part (its locators unnamed without a view model) after the record.
    fields.hud_fire_bone = fields.hud_shell_bone = "";
    fields.hud_parts.clear();
    const vfx::bytes written = vfx::weapon_static_record(fields, 1);
    u_archive_ptr in = reader_of(written);
    weapon_static_params record;
    const u16 version = in->r_u16(0, "version");
    // The record and the view model's part share one reader. The second starts where the first
    // stopped, so a field misread by the record would shift everything after it.
    record.load(*in, version);
    weapon_hud_item::static_params hud;
    hud.load(*in, nullptr, version);
    // Writes in the order of the reads above: version, record, view model's part. Any other order
    // would differ from the writer's bytes at once.
    const vfx::bytes engine = vfx::archive_bytes(1, [&](u_archive& out) {
        out.w_u16(0, "version", "u16", 1);
        record.save(out);
        hud.save(out, nullptr);
    });
    EXPECT_EQ(difference(engine, written), "");
}

TEST(view_model_record, flag_bits_skip_bit_5)
{
    // Keys 0 to 4 keep their number as the bit, and from 5 on the bit is one higher, so key 5 sets
    // 0x40 and key 12 sets 0x2000.
    struct row {
        u32 key;
        u32 bit;
    } rows[] = {{0, 0}, {4, 4}, {5, 6}, {12, 13}};
    for (const row& r : rows) {
        vfx::weapon_record_fields fields;
        fields.hud_attach[r.key] = true;
        const vfx::bytes data = vfx::weapon_static_record(fields);
        weapon_static_params base;
        u_archive_ptr in = reader_of(data);
        const u16 version = in->r_u16(0, "version");
        // The base record is loaded only to move the reader to the view model's part, which has no
        // start mark of its own here.
        base.load(*in, version);
        weapon_hud_item::static_params hud;
        hud.load(*in, nullptr, version);
        // Compares the whole mask, so a stray second bit fails as well as a wrong one.
        EXPECT_EQ(hud.flags, 1u << r.bit) << r.key;
        EXPECT_EQ(hud.fire_bone, 0xFFFF) << "no skeleton, no locator";
    }
}

TEST(attach_flags, table_of_the_kinds)
{
    // The order of the bits does not follow the ids: kind 2 is bit 8 and kind 5 is bit 2. Kind 34
    // needs bit 36, so the mask must stay 64 bits wide. An id outside the table gives 0, which
    // matches no mask.
    struct row {
        u32 id;
        u64 flag;
    } rows[] = {{0, 0x1}, {2, 0x100}, {5, 0x4}, {8, 0x20}, {25, 0x4000}, {34, 0x1000000000}, {35, 0}, {1000, 0}};
    for (const row& r : rows)
        EXPECT_EQ(weapon::get_attach_flag(r.id), r.flag) << r.id;
    // Collects the bits of the kinds seen so far. If two kinds shared a bit, the later one would
    // find it already set, and a firearm could not accept one without the other.
    u64 all = 0;
    for (u32 id = 0; id < 35; ++id) {
        EXPECT_EQ(all & weapon::get_attach_flag(id), 0u) << "one bit per kind: " << id;
        all |= weapon::get_attach_flag(id);
    }
}

TEST(hud_renderstate, a_model_goes_in_only_with_its_transform)
{
    hud_renderstate state;
    matrix_43T t = m43f_identity;
    for (u32 i = 0; i < hud_renderstate::max_extra; ++i) {
        t.m[0][3] = float(i);
        // The addresses are made up, just distinct numbers (16, 32, 48 and so on), and serve only
        // as values to store; nothing may look behind them.
        EXPECT_TRUE(state.add_extra(reinterpret_cast<urender::model*>(uintptr_t(16 * (i + 1))), t));
    }
    // The same matrix object was reused for every entry. That entry 14 still reads 14 after this
    // write of 99 shows both that transforms are stored as copies and that the refused call wrote
    // nothing.
    t.m[0][3] = 99;
    EXPECT_FALSE(state.add_extra(reinterpret_cast<urender::model*>(uintptr_t(4096)), t));
    EXPECT_EQ(state.model_count, 15u);
    EXPECT_EQ(state.transform_count, 15u);
    EXPECT_FLOAT_EQ(state.transforms[14].m[0][3], 14.0f) << "the last entry keeps its own transform";

    // The model list is empty here and only the transforms are full. The model must not go in
    // alone, since a model and its transform are found at the same index.
    hud_renderstate transforms_full;
    transforms_full.transform_count = hud_renderstate::max_extra;
    EXPECT_FALSE(transforms_full.add_extra(nullptr, t));
    EXPECT_EQ(transforms_full.model_count, 0u);
}

} // namespace weapon_records_test
