// Lockers: the gate, closing on a pass, passes held back one or two
// processing points, held passes withdrawn by unlinking and dropped for an
// owner restored from the patch base but kept through a refresh of the
// graph's references, level and save data, and a held pass that survives a
// save.

#include <gtest/gtest.h>

#include "objects/base/uobject.h"
#include "support/log_capture.h"
#include "vs_blocks/logic/vs_locker.h"
#include "vs_blocks/logic_graph.h"
#include "vs_blocks/reference_world.h"
#include "vs_blocks/refs/entity_refs.h"

namespace {

using namespace logic_test;

// Output lists that load_locker wires; of the types loaded here, logic/locker_base alone has no
// "out fail".
const strings plain_outputs = {"out"};
const strings ex_outputs = {"out", "out fail"};

class lockers : public logic_graph {
protected:
    // The wired list has to match the type: a closed logic/locker_base swallows a pass silently,
    // while the other two types report it on "out fail".
    void load_locker(const std::string& type, u8 flags, const std::string& name = "")
    {
        ASSERT_TRUE(load_wired(vfx::locker_block(type, flags, name),
                               type == "logic/locker_base" ? plain_outputs : ex_outputs));
    }
};

// Each entry is the pin's direction followed by its name, so "out out fail" is the output named
// "out fail".
TEST_F(lockers, pin_rows)
{
    load_locker("logic/locker_base", 0);
    EXPECT_EQ(pin_names(tested()), (strings{"in in", "out out"}));
    graph().unload();
    load_locker("logic/exposed_locker", 0);
    EXPECT_EQ(pin_names(tested()), (strings{"in lock", "in unlock", "in in", "out out", "out out fail"}));
}

// Flags as the cases use them: 1 is a closed gate, 2 closes it on a pass, 4 holds a pass for one
// frame, 8 for two. Sums combine. With 6 the first "in" closes the gate and is queued, the second
// goes to "out fail" at once, and the next frame fires the first.
TEST_F(lockers, gate_closing_and_held_passes)
{
    struct test_case {
        const char* type;
        u8 flags;
        strings steps;
        // One segment per step, joined by " | "; "->" leads to the outputs fired during that step,
        // and a bare step name means that none fired.
        const char* fired;
    };
    const test_case cases[] = {
        // New lockers are closed.
        {"logic/locker_base", 5, {"in", "frame", "frame"}, "in | frame | frame"},
        {"logic/locker", 5, {"in", "frame"}, "in -> out fail | frame"},
        // Open, closing on the pass, immediate.
        {"logic/locker_base", 2, {"in", "in"}, "in -> out | in"},
        {"logic/locker", 2, {"in", "in"}, "in -> out | in -> out fail"},
        // Held back once, twice; "twice" wins over "once".
        {"logic/locker_base", 4, {"in", "frame", "frame"}, "in | frame -> out | frame"},
        {"logic/locker_base", 8, {"in", "frame", "frame"}, "in | frame | frame -> out"},
        {"logic/locker_base", 12, {"in", "frame", "frame"}, "in | frame | frame -> out"},
        // An open gate holding passes back lets each through.
        {"logic/locker_base", 4, {"in", "in", "frame"}, "in | in | frame -> out, out"},
        // The gate closes before the held pass fires.
        {"logic/locker", 6, {"in", "in", "frame", "frame"}, "in | in -> out fail | frame -> out | frame"},
        {"logic/locker", 1, {"unlock", "in"}, "unlock | in -> out"},
        {"logic/locker", 0, {"lock", "in", "unlock", "in"}, "lock | in -> out fail | unlock | in -> out"},
        {"logic/exposed_locker", 3, {"unlock", "in", "in"}, "unlock | in -> out | in -> out fail"},
        // Unlinking withdraws the held passes.
        {"logic/locker_base", 4, {"in", "unlink", "frame"}, "in | unlink | frame"},
        {"logic/locker_base", 8, {"in", "frame", "unlink", "frame"}, "in | frame | unlink | frame"},
    };
    for (const test_case& each : cases) {
        SCOPED_TRACE(std::string(each.type) + " flags " + std::to_string(each.flags));
        load_locker(each.type, each.flags);
        EXPECT_EQ(run(each.steps), each.fired);
        graph().unload();
        // Checked after the unload: no frame callback may stay registered for a block that is
        // gone, whether its passes fired, were refused or were withdrawn.
        EXPECT_EQ(game.frame_callbacks.pending(), 0u);
    }
}

// The outcome depends on both flags together: keep_in_save_base alone loses the pass at the frame,
// while adding clone, or having neither flag, lets it fire.
TEST_F(lockers, passes_of_an_owner_restored_from_the_patch_base_are_dropped_unless_it_was_made_at_run_time)
{
    struct test_case {
        u32 owner_flags;
        const char* fired;
    };
    const test_case cases[] = {
        {object_flag::keep_in_save_base, "in | frame"},
        {object_flag::keep_in_save_base | object_flag::clone, "in | frame -> out"},
        {0, "in | frame -> out"},
    };
    for (const test_case& each : cases) {
        SCOPED_TRACE(each.owner_flags);
        // Set before the load, so the locker has an owner with these flags from its first step on.
        scene->owner->object_flags = each.owner_flags;
        load_locker("logic/locker_base", 4);
        EXPECT_EQ(run({"in", "frame"}), each.fired);
        // The count is back at 0 in all three cases, so a dropped pass is counted off just as a
        // fired one is.
        EXPECT_EQ(tested_as<vs::locker>().added, 0u);
        graph().unload();
    }
}

// A pass held twice is queued twice but fires once: 1 after "in", 2 when the first frame queues it
// again, 1 when the second frame fires it. The count does not return to 0 here, unlike that of a
// pass held once.
TEST_F(lockers, added_counts_queuings_and_firings)
{
    load_locker("logic/locker_base", 8);
    vs::locker& gate = tested_as<vs::locker>();
    (void)run({"in"});
    EXPECT_EQ(gate.added, 1u);
    (void)run({"frame"});
    EXPECT_EQ(gate.added, 2u);
    (void)run({"frame"});
    EXPECT_EQ(gate.added, 1u);
}

TEST_F(lockers, level_data_keeps_bits_0_to_3_and_the_exposed_name)
{
    // The upper four bits are there to be discarded: 0xF3 & 0x0F = 0x03, a closed gate that closes
    // on a pass.
    load_locker("logic/exposed_locker", 0xF3, "door_lock");
    auto& gate = tested_as<vs::exposed_locker>();
    EXPECT_EQ(gate.flags, 0x03);
    EXPECT_EQ(level_data(), record_of(vfx::locker_block("logic/exposed_locker", 0x03, "door_lock")));

    vs::ilocker* outside = gate.dcast_ilocker();
    ASSERT_NE(outside, nullptr);
    EXPECT_STREQ(outside->explosed_name().c_str(), "door_lock");
    EXPECT_TRUE(outside->locked());
    // Starts as true so that the false checked below must have been written by the call. The
    // active state is the opposite of locked().
    bool active = true;
    EXPECT_TRUE(gate.e_get_active_state(active));
    EXPECT_FALSE(active) << "a closed gate";
    // The interface works on the block's own flags: clearing bit 0 turns 0x03 into 0x02, and the
    // remaining bit 1 makes the next pass close the gate again.
    outside->locked(false);
    EXPECT_EQ(gate.flags, 0x02);
    EXPECT_TRUE(gate.e_get_active_state(active));
    EXPECT_TRUE(active);
    EXPECT_EQ(run({"in", "in"}), "in -> out | in -> out fail");
    EXPECT_TRUE(outside->locked());
}

TEST_F(lockers, damaged_data_keeps_the_block_as_it_was)
{
    load_locker("logic/exposed_locker", 0x05);
    auto& gate = tested_as<vs::exposed_locker>();
    // A flags byte of 2 with no name after it. The readable half must not be taken over: the flags
    // stay 5, not 2.
    const bytes cut_short = record_of({"logic/exposed_locker", [](u_archive& out) { out.w_u8(0, "flags", "bool8", 2); }});
    support::log_capture log;
    {
        archive_test::reading in(cut_short);
        gate.load_dynamic(*in, 20);
    }
    EXPECT_TRUE(log.has("!G"));
    EXPECT_EQ(gate.flags, 5);
    EXPECT_EQ(gate.name.size(), 0u);

    // Cleared so that the "!G" of the first load cannot satisfy the check on the second.
    log.clear();
    archive_test::reading empty(bytes{});
    gate.load_active(*empty, 0);
    EXPECT_TRUE(log.has("!G"));
    EXPECT_EQ(gate.added, 0u);
}

TEST_F(lockers, a_pass_held_across_a_save_fires_after_the_load)
{
    // 0x0A is 2 + 8: open, closing on a pass, held twice. The frame before the save uses up the
    // first wait, so the restored pass must fire at the very next frame instead of starting over.
    // The "out fail" after it shows that the closed gate was saved too.
    load_locker("logic/locker", 0x0A);
    EXPECT_EQ(run({"in", "frame"}), "in | frame");
    save_and_load();
    EXPECT_EQ(tested_as<vs::locker>().added, 2u);
    EXPECT_EQ(run({"frame", "in"}), "frame -> out | in -> out fail");
}

TEST_F(lockers, the_saved_count_keeps_its_low_16_bits)
{
    load_locker("logic/locker", 0);
    // 0x12345 needs 17 bits; 0x12345 & 0xFFFF = 0x2345.
    const bytes saved = vfx::archive_bytes(0, [](u_archive& out) { vfx::write_locker_state(out, 0x12345); });
    archive_test::reading in(saved);
    tested().load_active(*in, 0);
    EXPECT_EQ(tested_as<vs::locker>().added, 0x2345u);
    EXPECT_EQ(save_data(), vfx::archive_bytes(0, [](u_archive& out) { vfx::write_locker_state(out, 0x2345); }));
}

TEST_F(lockers, a_clone_copies_settings_and_count_and_queues_nothing)
{
    load_locker("logic/exposed_locker", 0x0A, "gate");
    (void)run({"in"});
    const auto* manager = vs_object_factory().find(tested().block_clsid());
    ASSERT_NE(manager, nullptr);
    std::unique_ptr<vs::block> copy(manager->clone_instance(&tested()));
    const auto& clone = static_cast<const vs::exposed_locker&>(*copy);
    // Compared with the live block rather than with 0x0A, because the pass has closed the gate and
    // so set bit 0 since the load.
    EXPECT_EQ(clone.flags, tested_as<vs::locker>().flags);
    EXPECT_EQ(clone.added, 1u);
    EXPECT_STREQ(clone.name.c_str(), "gate");
    EXPECT_EQ(clone.parent(), nullptr);
    // The clone goes while the source's pass is still queued. Its copied count of 1 stands for no
    // queued pass of its own, and destroying it must not withdraw the source's.
    copy.reset();
    EXPECT_EQ(run({"frame", "frame"}), "frame | frame -> out") << "the source's pass stays queued";
}

} // namespace

