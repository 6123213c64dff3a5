// The records of the level's tables: what the level table writers write
// reads with each record's replacements, in the plain and the tagged form;
// what a record's own save writes reads back equal; level weapon records
// read their stored spawns only in the modes that have them and keep the
// models of the object those make.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "animation/skeleton/skeleton.h"
#include "core/archive/u_archive.h"
#include "level/entity_list_writer.h"
#include "game/records/level_table_recs.h"
#include "game/records/level_tables.h"
#include "vEdiroz/types/types_load.h"
#include "level/level_table_writers.h"
#include "network/net_core.h"
#include "objects/base/animation_doubles.h"
#include "objects/base/object_doubles.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "uRender/front/server.h"

namespace level_records_test {

// Tables are written in memory with the vfx writers, loaded through types_loader_saver and
// compared as text or field by field, several of them once for each form in both_forms. The
// level_records fixture puts a model server double behind g_render and keeps the written bytes;
// mp_class_records adds an ammunition list to it and weapon_records a level session. Records that
// were read are saved and read again to show that the result is stable. The last test stands
// apart: it calls level_tables::update_suit_hud_model on skeleton doubles and loads no table.
constexpr u8 both_forms[] = {0, archive_def::debug_info};

// Derived fixtures run this SetUp before their own steps and this TearDown after them, so that
// whatever they build or drop finds the model server in place.
class level_records : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The models object is a member of the fixture, so g_render must be put back before the
        // fixture dies or it would point at a destroyed server.
        previous = g_render;
        g_render = &models;
    }
    void TearDown() override
    {
        g_render = previous;
        // The multiplayer mode outlives a test; setting it back to 0 keeps a mode chosen here from
        // changing how the next test's tables are read.
        net_core::mp(0);
    }

    // Reads from the fixture's copy of the bytes, not from the argument: written and
    // saved_and_read both pass a temporary that is gone when the call returns.
    template <class Record>
    u_vector<Record> read(const char* table, const vfx::bytes& data)
    {
        u_vector<Record> records;
        types_loader_saver<Record>{table}.load(
            records, create_u_archive_stream(gtl::intrusive_ptr<vfs::ireader>(
                         new vfs::ireader(keep(data).data(), s32(data.size())))));
        return records;
    }
    // Written is deduced from the write function alone, because a braced list given for the
    // records takes no part in deduction; callers therefore name only Record.
    template <class Record, class Written>
    u_vector<Record> written(const char* table, const std::vector<Written>& records,
                             void (*write)(u_archive&, const Written&), u8 options)
    {
        return read<Record>(table, vfx::records_table(table, records, write, options));
    }
    // Runs each record's own save by index and loads the result under the same table name, so the
    // array written is the one the loader looks for.
    template <class Record>
    u_vector<Record> saved_and_read(const char* table, const u_vector<Record>& records, u8 options)
    {
        return read<Record>(table, vfx::type_table(
                                       table, records.size(), [&](u_archive& out, u32 i) { records[i].save(out); },
                                       options));
    }
    // The bytes stay alive for the records' storages and models.
    const vfx::bytes& keep(const vfx::bytes& data) { return kept.emplace_back(data); }

    object_test::model_server models;
    urender::server* previous = nullptr;
    // Grows with each read and is emptied only with the fixture. The reference that keep returns
    // is good only until the next keep, as growth may move the elements.
    std::vector<vfx::bytes> kept;
    support::log_capture log;
};

// Gives each pair as "normal/survival " in stored order, so a sound that lands in the wrong slot
// changes the text.
std::string sounds_of(const suit_type_rec& suit)
{
    std::string text;
    for (const auto& pair : suit.sound_types)
        text += std::to_string(pair.normal) + "/" + std::to_string(pair.survival) + " ";
    return text;
}

