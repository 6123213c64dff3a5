// Cartridges and ammunition boxes without a level: the cartridge block's
// keys (both material keys, the flag byte, the blast range) and its save,
// the ammunition record's order and widths, and the boxes made by the
// class registry's manager: counts moved between boxes (merging, taking,
// recharging, paying and income) never below zero nor past box_size,
// loot scaling, level and saved-game data, the level's counters and gold
// notices to the player.

#include <gtest/gtest.h>

#include <climits>

#include "formats/content_writers.h"
#include "core/archive/u_archive.h"
#include "game/throwables/bullets/bullet_server.h"
#include "game/throwables/ccartridge.h"
#include "game/weapons/weapon_ammo.h"
#include "objects/base/cplayer.h"
#include "objects/base/parent_context.h"
#include "objects/spawning/clsid.h"
#include "objects/spawning/object_managers.h"
#include "support/level_doubles.h"
#include "vEdiroz/game/game_material.h"
#include "game_data/weapon_data_writer.h"

namespace ammo_test {

// Callers pass temporaries, as in `reader_of(vfx::ammo_static_record(fields, 1))`, and read from
// the result after that statement has ended, so the reader must own its bytes rather than point
// into `data`.
u_archive_ptr reader_of(const vfx::bytes& data)
{
    return create_u_archive_stream(support::owning_reader(data.data(), data.size()));
}

// "metal" is 0 and "concrete" 1; every other name is none.
class two_materials final : public game_material::library {
public:
    // A library passed to `install` is consulted both ways: `find` turns names into indices while
    // a cartridge loads, `name` turns the kept index back into text when it saves.
    u16 find(const str_shared& name) const override
    {
        return name == str_shared("metal") ? 0 : name == str_shared("concrete") ? 1 : no_material;
    }
    // An index outside 0 and 1, `no_material` included, gives the empty name; a cartridge without
    // a material is expected to save that way too.
    str_shared name(u16 index) const override
    {
        return index == 0 ? str_shared("metal") : index == 1 ? str_shared("concrete") : str_shared();
    }
};

// Writes the fields with the test writer, then reads them with the real loader. Material names are
// resolved during `load`, so a test that cares about them must install its library before calling
// this. `options` affects only the writing side; a read failure is reported but the cartridge is
// still returned.
ccartridge loaded_cartridge(const vfx::cartridge_fields& fields, u8 options = 0)
{
    const vfx::bytes data = vfx::archive_bytes(options, [&](u_archive& out) { vfx::write_cartridge(out, fields); });
    ccartridge cartridge;
    u_archive_ptr in = reader_of(data);
    cartridge.load(*in);
    EXPECT_FALSE(in->failed());
    return cartridge;
}

vfx::bytes saved_cartridge(const ccartridge& cartridge, u8 options = 0)
{
    return vfx::archive_bytes(options, [&](u_archive& out) { cartridge.save(out); });
}

// The cartridge keeps one material for two keys. In `both`, "concrete" (1) is read first and then
// replaced by "metal" (0). In `unknown`, the valid "metal" is replaced by the unresolved "glass",
// so an unknown later name wipes the earlier match instead of being skipped.
TEST(cartridge, the_later_material_key_is_kept_and_both_save_as_its_name)
{
    two_materials materials;
    game_material::install(&materials);
    const ccartridge both = loaded_cartridge({.k_material = "concrete", .ammo_material = "metal"});
    const ccartridge unknown = loaded_cartridge({.k_material = "metal", .ammo_material = "glass"});
    // Saved before the library is removed, because writing the kept index 0 as "metal" needs the
    // lookup.
    const vfx::bytes saved = saved_cartridge(both, 1);
    // The installed library is a global pointer to a local object, so it has to be cleared before
    // `materials` goes out of scope.
    game_material::install(nullptr);
    EXPECT_EQ(both.material, 0) << "\"ammo_material\" read last";
    EXPECT_EQ(unknown.material, 0xFFFF);
    const vfx::bytes expected =
        vfx::archive_bytes(1, [](u_archive& out) { vfx::write_cartridge(out, {.k_material = "metal", .ammo_material = "metal"}); });
    EXPECT_EQ(saved, expected) << "both keys carry the kept material's name";
    const vfx::bytes none = saved_cartridge(unknown);
    const vfx::bytes empty_names = vfx::archive_bytes(0, [](u_archive& out) { vfx::write_cartridge(out, {}); });
    EXPECT_EQ(none, empty_names) << "no material: the empty name under both keys";
}

// File bits are rearranged, not copied: 0x01 becomes 0x10, 0x02 becomes 0x04, 0x04 becomes 0x01,
// 0x08 stays 0x08 and 0x10 becomes 0x20, with 0x02 added each time. So 0x1F gives 0x3F, while 0xE0
// contributes nothing and leaves just 0x02.
TEST(cartridge, flag_byte_maps_bit_by_bit_with_bit_1_always_set)
{
    struct row {
        u8 file;
        u16 flags;
    } rows[] = {{0x00, 0x02}, {0x01, 0x12}, {0x02, 0x06}, {0x04, 0x03}, {0x08, 0x0A}, {0x10, 0x22}, {0xE0, 0x02},
                {0x1F, 0x3F}};
    for (const row& r : rows) {
        const ccartridge cartridge = loaded_cartridge({.flags0 = r.file});
        EXPECT_EQ(cartridge.flags, r.flags) << int(r.file);
        // The way back must undo the rearrangement and drop the constant 0x02, otherwise a loaded
        // cartridge would not save the byte it came from.
        EXPECT_EQ(ccartridge::file_bits_of(cartridge.flags), u8(r.file & 0x1F)) << "bits 5 to 7 are not kept";
    }
    // The second argument supplies the flags already held: 0xAB00 keeps its high byte, and the low
    // byte becomes 0x20 | 0x02.
    EXPECT_EQ(ccartridge::flags_of(0x10, 0xAB00), 0xAB22) << "the high byte stays";
    EXPECT_TRUE(loaded_cartridge({.flags0 = 0x10}).is_money());
}

TEST(cartridge, blast_hit_max_is_raised_to_min_and_every_field_saves_back)
{
    const ccartridge low = loaded_cartridge({.blast_hit_min = 5, .blast_hit_max = 2});
    EXPECT_EQ(low.blast.blast_hit_min, 5.0f);
    EXPECT_EQ(low.blast.blast_hit_max, 5.0f);
    for (u8 options : {u8(0), u8(1)}) {
        // These values survive a round trip unchanged: the maximum 4 is above the minimum 1, so it
        // is not raised, and 0x15 uses only bits 0, 2 and 4, all below the dropped bits 5 to 7.
        const vfx::cartridge_fields fields = {.k_power = 3, .blast_hit_min = 1, .blast_hit_max = 4,
                                              .bullet_particles = "fx\\tracer", .flags0 = 0x15, .buck_shot = 8,
                                              .type = 5};
        const ccartridge cartridge = loaded_cartridge(fields, options);
        EXPECT_EQ(cartridge.buck_shot, 8);
        EXPECT_EQ(cartridge.type, 5u);
        // Neither trail value is set in `fields`, so these two checks cover defaults.
        EXPECT_EQ(cartridge.trail_time, 200u);
        EXPECT_EQ(cartridge.trail_end_scale_xy.y, 4.0f);
        EXPECT_EQ(cartridge.ammo_class, 0u) << "not part of the block";
        const vfx::bytes written =
            vfx::archive_bytes(options, [&](u_archive& out) { vfx::write_cartridge(out, fields); });
        EXPECT_EQ(saved_cartridge(cartridge, options), written) << int(options);
    }
}

TEST(cartridge, shoot_through_and_explosive_cartridges_load_their_kind_and_save_back)
{
    two_materials materials;
    game_material::install(&materials);
    struct kind {
        const char* what;
        vfx::cartridge_fields fields;
        bool shoot_through, explosive;
        float pierce, blast_max;
    };
    // Each row differs from "plain" in one respect: the second turns on shoot-through and has
    // pierce 1 instead of 0.5, the third sets the explosive flag and has a blast maximum of 50.
    // All three must resolve to material 0.
    const kind kinds[] = {
        {"plain", {.k_material = "metal", .ammo_material = "metal"}, false, false, 0.5f, 0},
        {"shoot-through", vfx::shoot_through_cartridge(), true, false, 1, 0},
        {"explosive", vfx::explosive_cartridge(), false, true, 0.5f, 50},
    };
    for (const kind& k : kinds)
        for (u8 options : {u8(0), u8(1)}) {
            const ccartridge cartridge = loaded_cartridge(k.fields, options);
            EXPECT_EQ(cartridge.k_shoot_through, k.shoot_through) << k.what;
            EXPECT_EQ((cartridge.flags & cbullet::flag_explosive) != 0, k.explosive) << k.what;
            EXPECT_FLOAT_EQ(cartridge.k_pierce, k.pierce) << k.what;
            EXPECT_FLOAT_EQ(cartridge.blast.blast_hit_max, k.blast_max) << k.what;
            EXPECT_EQ(cartridge.material, 0) << k.what;
            const vfx::bytes written =
                vfx::archive_bytes(options, [&](u_archive& out) { vfx::write_cartridge(out, k.fields); });
            EXPECT_EQ(saved_cartridge(cartridge, options), written) << k.what;
        }
    // Removed only after the loop, since every pass both loads and saves material names.
    game_material::install(nullptr);
}

// ---- ammunition boxes ---------------------------------------------------------------------

using ammo_manager = object_manager<weapon_ammo, 1, 25>;
using box_ptr = gtl::intrusive_ptr<weapon_ammo>;

// Counts what boxes tell it; carries the boxes of `carried`.
class counting_inventory final : public inventory {
public:
    // Finds the first carried box of the same kind by its record's `static_id`; the second
    // argument is ignored. A null result is how a box learns that the player has none of its kind.
    inventory_item* get_item_sdata_key(int key, int) const override
    {
        for (weapon_ammo* box : carried)
            if (box->params->info.static_id == u32(key))
                return box;
        return nullptr;
    }
    // Plain pointers that own nothing: the test must hold the boxes in `box_ptr` for as long as
    // the inventory is used.
    std::vector<weapon_ammo*> carried;
};

// Records each notice in call order, so tests can check how many arrived and with which counts.
// Notices of gold and of taken ammunition are kept apart.
class counting_player final : public cplayer {
public:
    ::inventory* player_inventory() const override { return const_cast<counting_inventory*>(&items); }
    void notify_gold(u32 count) override { gold.push_back(count); }
    void hud_on_ammo_taken(const inventory_item*, u32 count) override { taken.push_back(count); }
    void on_ammo_check() override { ++checks; }
    void on_money_changed() override { ++money_changes; }