namespace {

// A locker whose "out" feeds a labeled reference, in a world whose labels a
// test changes: refreshing the references relinks the locker.
class locker_relinked : public ref_test::world {
protected:
    void SetUp() override
    {
        world::SetUp();
        g_game = &game;
    }
    void TearDown() override
    {
        // The world comes down while g_game still points at the double; the pointer is cleared
        // afterwards so that it does not outlive the fixture's member.
        world::TearDown();
        g_game = nullptr;
    }

    support::game_double game;
};

TEST_F(locker_relinked, a_refresh_of_the_references_keeps_the_held_passes_and_an_unlink_withdraws_them)
{
    auto owner = spawn(300, "owner");
    auto first = spawn_child(*owner, 301, "first", "mark");
    auto second = spawn_child(*owner, 302, "second");
    vs::core& graph = graph_of(owner.get());
    auto& gate = add(graph, new vs::locker);
    auto& labeled = add(graph, new vs::entity_labeled);
    labeled.label = str_shared("mark");
    gate.flags = vs::locker::flag_deferred;
    link(gate.out, labeled);
    run(graph);

    gate.in();
    EXPECT_EQ(game.frame_callbacks.pending(), 1u);
    // Moves the label from first to second without touching the graph, so it takes
    // touch_entity_refs to make the reference look again.
    std::swap(first->tag, second->tag);
    graph.touch_entity_refs();
    EXPECT_EQ(ref_test::name_of(labeled.cache()[0]), "second") << "the reference refreshed";
    EXPECT_EQ(game.frame_callbacks.pending(), 1u) << "the refresh's relink kept the pass";
    graph.unlink_all();
    EXPECT_EQ(game.frame_callbacks.pending(), 0u);
}

} // namespace
