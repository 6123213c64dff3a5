// The game material library over files that the material writer makes:
// ids in file order, the pair table's slots, the collections' records,
// appending, removing, writing and reading again, and damaged files.

#include <gtest/gtest.h>

#include <string>

#include "core/archive/u_archive.h"
#include "game/world/materials/game_material_manager.h"
#include "graphics/material_writers.h"
#include "support/log_capture.h"

namespace {

using game_material::manager;

// Keeps the bytes alive while the library reads them.
bool load(manager& library, const vfx::bytes& bytes)
{
    gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(bytes.data(), s32(bytes.size())));
    u_archive_ptr in = create_u_archive_stream(reader);
    return in && library.load_internal(*in);
}

vfx::bytes saved(const manager& library)
{
    return vfx::archive_bytes(archive_def::inline_sections, [&](u_archive& out) { library.save_internal(out); });
}

vfx::material_library named(std::initializer_list<const char*> names)
{
    vfx::material_library file;
    for (const char* name : names)
        file.materials.push_back({name});
    return file;
}

vfx::pair_record pair_of(const char* a, const char* b, const std::string& sound)
{
    vfx::pair_record pair;
    pair.mtl0 = a;
    pair.mtl1 = b;
    pair.effect.sound = sound;
    return pair;
}

std::string sound_of(const manager& library, u16 a, u16 b)
{
    const game_material::collide_desc* pair = library.pair(a, b);
    return pair ? pair->effect.sound_name.c_str() : "<none>";
}

class both_forms : public ::testing::TestWithParam<bool> {};

TEST_P(both_forms, materials_take_their_file_order_as_ids_and_unknown_names_find_none)
{
    vfx::material_library file = named({"concrete", "wood", "metal"});
    file.materials[1].friction = 0.25f;
    file.materials[1].damage_factor = 3;
    file.materials[2].transparency = 0.5f;
    file.marks_texture = "effects\\marks";
    file.frame_width = 32;
    manager library;
    ASSERT_TRUE(load(library, vfx::material_library_bytes(file, GetParam())));
    EXPECT_EQ(library.material_count(false), 3);
    for (u16 id = 0; id < 3; ++id) {
        EXPECT_EQ(library.material_index(str_shared(file.materials[id].name.c_str())), id);
        EXPECT_EQ(library.record(id)->id, id);
    }
    EXPECT_EQ(library.material_index(str_shared("glass")), 0xFFFF);
    EXPECT_FLOAT_EQ(library.record(1)->ph_friction, 0.25f);
    float factor = 0;
    EXPECT_TRUE(library.cl_dmg_factor(1, factor));
    EXPECT_FLOAT_EQ(factor, 3);
    EXPECT_FLOAT_EQ(library.record(2)->vs_transp_factor, 0.5f);
    EXPECT_STREQ(library.marks_texture().c_str(), "effects\\marks");
    EXPECT_FLOAT_EQ(library.marks_frame_width(), 32);
    // Every pair of the three has a slot.
    for (u16 a = 0; a < 3; ++a)
        for (u16 b = 0; b < 3; ++b)
            EXPECT_NE(library.pair(a, b), nullptr);
}

TEST_P(both_forms, the_demo_library_reads_back_what_it_writes)
{
    manager library;
    ASSERT_TRUE(load(library, vfx::material_library_bytes(vfx::demo_material_library(), GetParam())));
    manager again;
    ASSERT_TRUE(load(again, saved(library)));
    EXPECT_EQ(again.material_count(false), 8);
    const u16 stone = again.material_index(str_shared("stone")), concrete = again.material_index(str_shared("concrete"));
    EXPECT_EQ(sound_of(again, stone, concrete), vfx::demo_pair_sound("stone", "concrete"));
    EXPECT_NE(again.step_collection(str_shared(vfx::demo_step_collection)), 0xFFFF);
    EXPECT_NE(again.melee_collection(str_shared(vfx::demo_melee_collection)), 0xFFFF);
    const s32 bullets = again.bullet_collection(str_shared(vfx::demo_bullet_collection));
    ASSERT_GE(bullets, 0);
    const u16 wood = again.material_index(str_shared("wood"));
    ASSERT_NE(again.bullet(bullets, wood), nullptr);
    EXPECT_TRUE(again.bullet(bullets, wood)->penetrable);
    EXPECT_STREQ(again.bullet(bullets, wood)->back_effect.sound_name.c_str(), "bullet\\wood");
    // The demo cartridges' bullets are of "metal": their collection has a
    // record for every material.
    const s32 metal_bullets = again.bullet_collection(str_shared(vfx::demo_cartridge_bullet_collection));
    ASSERT_GE(metal_bullets, 0);
    EXPECT_NE(metal_bullets, bullets);
    for (u16 m = 0; m < 8; ++m)
        EXPECT_NE(again.bullet(metal_bullets, m), nullptr) << m;
    // The demo knives' stabs are of "knife", the last material, with a
    // collection of its own.
    EXPECT_EQ(again.material_index(str_shared(vfx::demo_knife_bullet_collection)), 7);
    const s32 knife_bullets = again.bullet_collection(str_shared(vfx::demo_knife_bullet_collection));
    ASSERT_GE(knife_bullets, 0);
    EXPECT_NE(again.bullet(knife_bullets, wood), nullptr);
}