    // `player_inventory` is const yet must hand out a mutable inventory, hence its `const_cast` to
    // this member.
    counting_inventory items;
    std::vector<u32> gold, taken;
    int checks = 0, money_changes = 0;
};

// Gives each test a level with a player and a fresh record manager. `g_level` is global, so it is
// set before every test and cleared after it. Members are destroyed in reverse order: records
// first, then the player, then the level.
class boxes : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_level = &level;
        level.the_player = player.get();
    }
    void TearDown() override { g_level = nullptr; }

    // A box of kind `static_id` (a record made on first use) holding `count`.
    box_ptr box(s32 count, u32 static_id = 1, const vfx::ammo_record_fields& fields = {})
    {
        // The record is loaded once per `static_id`, and `fields` is ignored when that kind is
        // already cached. A test needing other fields must therefore use another id, as the money,
        // balanced and gold boxes do.
        if (!cached(static_id))
            records.load_static_data({CLSID_AMMO, static_id}, reader_of(vfx::ammo_static_record(fields)));
        box_ptr made(static_cast<weapon_ammo*>(records.object_instance(static_id)));
        // The count is set while the box has no parent, so making a box of gold sends no notice. A
        // count of -1 stands for unset.
        made->box_curr(count);
        return made;
    }
    bool cached(u32 static_id) const
    {
        for (u32 i = 0; i < records.cached(); ++i)
            if (records.cached_key(i).static_id == static_id)
                return true;
        return false;
    }

    support::player_level level;
    gtl::intrusive_ptr<counting_player> player{new counting_player};
    ammo_manager records{CLSID_AMMO};
};