// Joins the model names and the models made from them, so one comparison covers both. A null model
// shows as "-", and std::to_string prints six decimals, which is why 0.5 is expected as 0.500000.
std::string suit_text(const suit_type_rec& suit)
{
    const auto model = [](const model_ptr& m) { return m ? std::string(m->name().c_str()) : std::string("-"); };
    return std::string(suit.name.c_str()) + "#" + std::to_string(suit.id) + " " + suit.third_model.c_str() + "," +
           suit.survival_third_model.c_str() + "," + suit.hud_model.c_str() + "," + suit.hands_model.c_str() + " [" +
           model(suit.third) + "," + model(suit.survival_third) + "," + model(suit.hud) + "," + model(suit.hands) +
           "] " + suit.timer_locator.c_str() + " " + std::to_string(suit.luminocity) + " " + sounds_of(suit);
}

// The replacements build on each other. In "b" the seventh sound, 0, first takes the sixth, 6;
// then every survival value of 0 takes its normal one, which gives 6/6 at the end. In "c" the
// first survival sound is set while the normal one is 0, and that stays 0/1: nothing flows from
// survival back to normal.
TEST_F(level_records, suit_types_fill_in_survival_values_and_make_their_models)
{
    const struct {
        vfx::suit_type_record written;
        const char* expected;
    } cases[] = {
        // Every value its own.
        {{"a", 1, "body", "body_s", "arms", "hands", "loc", 0.5f, {1, 2, 3, 4, 5, 6, 7}, {8, 9, 10, 11, 12, 13, 14}},
         "a#1 body,body_s,arms,hands [body,body_s,arms,hands] loc 0.500000 1/8 2/9 3/10 4/11 5/12 6/13 7/14 "},
        // No survival model, no loud landings, no survival sounds; no hands.
        {{"b", 2, "body", "", "arms", "", "", 0, {1, 2, 3, 4, 5, 6, 0}, {}},
         "b#2 body,body,arms, [body,body,arms,-]  0.000000 1/1 2/2 3/3 4/4 5/5 6/6 6/6 "},
        // A survival loud landing of 0 takes the resolved loud landing.
        {{"c", 3, "", "", "", "", "", 0, {0, 0, 0, 0, 0, 6, 0}, {1, 0, 0, 0, 0, 0, 0}},
         "c#3 ,,, [-,-,-,-]  0.000000 0/1 0/0 0/0 0/0 0/0 6/6 6/6 "},
    };
    for (u8 options : both_forms) {
        for (const auto& c : cases) {
            const u_vector<suit_type_rec> suits =
                written<suit_type_rec>("suit_type", {c.written}, vfx::write_suit_type, options);
            // Being fatal, this check stops the test before suits[0] is read from an empty vector.
            ASSERT_EQ(suits.size(), 1u);
            EXPECT_EQ(suit_text(suits[0]), c.expected) << int(options);
            // The save writes the resolved values, which read back the same.
            const u_vector<suit_type_rec> again = saved_and_read("suit_type", suits, options);
            ASSERT_EQ(again.size(), 1u);
            EXPECT_EQ(suit_text(again[0]), c.expected) << int(options);
        }
    }
    // The shared survival model is the third-person model's handle.
    const u_vector<suit_type_rec> shared = written<suit_type_rec>(
        "suit_type", {{"s", 1, "body", "", "", "", "", 0, {}, {}}}, vfx::write_suit_type, 0);
    // Compares addresses, since two models of the same name would also pass a comparison by name.
    EXPECT_EQ(shared[0].third.get(), shared[0].survival_third.get());
    EXPECT_EQ(models.last_flags, 1u);
}

