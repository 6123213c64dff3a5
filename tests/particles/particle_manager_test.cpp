// The particle manager: lookups that drift toward the front, instances from
// alloc_inst to their destruction, unload and load again, the presets, the
// counts line, and damaged files that keep what was read whole.

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "particle_fixture.h"
#include "particles/effect_def.h"
#include "particles/effect_inst.h"
#include "particles/system_def.h"
#include "support/log_capture.h"

namespace {

using particle_test::library_fixture;
using particle_test::numbered_file;

// The tests below pass these to update as fillers. None of the instances they step has a
// definition set, so there is nothing to draw or cull and neither the view nor the zero vectors
// affect a result.
const frustum no_view{};
const _vector nowhere = {0, 0, 0, 0};

// Position of a name in a lookup table, or ~0u when it is absent. It reads the table directly,
// because a find_ call would itself move the entry and spoil the position being checked.
u32 index_of(const u_vector<upapi::entry>& table, const char* name)
{
    for (u32 i = 0; i < table.size(); ++i)
        if (table[i].name == str_shared(name))
            return i;
    return ~0u;
}

// A hit at index i swaps places with the entry at i / 2, so names asked for often drift to the
// front and cost a shorter search. A single lookup displaces one other entry and leaves the rest
// in place.
TEST_F(library_fixture, a_lookup_moves_its_entry_halfway_to_the_front)
{
    load(numbered_file(3, 2, 12));
    ASSERT_EQ(index_of(library.system_entries(), "system_9"), 9u);
    upapi::system_def* found = library.find_system(str_shared("system_9"));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->name, str_shared("system_9"));
    // 9 / 2 = 4, and the entry that stood at 4 takes the vacated place 9. The next lookup goes on
    // from there: 4 / 2 = 2.
    EXPECT_EQ(index_of(library.system_entries(), "system_9"), 4u);
    EXPECT_EQ(index_of(library.system_entries(), "system_4"), 9u);
    EXPECT_EQ(library.find_system(str_shared("system_9")), found);
    EXPECT_EQ(index_of(library.system_entries(), "system_9"), 2u);
    // Index 0 halves to 0, so the front entry stays put. The definition is still the first in
    // system_defs: only the table of entries is reordered, not the definitions.
    EXPECT_EQ(library.find_system(str_shared("system_0")), library.system_defs()[0]);
    EXPECT_EQ(index_of(library.system_entries(), "system_0"), 0u);
    // Each kind has its own names.
    EXPECT_EQ(library.find_system(str_shared("effect_1")), nullptr);
    EXPECT_EQ(library.find_effect(str_shared("system_1")), nullptr);
    EXPECT_NE(library.find_modif(str_shared("modif_1")), nullptr);
    EXPECT_EQ(library.find_modif(str_shared("nothing")), nullptr);
    EXPECT_EQ(library.find_effect(str_shared()), nullptr);
}

// The three counts differ, so a swapped pair would show in the line. Note that numbered_file takes
// modifiers before systems, while the line prints systems before modifiers.
TEST_F(library_fixture, the_counts_line_names_effects_systems_then_modifiers)
{
    support::log_capture log;
    load(numbered_file(3, 2, 1));
    EXPECT_TRUE(log.has("* particles- 3 effects, 1 systems, 2 modifiers"));
    EXPECT_FALSE(log.has_error());
}