// The record is loaded, compared field by field and saved again. 0x12345 does not fit in 16 bits,
// so 0x2345 is what remains after loading.
TEST_F(boxes, record_reads_its_screen_part_in_file_order_and_keeps_the_low_16_bits_of_the_box_size)
{
    const vfx::ammo_record_fields fields = {.ui = {.id = 44, .description = "box_desc"},
                                            .cartridge = {.type = 3},
                                            .box_size = 0x12345,
                                            .balanced = true,
                                            .cost = 70,
                                            .cost_sell = 35,
                                            .magazine = 12,
                                            .magazine_sell = 6,
                                            .weight = 9};
    weapon_ammo::static_params record;
    u_archive_ptr in = reader_of(vfx::ammo_static_record(fields, 1));
    // The version comes first in the data and is not read by `load` itself: it is consumed here
    // while the argument is evaluated, leaving the reader at the record's first field.
    record.load(*in, in->r_u16(0, "version"));
    EXPECT_FALSE(in->failed());
    EXPECT_EQ(record.box_size, 0x2345);
    EXPECT_TRUE(record.balanced);
    EXPECT_EQ(record.cost, 70u);
    EXPECT_EQ(record.cost_sell, 35u);
    EXPECT_EQ(record.magazine, 12);
    EXPECT_EQ(record.magazine_sell, 6);
    EXPECT_EQ(record.weight, 9);
    EXPECT_EQ(record.cartridge.type, 3u);
    EXPECT_EQ(record.ui.ui_type, 44u) << "the screen part before the cartridge";
    EXPECT_STREQ(record.ui.description.c_str(), "box_desc");
    const vfx::bytes saved = vfx::archive_bytes(1, [&](u_archive& out) {
        // `save` does not write the version either, so it is put in front by hand to match the
        // layout of `ammo_static_record`.
        out.w_u16(0, "version", "u16", 1);
        record.save(out);
    });
    // The high half of the size is lost on loading, so the expected bytes come from the same
    // fields with only the size cut.
    vfx::ammo_record_fields cut = fields;
    cut.box_size = 0x2345;
    EXPECT_EQ(saved, vfx::ammo_static_record(cut, 1)) << "\"box_size\" saved as four bytes";
}