// The ammunition list is a static pointer of mp_class_type_rec, so it is shared by all loads. It
// has to be set before a class is read and cleared afterwards, because it points into this
// fixture.
class mp_class_records : public level_records {
protected:
    void SetUp() override
    {
        level_records::SetUp();
        mp_class_type_rec::ammo_types = ammo;
    }
    void TearDown() override
    {
        mp_class_type_rec::ammo_types = nullptr;
        level_records::TearDown();
    }
    // The values are chosen so that a mix-up shows: items and properties count upwards without
    // repeats, the suit leaves its survival fields empty, and one immunity names hit type 20,
    // which must leave no trace in the factors.
    static vfx::mp_class_record sample()
    {
        vfx::mp_class_record r;
        r.suit = {"assault", 4, "body", "", "arms", "hands", "timer", 1, {1, 2, 3, 4, 5, 6, 7}, {}};
        r.ammo = {{"pistol", 100}, {"rifle", 200}};
        r.base_speed = 1.5f;
        r.base_jump = 0.75f;
        r.items = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
        r.ranger_mode = true;
        r.immunities = {{3, 0.5f}, {20, 0.1f}, {13, 2.0f}};
        r.net_props = {11, 12, 13, 14, 15, 16, 17, 18};
        // Ranks are given as 5, 1, 3 to make the sort visible: they must read back as 1, 3, 5,
        // each still with its own weapon and bits.
        r.rank_weapons[0] = {{5, 50, 0x5}, {1, 10, 0x1}, {3, 30, 0x3}};
        r.rank_weapons[3] = {{2, 7, 0}};
        return r;
    }

    // The entry with a null name ends the list. Its two names match the two limits in sample,
    // which read back as 100 and 200.
    const u_token ammo[3] = {{"pistol", 0}, {"rifle", 1}, {nullptr, 0}};
};

// Writes each entry as "rank:weapon:bits ", so the order of entries is compared along with their
// values.
std::string ranks_of(const u_vector<rank_wpn_data>& list)
{
    std::string text;
    for (const rank_wpn_data& e : list)
        text += std::to_string(e.rank_id) + ":" + std::to_string(e.wpn_id) + ":" + std::to_string(e.bits_check) + " ";
    return text;
}

// Puts the suit part and the class rules into one string for comparing a class with its saved
// copy. Ammunition adds only its amounts, so two classes that differ only in the kind of a limit
// give the same text.
std::string class_text(const mp_class_type_rec& r)
{
    std::string text = suit_text(r) + "| ammo";
    for (const mp_ammo_restriction& a : r.ammo)
        text += " " + std::to_string(a.max_amount);
    text += " | move " + std::to_string(r.movement.base_speed) + " " + std::to_string(r.movement.base_jump) + " | items";
    for (s32 item : r.items)
        text += " " + std::to_string(item);
    text += std::string(" | ranger ") + (r.ranger_mode ? "1" : "0") + " | immunities";
    for (float f : r.immunities)
        text += " " + std::to_string(f);
    text += " | props";
    for (u32 p : r.net_props)
        text += " " + std::to_string(p);
    for (const auto& list : r.rank_weapons)
        text += " | " + ranks_of(list);
    return text;
}

// The first load is checked value by value; the saved copy then only has to give the same text.
// The saved records hold the sorted ranks and the filled-in factors, so this also shows that
// reading such values again does not alter them.
TEST_F(mp_class_records, classes_read_their_rules_and_save_them_whole)
{
    for (u8 options : both_forms) {
        const u_vector<mp_class_type_rec> classes =
            written<mp_class_type_rec>("mp_class_type", {sample()}, vfx::write_mp_class, options);
        ASSERT_EQ(classes.size(), 1u);
        const mp_class_type_rec& r = classes[0];
        ASSERT_EQ(r.ammo.size(), 2u);
        EXPECT_EQ(r.ammo[0].max_amount, 100);
        EXPECT_EQ(r.ammo[1].max_amount, 200);
        EXPECT_EQ(r.movement.base_speed, 1.5f);
        EXPECT_EQ(r.items[9], 10);
        EXPECT_TRUE(r.ranger_mode);
        // Hit type 3 halved, 13 doubled, 20 ignored, the rest 1.0.
        for (u32 i = 0; i < mp_class_type_rec::hit_type_count; ++i)
            EXPECT_EQ(r.immunities[i], i == 3 ? 0.5f : i == 13 ? 2.0f : 1.0f) << i;
        EXPECT_EQ(r.net_props[7], 18u);
        EXPECT_EQ(ranks_of(r.rank_weapons[0]), "1:10:1 3:30:3 5:50:5 ");
        EXPECT_EQ(ranks_of(r.rank_weapons[3]), "2:7:0 ");
        // Rank 0 and 3 lists were the only ones filled in sample; a list that was not written must
        // come out empty and not repeat its neighbour.
        EXPECT_TRUE(r.rank_weapons[1].empty());

        const u_vector<mp_class_type_rec> again = saved_and_read("mp_class_type", classes, options);
        ASSERT_EQ(again.size(), 1u);
        EXPECT_EQ(class_text(again[0]), class_text(r)) << int(options);
    }
}