INSTANTIATE_TEST_SUITE_P(plain_and_tagged, both_forms, ::testing::Bool());

TEST(game_material_pairs, slots_follow_the_rows_of_the_triangle_in_64_bits)
{
    using game_material::collide_pairs;
    struct { u32 count; u16 a, b; u64 slot; } cases[] = {
        {4, 2, 3, 8}, {4, 3, 2, 8}, {4, 0, 0, 0}, {4, 3, 3, 9}, {5, 1, 3, 7},
        // Past 32 bits of N * i.
        {65535, 65534, 65534, collide_pairs::slot_count(65535) - 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(collide_pairs::slot(c.count, c.a, c.b), c.slot) << c.a << ", " << c.b;
    EXPECT_EQ(collide_pairs::slot_count(4), 10u);
    EXPECT_EQ(collide_pairs::slot_count(65535), 2147450880u);
}

TEST(game_material_pairs, either_order_of_names_fills_one_slot_and_unknown_names_are_skipped)
{
    for (bool larger_first : {true, false}) {
        vfx::material_library file = named({"a", "b", "c", "d"});
        file.pairs.push_back(pair_of("x", "a", "skipped"));
        file.pairs.push_back(larger_first ? pair_of("d", "c", "dc") : pair_of("c", "d", "dc"));
        manager library;
        ASSERT_TRUE(load(library, vfx::material_library_bytes(file, false)));
        EXPECT_EQ(sound_of(library, 2, 3), "dc");
        EXPECT_EQ(sound_of(library, 3, 2), "dc");
        EXPECT_EQ(library.pair(3, 2)->larger, library.record(3));
        EXPECT_EQ(library.pair(3, 2)->smaller, library.record(2));
        EXPECT_EQ(sound_of(library, 0, 0), "");
    }
}

TEST(game_material_pairs, effects_keep_four_particles_and_marks_eight_frames)
{
    vfx::material_library file = named({"a"});
    vfx::pair_record pair = pair_of("a", "a", "s");
    pair.effect.particles = {"p0", "p1", "p2", "p3", "p4", "p5"};
    pair.mark.marks = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    pair.mark.size = 0.5f;
    pair.mark.aligned = true;
    file.pairs.push_back(pair);
    file.pairs.push_back(pair_of("a", "a", "empty marks"));
    manager library;
    ASSERT_TRUE(load(library, vfx::material_library_bytes(file, true)));
    // The second element of the same pair is read last.
    EXPECT_EQ(library.pair(0, 0)->mark.mark_count, 0);
    file.pairs.pop_back();
    ASSERT_TRUE(load(library, vfx::material_library_bytes(file, true)));
    const game_material::collide_desc& read = *library.pair(0, 0);
    EXPECT_EQ(read.effect.particle_count, 4);
    EXPECT_STREQ(read.effect.particles[3].c_str(), "p3");
    EXPECT_EQ(read.mark.mark_count, 8);
    EXPECT_EQ(read.mark.marks[7], 8);
    EXPECT_FLOAT_EQ(read.mark.marks_size, 0.5f);
    EXPECT_TRUE(read.mark.aligned);
}

TEST(game_material_collections, records_read_their_own_fields)
{
    vfx::material_library file = named({"a", "b", "c"});
    vfx::collection_record<vfx::step_record> steps;
    steps.name = "feet";
    vfx::step_record step;
    step.id = "a";
    step.pitch_min = 1.2f;
    step.pitch_max = 0.8f;
    step.effects[5].sound = "land";
    steps.descs.push_back(step);
    step.id = "b";
    steps.descs.push_back(step);
    file.steps = {steps, steps};
    file.steps[1].descs.clear();
    vfx::collection_record<vfx::bullet_record> bullets;
    bullets.name = "bullet";
    vfx::bullet_record solid, pierced;
    solid.id = "a";
    solid.shoot_factor = 0.25f;
    solid.back_effect.sound = "never written";
    pierced.id = "b";
    pierced.penetrable = true;
    pierced.shoot_dist = 2;
    pierced.back_effect.sound = "exit";
    bullets.descs = {solid, pierced};
    file.bullets = {bullets};
    manager library;
    ASSERT_TRUE(load(library, vfx::material_library_bytes(file, false)));

    const u16 feet = library.step_collection(str_shared("feet"));
    EXPECT_EQ(feet, 0) << "the first of two collections of one name";
    const game_material::step_desc* a = library.step(feet, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_FLOAT_EQ(a->snd_pitch_min, 0.8f);
    EXPECT_FLOAT_EQ(a->snd_pitch_max, 1.2f);
    EXPECT_STREQ(a->effects[game_material::step_landing].sound_name.c_str(), "land");
    // The collection names two of three materials.
    const game_material::step_desc* c = library.step(feet, 2);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->mtl, library.record(2));
    EXPECT_EQ(c->effects[game_material::step_landing].sound_name.size(), 0u);
    EXPECT_FALSE(library.valid_step_name(str_shared("feet")));
    EXPECT_TRUE(library.valid_step_name(str_shared("hands")));

    // No exit side is written or read for a solid material: the next
    // element follows its mark at once.
    const s32 bullet = library.bullet_collection(str_shared("bullet"));
    EXPECT_FLOAT_EQ(library.bullet(bullet, 0)->shoot_factor, 0.25f);
    EXPECT_EQ(library.bullet(bullet, 0)->back_effect.sound_name.size(), 0u);
    EXPECT_TRUE(library.bullet(bullet, 1)->penetrable);
    EXPECT_FLOAT_EQ(library.bullet(bullet, 1)->shoot_dist, 2);
    EXPECT_STREQ(library.bullet(bullet, 1)->back_effect.sound_name.c_str(), "exit");
    EXPECT_EQ(library.bullet_collection(str_shared("shell")), -1);
}

TEST(game_material_lookups, ids_at_or_past_the_count_answer_none)
{
    manager library;
    ASSERT_TRUE(load(library, vfx::material_library_bytes(vfx::demo_material_library(), false)));
    const u16 past = library.material_count(false);
    EXPECT_EQ(library.record(past), nullptr);
    EXPECT_EQ(library.record(0xFFFF), nullptr);
    EXPECT_EQ(library.pair(0, past), nullptr);
    EXPECT_EQ(library.pair(past, 0xFFFF), nullptr);
    EXPECT_EQ(library.step(0, past), nullptr);
    EXPECT_EQ(library.step(1, 0), nullptr);
    EXPECT_EQ(library.melee(0, past), nullptr);
    EXPECT_EQ(library.bullet(-1, 0), nullptr);
    EXPECT_EQ(library.name(past).size(), 0u);
}

TEST(game_material_editing, appending_copies_the_source_and_takes_the_name)
{
    vfx::material_library file = named({"a", "b", "c", "d"});
    for (const char* other : {"a", "b", "c", "d"})
        file.pairs.push_back(pair_of("c", other, std::string("c") + other));
    file.pairs.push_back(pair_of("b", "d", "bd"));
    vfx::collection_record<vfx::step_record> steps;
    steps.name = "feet";
    vfx::step_record step;
    step.id = "c";
    step.pitch_min = 0.5f;
    step.effects[2].sound = "sprint";
    steps.descs = {step};
    file.steps = {steps};
    manager library;
    ASSERT_TRUE(load(library, vfx::material_library_bytes(file, false)));

    const u16 added = library.append_material(str_shared("e"), 2);
    ASSERT_EQ(added, 4);
    EXPECT_EQ(sound_of(library, 4, 0), "ca");
    EXPECT_EQ(sound_of(library, 4, 2), "cc");
    EXPECT_EQ(sound_of(library, 4, 4), "cc");
    EXPECT_EQ(sound_of(library, 1, 3), "bd");
    EXPECT_EQ(library.pair(4, 4)->larger, library.record(4));
    const game_material::step_desc* copied = library.step(0, 4);
    ASSERT_NE(copied, nullptr);
    EXPECT_FLOAT_EQ(copied->snd_pitch_min, 0.5f);
    EXPECT_STREQ(copied->effects[2].sound_name.c_str(), "sprint");
    EXPECT_EQ(copied->mtl, library.record(4));

    const u16 plain = library.append_material(str_shared("a"), 0xFFFF);
    EXPECT_EQ(plain, 5);
    EXPECT_EQ(library.material_index(str_shared("a")), 5) << "the name answers the new id";
    const game_material::material& fresh = *library.record(plain);
    EXPECT_FLOAT_EQ(fresh.ph_friction, 1);
    EXPECT_FLOAT_EQ(fresh.ph_damping, 1);
    EXPECT_FLOAT_EQ(fresh.ph_spring, 1);
    EXPECT_FLOAT_EQ(fresh.cl_dmg_factor, 1);
    EXPECT_FLOAT_EQ(fresh.vs_transp_factor, 0);
    EXPECT_EQ(sound_of(library, 5, 2), "");
}

TEST(game_material_editing, removed_materials_close_their_gaps_on_the_next_load)
{
    manager library;
    ASSERT_TRUE(load(library, vfx::material_library_bytes(named({"a", "b", "c"}), false)));
    library.remove_material(1);
    EXPECT_EQ(library.material_count(true), 2);
    EXPECT_EQ(library.material_count(false), 3);
    manager again;
    ASSERT_TRUE(load(again, saved(library)));
    EXPECT_EQ(again.material_count(false), 2);
    EXPECT_EQ(again.material_index(str_shared("a")), 0);
    EXPECT_EQ(again.material_index(str_shared("c")), 1);
    EXPECT_NE(again.pair(1, 1), nullptr);
}

TEST(game_material_names, the_default_name_is_one_interned_default_object)
{
    const str_shared& first = manager::default_material_name();
    EXPECT_STREQ(first.c_str(), "default_object");
    EXPECT_EQ(&first, &manager::default_material_name());
    EXPECT_EQ(first, str_shared("default_object"));
}

TEST(game_material_damage, a_name_twice_keeps_the_first_and_says_so)
{
    support::log_capture log;
    manager library;
    ASSERT_TRUE(load(library, vfx::material_library_bytes(named({"a", "b", "a"}), false)));
    EXPECT_EQ(library.material_index(str_shared("a")), 0);
    EXPECT_EQ(library.material_count(false), 3);
    EXPECT_TRUE(log.has("!G game materials: material 2 repeats the name \"a\""));
}

TEST(game_material_damage, damaged_counts_keep_a_consistent_library)
{
    struct damage {
        const char* what;
        void (*spoil)(vfx::material_library&);
        u16 materials;
    } cases[] = {
        {"materials", [](vfx::material_library& f) { f.materials_count = 1000; f.materials_only = true; }, 0},
        {"pairs", [](vfx::material_library& f) { f.pairs_count = 1000000; }, 3},
        {"steps", [](vfx::material_library& f) { f.steps_count = 5000; }, 3},
        {"descs", [](vfx::material_library& f) { f.melees[0].count_override = 60000; }, 3},
    };
    for (const damage& d : cases) {
        vfx::material_library file = named({"a", "b", "c"});
        file.melees.push_back({"hands", {}, {}});
        d.spoil(file);
        support::log_capture log;
        manager library;
        EXPECT_FALSE(load(library, vfx::material_library_bytes(file, false))) << d.what;
        EXPECT_TRUE(log.has("! game materials:")) << d.what;
        EXPECT_EQ(library.material_count(false), d.materials) << d.what;
        for (u16 id = 0; id < d.materials; ++id) {
            EXPECT_EQ(library.record(id)->id, id);
            EXPECT_NE(library.pair(id, id), nullptr);
        }
    }
}

TEST(game_material_damage, a_file_cut_inside_the_materials_keeps_those_read)
{
    vfx::bytes bytes = vfx::material_library_bytes(named({"first", "second", "third"}), false);
    bytes.resize(bytes.size() - 40);
    support::log_capture log;
    manager library;
    EXPECT_FALSE(load(library, bytes));
    EXPECT_TRUE(log.has("is damaged"));
    const u16 kept = library.material_count(false);
    EXPECT_LT(kept, 3);
    for (u16 id = 0; id < kept; ++id)
        EXPECT_EQ(library.material_index(library.record(id)->name), id);
    EXPECT_NE(library.pair(0, 0), nullptr);
}

TEST(game_material_damage, a_pair_table_too_large_to_hold_empties_the_library)
{
    vfx::material_library file;
    file.materials_only = true;
    for (u32 i = 0; i < 65535; ++i)
        file.materials.push_back({std::string("m").append(std::to_string(i))});
    support::log_capture log;
    manager library;
    EXPECT_FALSE(load(library, vfx::material_library_bytes(file, false)));
    EXPECT_TRUE(log.has("! game materials: no room for the"));
    EXPECT_EQ(library.material_count(false), 0);
    EXPECT_EQ(library.material_index(str_shared("m0")), 0xFFFF);
    EXPECT_EQ(library.append_material(str_shared("one"), 0xFFFF), 0) << "an empty library takes a material";
}

} // namespace