TEST_F(library_fixture, instances_start_as_the_step_expects_and_go_once_released)
{
    EXPECT_EQ(library.time_global(), 1000000u);
    EXPECT_EQ(library.time_async(), 1000000u);
    upapi::effect_inst* instance = library.alloc_inst();
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(instance) % 16, 0u);
    EXPECT_EQ(instance->def, nullptr);
    EXPECT_EQ(instance->step_ticks, 1);
    EXPECT_EQ(instance->last_frame, 65535);
    EXPECT_LE(instance->seed, 32767u);
    EXPECT_TRUE(instance->pausable);
    EXPECT_FALSE(instance->playing);
    // Minimum above maximum marks a box that no tick has filled yet.
    EXPECT_GT(instance->bbox_min.x, instance->bbox_max.x);
    EXPECT_EQ(instance->transform.m[0][0], 1);
    EXPECT_EQ(instance->parent_color.w, 1);
    EXPECT_EQ(instance->scale.y, 1);
    // A new instance counts as live at once but joins instances() only at the next update or
    // update_clear, hence 0 here against 1 live.
    EXPECT_EQ(library.instances().size(), 0u);
    EXPECT_EQ(library.live_instances(), 1u);

    // Freed before any step: merged and destroyed by the next one.
    upapi::effect_inst* gone = library.alloc_inst();
    // free_inst takes the caller's pointer by reference and nulls it, so the owner can't go on
    // using an instance that the next step destroys.
    library.free_inst(gone);
    EXPECT_EQ(gone, nullptr);
    // The first time advances the global clock and the second the async one: 33 and 20 are told
    // apart by the two checks that follow.
    library.update(no_view, nowhere, nowhere, 33, 20, 0);
    EXPECT_EQ(library.time_global(), 1000033u);
    EXPECT_EQ(library.time_async(), 1000020u);
    ASSERT_EQ(library.instances().size(), 1u);
    EXPECT_EQ(library.instances()[0], instance);
    EXPECT_EQ(library.live_instances(), 1u);
    library.free_inst(instance);
    library.update_clear();
    EXPECT_EQ(library.instances().size(), 0u);
    EXPECT_EQ(library.live_instances(), 0u);
}

TEST_F(library_fixture, no_more_than_65535_instances_live_at_once)
{
    support::log_capture log;
    std::vector<upapi::effect_inst*> made;
    for (u32 i = 0; i < upapi::particle_library::max_instances; ++i)
        made.push_back(library.alloc_inst());
    // Every allocation up to the limit must succeed. The limit holds for instances not yet merged
    // too, as no step has run so far.
    EXPECT_EQ(std::count(made.begin(), made.end(), nullptr), 0);
    EXPECT_EQ(library.alloc_inst(), nullptr);
    EXPECT_EQ(library.alloc_inst(), nullptr);
    // Two allocations were refused, but the message is logged once, so an effect-heavy scene
    // doesn't flood the log.
    EXPECT_EQ(log.count("! particles: 65535 effects play already"), 1);
    library.update(no_view, nowhere, nowhere, 0, 0, 0);
    EXPECT_EQ(library.instances().size(), upapi::particle_library::max_instances);
    // One let go makes room for one more.
    library.free_inst(made.back());
    // free_inst left a null in the last element; it is dropped so that the new instance can take
    // its place in the list.
    made.pop_back();
    // The freed instance is destroyed here, before the next allocation asks for its room.
    library.update_clear();
    made.push_back(library.alloc_inst());
    EXPECT_NE(made.back(), nullptr);
    for (upapi::effect_inst*& instance : made)
        library.free_inst(instance);
    library.update_clear();
    EXPECT_EQ(library.live_instances(), 0u);
}

// Worker threads allocate, mark and free instances while this thread keeps stepping the library.
// Even if no step destroyed any of them, 4 * 2000 = 8000 instances stay far below the limit, so an
// allocation has no reason to fail.
TEST_F(library_fixture, instances_made_and_let_go_on_other_threads_meet_the_steps)
{
    constexpr int makers = 4, each = 2000;
    std::atomic<int> running{makers};
    std::vector<std::thread> threads;
    for (int t = 0; t < makers; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < each; ++i) {
                upapi::effect_inst* instance = library.alloc_inst();
                ASSERT_NE(instance, nullptr);
                {
                    // A step on the main thread may already have merged this instance, so the flag
                    // is written under the instance's own lock. The inner scope releases the lock
                    // before free_inst.
                    threading::scoped_lock<threading::spin_lock> own(instance->lock);
                    instance->playing = true;
                }
                library.free_inst(instance);
            }
            --running;
        });
    while (running > 0)
        library.update(no_view, nowhere, nowhere, 1, 1, 0);
    for (std::thread& thread : threads)
        thread.join();
    // Instances freed after the loop's last update are still waiting; this call collects them once
    // all threads have been joined.
    library.update_clear();
    EXPECT_EQ(library.instances().size(), 0u);
    EXPECT_EQ(library.live_instances(), 0u);
}