TEST_F(mp_class_records, without_immunities_every_factor_is_one)
{
    vfx::mp_class_record bare = sample();
    // Everything else in the sample stays, so the factors of 1.0 can only come from the absent
    // list. A factor left at 0 would be a different result from "no change".
    bare.immunities.clear();
    const u_vector<mp_class_type_rec> classes =
        written<mp_class_type_rec>("mp_class_type", {bare}, vfx::write_mp_class, 0);
    ASSERT_EQ(classes.size(), 1u);
    for (float f : classes[0].immunities)
        EXPECT_EQ(f, 1.0f);
}

TEST_F(level_records, ui_weapons_keep_eight_classes)
{
    for (u8 options : both_forms) {
        const u_vector<weapon_diff_data> weapons = written<weapon_diff_data>(
            "ui", {{7, 70, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}, {8, 80, 1, {}}}, vfx::write_weapon_diff, options);
        ASSERT_EQ(weapons.size(), 2u);
        // Ten classes were written. The count is cut to 8 together with the array, so classes[7]
        // holds 8, and 9 and 10 are dropped; a count of 10 would send readers past the stored
        // classes.
        EXPECT_EQ(weapons[0].class_count, 8u);
        EXPECT_EQ(weapons[0].classes[7], 8u);
        EXPECT_EQ(weapons[0].group, 2);
        EXPECT_EQ(weapons[1].class_count, 0u);
        const u_vector<weapon_diff_data> again = saved_and_read("ui", weapons, options);
        ASSERT_EQ(again.size(), 2u);
        EXPECT_EQ(again[0].data_id, 70u);
        // The save starts from the cut record, so 8 classes are written and the same 8 come back.
        EXPECT_EQ(again[0].class_count, 8u);
        EXPECT_EQ(again[0].classes[0], 1u);
    }
}

// The session is built after the model server is in place and destroyed before it is taken away,
// so objects made from spawns can reach g_render for as long as they live.
class weapon_records : public level_records {
protected:
    void SetUp() override
    {
        level_records::SetUp();
        session.emplace();
    }
    void TearDown() override
    {
        session.reset();
        level_records::TearDown();
    }
    // The parent keeps its default of 0xFFFF unless a test hangs the crate on another one, as
    // "second" does on id 400.
    static vfx::entity_fields crate(u16 id, const char* visual, u16 parent = 0xFFFF)
    {
        vfx::entity_fields fields;
        fields.spawn = {.class_id = support::crate_class, .id = id, .parent_id = parent};
        fields.object.name = "crate";
        fields.object.visual = visual;
        return fields;
    }
    // Asks the registry for each 16-bit id. The counter is u32 because a u16 could never reach
    // 0x10000: it would wrap to 0 and the loop would not end.
    u32 objects() const
    {
        u32 count = 0;
        for (u32 id = 0; id < 0x10000; ++id)
            count += session->registry->e_find_simple(u16(id)).get() ? 1 : 0;
        return count;
    }