// These boxes hold 100. With 90 and 30 there is room for 10, leaving 20 behind. With 65534 the
// room is negative, and using it unchecked would move cartridges out of the fuller box. Merging
// the same kind returns true even when nothing moves.
TEST_F(boxes, merging_fills_up_to_the_box_size_and_never_moves_cartridges_backwards)
{
    struct row {
        s32 own, other, own_after, other_after;
    } rows[] = {{90, 30, 100, 20}, {10, 30, 40, 0}, {100, 5, 100, 5}, {65534, 30, 65534, 30}, {0, 0, 0, 0}};
    for (const row& r : rows) {
        box_ptr own = box(r.own), other = box(r.other);
        EXPECT_TRUE(own->merge(other.get())) << r.own;
        EXPECT_EQ(own->box_curr(), r.own_after) << r.own;
        EXPECT_EQ(other->box_curr(), r.other_after) << r.own;
    }
    box_ptr a = box(10), b = box(10, 2);
    EXPECT_FALSE(a->merge(b.get())) << "another kind";
    EXPECT_EQ(a->sort(b.get()), 0);
    box_ptr fewer = box(5), more = box(50);
    // The sign follows the other box: -1 when it holds fewer, 1 when it holds more. Different
    // kinds compare as 0.
    EXPECT_EQ(a->sort(fewer.get()), -1);
    EXPECT_EQ(a->sort(more.get()), 1);
}

// `recharge_ammo` returns what it added and leaves the remainder in its by-reference argument: 90
// plus 30 adds 10 and leaves 20. A full or overfull box adds nothing and is not cut down to its
// size, and a negative amount is left untouched.
TEST_F(boxes, recharging_and_throwing_away_stay_within_the_box)
{
    struct row {
        s32 count, amount, added, left, after;
    } rows[] = {{90, 30, 10, 20, 100}, {0, 30, 30, 0, 30}, {100, 30, 0, 30, 100}, {200, 30, 0, 30, 200},
                {50, -4, 0, -4, 50}};
    for (const row& r : rows) {
        box_ptr b = box(r.count);
        s32 amount = r.amount;
        EXPECT_EQ(b->recharge_ammo(amount), r.added) << r.count;
        EXPECT_EQ(amount, r.left) << r.count;
        EXPECT_EQ(b->box_curr(), r.after) << r.count;
    }
    box_ptr b = box(10);
    b->throw_away(4);
    EXPECT_EQ(b->box_curr(), 6);
    b->throw_away(50);
    EXPECT_EQ(b->box_curr(), 0) << "beyond the count leaves none";
    EXPECT_TRUE(b->may_be_destroyed());
    EXPECT_FALSE(b->useful());
}