TEST_F(library_fixture, unload_leaves_nothing_and_stops_the_instances_that_played_it)
{
    load(numbered_file(2, 1, 2));
    upapi::effect_inst* instance = library.alloc_inst();
    instance->def = library.find_effect(str_shared("effect_1"));
    instance->modifier_actions = library.find_modif(str_shared("modif_0"))->actions;
    instance->playing = true;
    // Merges the new instance into the list before the definitions go away.
    library.update_clear();
    library.unload();
    EXPECT_EQ(library.find_effect(str_shared("effect_1")), nullptr);
    EXPECT_EQ(library.find_system(str_shared("system_0")), nullptr);
    EXPECT_EQ(library.find_modif(str_shared("modif_0")), nullptr);
    EXPECT_EQ(library.system_defs().size(), 0u);
    // Both pointers led into definitions that unload destroys. They are cleared and the instance
    // stopped, so a later step has nothing stale to follow.
    EXPECT_EQ(instance->def, nullptr);
    EXPECT_EQ(instance->modifier_actions, nullptr);
    EXPECT_FALSE(instance->playing);
    // The owner still holds a valid instance.
    library.free_inst(instance);
    library.update_clear();

    vfx::particles_file_record other = numbered_file(0, 0, 1);
    other.systems[0].name = "fresh";
    // The same library object takes a second file, and only the names of that file can be found
    // afterwards.
    load(other);
    EXPECT_EQ(library.find_system(str_shared("system_0")), nullptr);
    EXPECT_NE(library.find_system(str_shared("fresh")), nullptr);
    EXPECT_EQ(library.system_defs().size(), 1u);
}

TEST_F(library_fixture, presets_come_from_the_file_in_kind_order)
{
    // Before any load, a preset holds its built-in default.
    EXPECT_EQ(library.get_physx_preset(upapi::pp_warm_smoke)->damping,
              upapi::default_physx_preset(upapi::pp_warm_smoke).damping);
    vfx::particles_file_record file = numbered_file(1, 0, 0);
    // Densities run from 100 to 600, one per kind, so a preset read into the wrong slot would
    // show. Index 5 is the one read back below as pp_warm_smoke.
    for (u32 kind = 0; kind < 6; ++kind)
        file.presets[kind].density = float(kind + 1) * 100;
    file.presets[5].self_collided = true;
    file.presets[5].particle_size = 0.25f;
    load(file, true);
    for (u32 kind = 0; kind < 6; ++kind)
        EXPECT_EQ(library.get_physx_preset(upapi::physx_preset_type(kind))->density, float(kind + 1) * 100);
    const upapi::physx_preset* smoke = library.get_physx_preset(upapi::pp_warm_smoke);
    EXPECT_TRUE(smoke->self_collided);
    EXPECT_EQ(smoke->particle_size, 0.25f);
    // A kind past the last preset gives null, not a neighbouring record.
    EXPECT_EQ(library.get_physx_preset(upapi::pp_count), nullptr);
}

TEST_F(library_fixture, a_second_definition_of_a_name_is_kept_but_not_found)
{
    support::log_capture log;
    vfx::particles_file_record file = numbered_file(2, 0, 2);
    file.effects[1].name = "effect_0";
    // The second definition differs from the first's 32, so the lookup below proves that the first
    // one wins.
    file.effects[1].max_particles = 99;
    file.systems[1].name = "system_0";
    load(file);
    EXPECT_EQ(library.effect_defs().size(), 2u);
    // Both definitions are stored, but the name gets one entry, which leaves the later one out of
    // reach of find_effect.
    EXPECT_EQ(library.effect_entries().size(), 1u);
    EXPECT_EQ(library.find_effect(str_shared("effect_0"))->max_particles, 32u);
    EXPECT_EQ(log.count("a second definition \"effect_0\" in \"effects\""), 1);
    EXPECT_EQ(log.count("a second definition \"system_0\" in \"systems\""), 1);
}

// One damaged count and what should survive it: what picks the damage made by damaged, and array
// is the quoted name the log line must contain.
struct damage_case {
    const char* what;
    const char* array;
    // Definitions found afterwards, of the three kinds.
    u32 effects, modifs, systems;
};