    // Optional, so that it can be built in SetUp; a plain member would be constructed before SetUp
    // has replaced g_render.
    std::optional<support::level_session> session;
};

// Modes 0 and 3 must give the id and the count but no spawn storage. Mode 1 keeps the spawn bytes
// and also makes an object from them for as long as it takes to get its model.
TEST_F(weapon_records, spawns_are_read_only_in_modes_with_level_weapons)
{
    const vfx::wpn_data_record with_spawn{5, 2, true, vfx::entity_records({crate(402, "gun")}), {}, true, true};
    for (s32 mode : {0, 3}) {
        net_core::mp(mode);
        const u_vector<wpn_data> weapons =
            written<wpn_data>("w", {{5, 2, false, {}, {}, false, false}}, vfx::write_wpn_data, 0);
        ASSERT_EQ(weapons.size(), 1u);
        EXPECT_EQ(weapons[0].id, 5u);
        EXPECT_EQ(weapons[0].spawn_cnt, 2u);
        EXPECT_FALSE(weapons[0].preview.simple_spawn);
    }
    // The mode is looked at while the table loads, so it has to be set before written is called.
    net_core::mp(1);
    const u_vector<wpn_data> weapons = written<wpn_data>("w", {with_spawn}, vfx::write_wpn_data, 0);
    ASSERT_EQ(weapons.size(), 1u);
    const wpn_data& gun = weapons[0];
    ASSERT_TRUE(gun.preview.simple_spawn);
    EXPECT_EQ(u32(gun.preview.simple_spawn->size()), u32(with_spawn.spawn_smpl.size()));
    ASSERT_TRUE(gun.preview.model);
    // "gun" is the visual given to the crate, not its name. The model outlives the object it came
    // from because the preview holds its own reference.
    EXPECT_EQ(gun.preview.model->name(), str_shared("gun"));
    EXPECT_FALSE(gun.preview.complex_spawn);
    EXPECT_EQ(objects(), 0u) << "the temporary object is gone";
    // Making an object from the bytes must leave engine.serialization at 0 when the load is over.
    EXPECT_EQ(engine.serialization, 0);

    // Saved, the spawn bytes come back as they were; the sections are not
    // written, so what is read again makes no object.
    const u_vector<wpn_data> again = saved_and_read("w", weapons, 0);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_FALSE(again[0].preview.simple_spawn);
    EXPECT_FALSE(again[0].preview.model);
}

// The three rows separate the outcomes: no bytes keep nothing and log nothing, a list with objects
// gives the model of its first, and a list without objects is still kept as bytes but logs a line.
TEST_F(weapon_records, complex_spawns_take_the_first_object_or_keep_only_their_bytes)
{
    net_core::mp(2);
    const struct {
        const char* what;
        vfx::bytes simple;
        vfx::bytes complex;
        bool simple_kept;
        bool complex_kept;
        const char* model;
        bool no_object_line;
    } cases[] = {
        {"empty simple bytes", {}, {}, false, false, nullptr, false},
        // A weapon and its attachment: the attachment goes with the weapon.
        {"a list of two", {}, vfx::entity_list({crate(400, "first"), crate(401, "second", 400)}), false, true,
         "first", false},
        {"a list that makes nothing", {}, vfx::entity_list({}), false, true, nullptr, true},
    };
    for (const auto& c : cases) {
        // Without this, a line logged for one row would still be found while a later row is
        // checked.
        log.clear();
        const u_vector<wpn_data> weapons =
            written<wpn_data>("w", {{9, 1, true, c.simple, c.complex, true, true}}, vfx::write_wpn_data, 0);
        ASSERT_EQ(weapons.size(), 1u) << c.what;
        EXPECT_EQ(bool(weapons[0].preview.simple_spawn), c.simple_kept) << c.what;
        EXPECT_EQ(bool(weapons[0].preview.complex_spawn), c.complex_kept) << c.what;
        const model_ptr& model = weapons[0].preview.model;
        EXPECT_EQ(std::string(model ? model->name().c_str() : "-"), c.model ? c.model : "-") << c.what;
        EXPECT_EQ(log.has("!G level weapon: its spawn list makes no object"), c.no_object_line) << c.what;
        // In the list of two, both 400 and its child 401 must be gone, not just the object whose
        // model was taken.
        EXPECT_EQ(objects(), 0u) << c.what;
    }
}