// A positive amount is a price and a negative one is income; what could not be settled stays in
// `amount`. Paying 50 from 30 leaves 20 owed, and an income of 40 into 90 stores 10 and leaves
// -30. `INT_MIN` cannot be negated in 32 bits, which is why the sum needs 64: 90 fits and
// `INT_MIN` + 90 remains.
TEST_F(boxes, money_pays_and_takes_income_in_64_bits)
{
    const vfx::ammo_record_fields money = {.cartridge = {.flags0 = 0x10}};
    struct row {
        s32 count, amount, after, left;
    } rows[] = {{30, 50, 0, 20}, {30, 10, 20, 0}, {90, -40, 100, -30}, {90, 0, 90, 0},
                {10, INT_MIN, 100, s32(s64(90) + INT_MIN)}, {200, -5, 200, -5}};
    for (const row& r : rows) {
        box_ptr b = box(r.count, 7, money);
        s32 amount = r.amount;
        b->money_spend(amount);
        EXPECT_EQ(b->box_curr(), r.after) << r.count << " " << r.amount;
        EXPECT_EQ(amount, r.left) << r.count << " " << r.amount;
        EXPECT_EQ(b->money_count(), u32(r.after));
    }
    box_ptr plain = box(30);
    s32 amount = 10;
    plain->money_spend(amount);
    EXPECT_EQ(amount, 10) << "not money: nothing paid";
    EXPECT_EQ(plain->money_count(), 0u);
}

// The scale is `loot_money` / 128, so 64 halves and 192 gives one and a half times. 3 x 64 / 128
// is 1.5 and yields 2, so the fraction is not simply dropped. Results below one become 1, even for
// a box that held 0.
TEST_F(boxes, loot_scaling_never_leaves_a_used_box_empty)
{
    struct row {
        s32 count;
        u8 loot_money;
        s32 scaled;
    } rows[] = {{1, 26, 1}, {0, 128, 1}, {30, 64, 15}, {30, 192, 45}, {3, 64, 2}};
    for (const row& r : rows) {
        player->loot_money = r.loot_money;
        box_ptr b = box(r.count);
        s32 count = -1;
        EXPECT_TRUE(b->calc_ammo(player.get(), count));
        EXPECT_EQ(count, r.scaled) << r.count << " x " << int(r.loot_money);
        // `use_begin` stores the scaled count. `calc_ammo` must only report it: had it changed the
        // box as well, 30 at 64 would be halved twice instead of giving 15.
        b->use_begin(gtl::weak_ptr<uobject>(player.get()));
        EXPECT_EQ(b->box_curr(), r.scaled);
    }
    // The two factors differ on purpose: "loot" gives 30 x 64 / 128 = 15, whereas `loot_money` at
    // 128 would leave 30.
    player->loot = 64;
    player->loot_money = 128;
    box_ptr balanced = box(30, 3, {.balanced = true});
    s32 count = 0;
    EXPECT_TRUE(balanced->calc_ammo(player.get(), count));
    EXPECT_EQ(count, 15) << "a balanced kind takes \"loot\"";
    box_ptr nobody = box(30);
    EXPECT_FALSE(nobody->calc_ammo(nullptr, count));
    nobody->use_begin(gtl::weak_ptr<uobject>());
    EXPECT_EQ(nobody->box_curr(), 30) << "without a player the count stays";
}

// The carried box has room for 10 of the 30. The call still returns true with 20 left, so
// `taken_mark`, not the result, tells whether the picked box was used up. The player is told the
// number moved.
TEST_F(boxes, taking_merges_what_fits_into_the_carried_box_and_keeps_the_rest)
{
    box_ptr carried = box(90), picked = box(30);
    player->items.carried = {carried.get()};
    EXPECT_TRUE(picked->before_item_take(player.get(), false, false, {}, false));
    EXPECT_EQ(carried->box_curr(), 100);
    EXPECT_EQ(picked->box_curr(), 20);
    EXPECT_FALSE(picked->taken_mark) << "cartridges are left in it";
    EXPECT_EQ(player->taken, std::vector<u32>{10});
    EXPECT_EQ(player->checks, 1);

    box_ptr small = box(8);
    carried->box_curr(50);
    // The last argument suppresses the notice only; the ammunition check still runs, taking
    // `checks` to 2.
    EXPECT_TRUE(small->before_item_take(player.get(), false, false, {}, true));
    EXPECT_TRUE(small->taken_mark) << "emptied";
    EXPECT_EQ(carried->box_curr(), 58);
    EXPECT_EQ(player->taken.size(), 1u) << "quiet: no notice";
    EXPECT_EQ(player->checks, 2);

    box_ptr other_kind = box(30, 2);
    // The inventory holds no box of kind 2, so there is nothing to merge into and the result is
    // false; `amount` then replaces the count of 30.
    EXPECT_FALSE(other_kind->before_item_take(player.get(), false, false, {.amount = 12}, false));
    EXPECT_EQ(other_kind->box_curr(), 12) << "taken whole, with the count asked for";
}