// A small valid file in which one count claims far more elements than the data holds. A name not
// listed here leaves the file undamaged.
vfx::particles_file_record damaged(const char* what)
{
    vfx::particles_file_record file = numbered_file(3, 2, 3);
    const std::string w = what;
    if (w == "effects")
        file.effects_count = 200000;
    else if (w == "effects_above_16_bits")
        file.effects_count = 70000;
    else if (w == "systems")
        file.systems_count = 5000;
    else if (w == "modifs")
        file.modifs_count = 3000;
    else if (w == "items")
        file.systems[1].items_count = 100000;
    else if (w == "action_count")
        file.effects[2].action_count = 60000;
    else if (w == "frame_num")
        file.effects[1].frame_num_count = 65000;
    return file;
}

TEST_F(library_fixture, a_count_past_the_data_ends_its_array_and_keeps_what_was_whole)
{
    // Arrays are read in the order effects, modifiers, systems, and damage ends everything after
    // it. Bad items in system 1 keep 3 effects, 2 modifiers and system 0; a bad action_count in
    // effect 2 keeps effects 0 and 1 and nothing else.
    const damage_case cases[] = {
        {"effects", "\"effects\"", 0, 0, 0},
        {"effects_above_16_bits", "\"effects\"", 0, 0, 0},
        {"modifs", "\"modifs\"", 3, 0, 0},
        {"systems", "\"systems\"", 3, 2, 0},
        {"items", "\"items\"", 3, 2, 1},
        {"action_count", "\"action_count\"", 2, 0, 0},
        {"frame_num", "\"frame_num\"", 1, 0, 0},
    };
    for (bool tagged : {false, true})
        for (const damage_case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (tagged ? " tagged" : " plain"));
            support::log_capture log;
            // Each pass reloads the same library, so the counts below also show that a load
            // replaces what the previous case left.
            load(damaged(c.what), tagged);
            EXPECT_EQ(library.effect_defs().size(), c.effects);
            EXPECT_EQ(library.modif_defs().size(), c.modifs);
            EXPECT_EQ(library.system_defs().size(), c.systems);
            for (u32 i = 0; i < c.effects; ++i)
                EXPECT_NE(library.find_effect(str_shared(("effect_" + std::to_string(i)).c_str())), nullptr);
            EXPECT_EQ(library.find_effect(str_shared(("effect_" + std::to_string(c.effects)).c_str())), nullptr);
            // Exactly one line may start with the file's name and mention the array: the damage is
            // reported, and reported once. rfind with position 0 serves as a test for the start of
            // the line.
            int named = 0;
            for (const std::string& line : log.copy())
                named += line.rfind("! particles: \"content\\particles\\particles.bin\"", 0) == 0 &&
                         line.find(c.array) != std::string::npos;
            EXPECT_EQ(named, 1);
        }
}

TEST_F(library_fixture, a_cut_file_keeps_the_definitions_before_the_cut)
{
    const vfx::bytes whole = vfx::particles_file(numbered_file(4, 1, 4), false);
    // The stride of 7 bytes puts cuts at varied places, inside fields as well as between them,
    // without loading the file once per byte.
    for (size_t cut = 1; cut < whole.size(); cut += 7) {
        load_bytes(vfx::bytes(whole.begin(), whole.begin() + std::ptrdiff_t(cut)));
        // Whatever was kept is findable and whole.
        for (const upapi::effect_def* def : library.effect_defs())
            EXPECT_EQ(library.find_effect(def->name), def);
        // Each system was written with one item, so a system kept with none would be a half-read
        // one.
        for (const upapi::system_def* def : library.system_defs())
            EXPECT_EQ(def->items.size(), 1u);
    }
}

// Uses load, which opens the library's own file by path, instead of the fixture's bytes. A missing
// file is an error in the log but not fatal: the counts line still appears, with zeros, and
// lookups return null.
TEST(particle_library_file, a_missing_file_says_so_and_finds_nothing)
{
    support::log_capture log;
    upapi::particle_library library;
    library.load();
    EXPECT_TRUE(log.has_error("\"content\\particles\\particles.bin\""));
    EXPECT_TRUE(log.has("* particles- 0 effects, 0 systems, 0 modifiers"));
    EXPECT_TRUE(log.has("* particles-metadata in "));
    EXPECT_EQ(library.find_system(str_shared("demo\\explosion")), nullptr);
    // The built-in presets stay.
    EXPECT_EQ(library.get_physx_preset(upapi::pp_liquids)->density,
              upapi::default_physx_preset(upapi::pp_liquids).density);
}

} // namespace