// A skeleton whose control kind a test chooses, and which makes the kind
// it is asked for.
class kind_skeleton final : public uskeleton::skeleton {
public:
    enum kind { none, animated, scripted };
    // The virtual create calls are sound in this constructor: the class is final, so they reach
    // the overrides here, and both pointers are already constructed when the body runs.
    explicit kind_skeleton(kind k)
    {
        if (k == animated)
            create_animated(nullptr);
        if (k == scripted)
            create_scripted(nullptr);
    }
    animated_control* is_animated() override { return player.get(); }
    scripted_control* is_scripted() override { return script.get(); }
    void create_animated(uskeleton::animated_callback*) override { player = std::make_unique<object_test::test_player>(); }
    void create_scripted(const as::block_data*) override { script = std::make_unique<object_test::test_scripted>(); }
    // The player is looked at first, so a skeleton that holds both controls counts as animated.
    // The row with a scripted target therefore passes whether or not the old script is dropped.
    kind current() const { return player ? animated : script ? scripted : none; }

    std::unique_ptr<object_test::test_player> player;
    std::unique_ptr<object_test::test_scripted> script;
};

class skeleton_model final : public urender::model {
public:
    explicit skeleton_model(kind_skeleton::kind k) : bones(k) {}
    const str_shared& name() const override { return str_shared::empty; }
    uskeleton::skeleton* control() override { return &bones; }
    // Held by value, so the skeleton lives exactly as long as its model and the pointer from
    // control is never null.
    kind_skeleton bones;
};

// The target ends with the source's kind; when the source has none, the target here has none
// either. The last row starts with two animated skeletons to show that a fitting control is not
// replaced.
TEST(suit_hud_models, targets_take_the_control_kind_of_their_source)
{
    using k = kind_skeleton::kind;
    const struct {
        k source, target, result;
    } cases[] = {
        {k::animated, k::none, k::animated},   {k::animated, k::scripted, k::animated},
        {k::scripted, k::none, k::scripted},   {k::none, k::none, k::none},
        {k::animated, k::animated, k::animated},
    };
    for (const auto& c : cases) {
        const gtl::intrusive_ptr<skeleton_model> source(new skeleton_model(c.source));
        const gtl::intrusive_ptr<skeleton_model> target(new skeleton_model(c.target));
        // Taken before the update, since afterwards the address is the only way to tell a kept
        // player from a new one of the same kind.
        object_test::test_player* kept = target->bones.player.get();
        // These model_ptr values are further references to the same objects; source and target
        // keep the models alive for the checks that follow.
        level_tables::update_suit_hud_model(model_ptr(source.get()), model_ptr(target.get()));
        EXPECT_EQ(target->bones.current(), c.result) << int(c.source) << int(c.target);
        if (kept) {
            EXPECT_EQ(target->bones.player.get(), kept) << "an animated control is kept";
        }
        // An animated pair's sequences follow the source's precache.
        if (c.source == k::animated && c.result == k::animated) {
            EXPECT_EQ(target->bones.player->sequence.precache_followed, &source->bones.player->sequence);
        } else if (target->bones.player) {
            EXPECT_EQ(target->bones.player->sequence.precache_followed, nullptr);
        }
    }
    // No model, or a model without a skeleton, changes nothing.
    level_tables::update_suit_hud_model(model_ptr(), model_ptr(new skeleton_model(k::none)));
    level_tables::update_suit_hud_model(model_ptr(new skeleton_model(k::animated)), model_ptr());
}

} // namespace level_records_test