// 0xFFFF means unset: `box_value` wins when given, otherwise `box_min` is used, and with both
// unset the box gets 0. So 5 and 17 give 17, while 5 and 0xFFFF give 5.
TEST_F(boxes, level_data_counts_the_box_and_takes_it_back_when_something_else_takes_it)
{
    struct row {
        u16 box_min, box_value;
        s32 count;
    } rows[] = {{5, 17, 17}, {5, 0xFFFF, 5}, {0xFFFF, 0xFFFF, 0}, {0, 0, 0}};
    for (const row& r : rows) {
        box_ptr b = box(-1);
        const vfx::bytes data = vfx::archive_bytes(0x10, [&](u_archive& out) {
            vfx::write_item_level_part(out, {});
            // The qualified call writes just the entity part, so the box's own three values can
            // follow by hand in the order the loader reads them.
            b->centity::save_dynamic(out);
            out.w_u16(0, "box_min", "u16", r.box_min);
            out.w_u16(0, "box_max", "u16", 100);
            out.w_u16(0, "box_value", "u16", r.box_value);
        });
        // Loading adds the box's count to its type's level counter, so the counter is reset for
        // each row.
        level.ammo_counters[0] = 0;
        b->load_dynamic(*reader_of(data), 30);
        EXPECT_EQ(b->box_curr(), r.count) << r.box_min << " " << r.box_value;
        EXPECT_EQ(level.ammo_counters[0], r.count);
        EXPECT_EQ(b->box_max, 100);
    }
    box_ptr b = box(12);
    // Set by hand because this box was made directly, not loaded from level data, and so was not
    // counted.
    level.ammo_counters[0] = 12;
    gtl::intrusive_ptr<counting_player> holder(new counting_player);
    b->on_after_child(gtl::weak_ptr<uobject>(holder.get()), {});
    EXPECT_EQ(level.ammo_counters[0], 12) << "a player keeps it counted";
    b->on_after_child(gtl::weak_ptr<uobject>(box(0).get()), {});
    EXPECT_EQ(level.ammo_counters[0], 0);
    box_ptr untyped = box(4, 9, {.cartridge = {.type = 6}});
    EXPECT_EQ(untyped->level_counter(), nullptr) << "types above 5 are not counted";
}

// -1 must come back as unset rather than as zero or a large number, and 250 must come back whole
// although it exceeds the box size. The receiving box starts at 7 so that a load that did nothing
// would show.
TEST_F(boxes, saved_count_keeps_unset)
{
    for (s32 count : {-1, 0, 250}) {
        box_ptr b = box(count);
        const vfx::bytes data = vfx::archive_bytes(0x10, [&](u_archive& out) { b->save_active(out); });
        box_ptr again = box(7);
        again->load_active(*reader_of(data), 30);
        EXPECT_EQ(again->box_curr(), count);
    }
}

// Notices depend on both the cartridge type and the parent being the level's player. Setting 4
// reports 4; throwing one away leaves 3 without a report; merging 2 reports 5. The list is
// therefore 4, 5, with no 3 in it.
TEST_F(boxes, gold_carried_by_the_level_player_reports_every_count)
{
    const vfx::ammo_record_fields gold = {.cartridge = {.type = 5}};
    box_ptr b = box(3, 5, gold);
    EXPECT_TRUE(player->gold.empty()) << "lying in the level";
    b->parent = gtl::weak_ptr<uobject>(player.get());
    b->box_curr(4);
    b->throw_away(1);
    box_ptr other = box(2, 5, gold);
    b->merge(other.get());
    EXPECT_EQ(player->gold, (std::vector<u32>{4, 5})) << "every change through box_curr";
    b->parent = gtl::weak_ptr<uobject>();
    box_ptr plain = box(1);
    plain->parent = gtl::weak_ptr<uobject>(player.get());
    plain->box_curr(2);
    EXPECT_EQ(player->gold.size(), 2u) << "not gold";
    plain->parent = gtl::weak_ptr<uobject>();
}

} // namespace ammo_test
