// The block library's call targets: every target reachable by its saved
// code on a block the rebuilt block registry makes, codes shared by a call
// slot reaching the restored block's own method, and saved callbacks that
// aim one class's method at a block of another loading empty.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "formats/content_writers.h"
#include "core/archive/archive_fixtures.h"
#include "core/archive/serializable_callback.h"
#include "core/archive/u_archive.h"
#include "core/fs/compression.h"
#include "core/strings/u_identifier.h"
#include "objects/entities/entities_server.h"
#include "objects/vs/graph_owner.h"
#include "objects/vs/vs_core.h"
#include "vs_blocks/call_targets.h"
#include "vs_blocks/vs_register.h"

namespace {

using bytes = std::vector<u8>;

// The hash runs over the characters without the closing zero; including it would give another
// code.
u32 code_of(const char* name)
{
    return compression::crc32(name, u32(std::strlen(name)));
}

// A block that answers the slots it is called on; registered for the
// `finish` slot after the block library (once the tests run).
class slot_probe : public vs::block {
public:
    static constexpr const char* type = "tests/slot probe";

    // Calls are recorded in order and nothing else happens, so a test can tell both which slot
    // arrived and how many times.
    void on_call_slot(vs::call_slot slot) override { calls.push_back(slot); }

    std::vector<vs::call_slot> calls;
};

// The fixture gives each test a fresh block registry and an owner with an empty-handed graph to
// put blocks in. The callbacks refer to blocks through that graph, so a block has to be added to
// it before it is saved as a target.
class call_targets : public registry_test::registry_fixture {
protected:
    void SetUp() override
    {
        // The base fixture goes first because the owner below is built from its `registry`. The
        // block types must also be registered before any test calls add().
        registry_fixture::SetUp();
        entities_server_install(true);
        // A rebuilt block registry: the targets were registered before main
        // and must still be found by what the new registry makes.
        vs_object_factory_destroy();
        vs_register();
        vs_register_block<slot_probe>(slot_probe::type, nullptr);
        // SetUp runs for each test but a static initialiser runs once per process, so the target
        // is appended a single time. It joins the list behind the library's targets, which is why
        // the finish slot still saves under the library's name and not under this one.
        static const bool probe_registered = serializable_calltarget_registry_instance().append(
            "slot_probe:on_finish", &vs::call_slot_target<vs::call_slot::finish>, serializable_callback::kind_block,
            u_identifier(slot_probe::type).value());
        ASSERT_TRUE(probe_registered);
        scene = std::make_unique<vs_test::owned_graph>(*registry, 300, "owner");
        graph = scene->graph.get();
    }
    void TearDown() override
    {
        // Teardown runs in reverse of SetUp: the owner and its graph go while the block registry
        // and the entities server are still there.
        scene.reset();
        vs_object_factory_destroy();
        entities_server_install(false);
        registry_fixture::TearDown();
    }

    // A new block of the type, made by the block registry, at the end of
    // the owner's graph.
    vs::block& add(const char* type)
    {
        const auto* manager = vs_object_factory().find(u_identifier(type).value());
        EXPECT_NE(manager, nullptr) << type;
        vs::block* item = manager->object_instance();
        // Once added, the block is left to the graph: callers get a reference and never delete it.
        // The parent is set here because a block fresh from the factory has none.
        EXPECT_TRUE(graph->add_block(item));
        item->parent(graph);
        return *item;
    }

    std::unique_ptr<vs_test::owned_graph> scene;
    // Borrowed from `scene`, and valid only as long as `scene` holds its owner.
    vs::core* graph = nullptr;
};

bytes saved(const serializable_callback& callback)
{
    return vfx::archive_bytes(0, [&](u_archive& out) { serializable_callback::serialize(out, "callback", &callback); });
}

// A block callback's saved form with the code as given.
bytes saved_with_code(const vs::block& target, u32 code)
{
    // The fields are written by hand in the order a callback uses: kind, block reference, code.
    // This allows pairs of block and code that saving a real callback would not produce, such as a
    // code meant for another class.
    icallback_targets::block_ref ref;
    EXPECT_TRUE(vs::block::serialize(ref.entity, ref.name, ref.idx, ref.block, &target));
    return vfx::archive_bytes(0, [&](u_archive& out) {
        out.w_u8(0, "type", "u8", u8(serializable_callback::kind_block));
        write_block_ref(out, ref);
        out.w_u32(0, "code", "u32", code);
    });
}

serializable_callback loaded(const bytes& data)
{
    archive_test::reading in(data);
    // The callback starts out empty, so a code that is refused shows as empty() in the result.
    serializable_callback callback;
    serializable_callback::deserialize(*in, "callback", &callback);
    return callback;
}

u32 saved_code(const bytes& data)
{
    u32 code = 0;
    // The code is the last field of the record, and with options 0 nothing follows it, so it is
    // the final four bytes: in a 20-byte record, those from offset 16. They are copied because
    // that offset need not be aligned for a u32.
    std::memcpy(&code, data.data() + data.size() - 4, 4);
    return code;
}

TEST_F(call_targets, every_target_is_reachable_by_its_saved_code_on_a_block_of_its_class)
{
    const auto rows = vs_call_target_rows();
    ASSERT_EQ(rows.size(), 41u);
    for (const vs_call_target_row& row : rows) {
        // Saving looks a target up by its function, so rows with the same function save under one
        // code. The scan runs in table order and stops at the first match; a row whose function is
        // its own finds itself.
        SCOPED_TRACE(row.name);
        // Rows of one call slot share the code of the first of them.
        const vs_call_target_row* first = &row;
        for (const vs_call_target_row& other : rows)
            if (other.function == row.function) {
                first = &other;
                break;
            }
        vs::block& target = add(row.block_type);
        const serializable_callback callback(&target, serializable_callback::mark_block, row.function);
        const bytes data = saved(callback);
        EXPECT_EQ(saved_code(data), code_of(first->name));

        const serializable_callback restored = loaded(data);
        EXPECT_TRUE(restored == callback);
        // Loading is wider than saving: a row that shares its function is never written under its
        // own name, yet that name's code must still load to an equal callback.
        EXPECT_TRUE(loaded(saved_with_code(target, code_of(row.name))) == callback) << "its own name's code";
        // The restored callback is also invoked, to show that the call runs on a block of the
        // row's type. Its effect is not checked here.
        restored();
    }
}

TEST_F(call_targets, a_shared_slot_code_reaches_the_restored_blocks_own_method)
{
    vs::block& grenade = add("actions/dynamite/throw_grenade");
    slot_probe& probe = static_cast<slot_probe&>(add(slot_probe::type));
    // One function serves the slot for blocks of different classes, so its address says nothing
    // about the class. Both blocks below therefore save the same code, and the class-specific part
    // happens in the virtual on_call_slot.
    const auto finish = &vs::call_slot_target<vs::call_slot::finish>;

    const bytes grenade_saved = saved(serializable_callback(&grenade, serializable_callback::mark_block, finish));
    EXPECT_EQ(saved_code(grenade_saved), code_of("hfs_text_splash:on_finish"));
    const serializable_callback grenade_restored = loaded(grenade_saved);
    EXPECT_EQ(grenade_restored.target(), &grenade);
    EXPECT_EQ(grenade_restored.function(), finish);

    const bytes probe_saved = saved(serializable_callback(&probe, serializable_callback::mark_block, finish));
    EXPECT_EQ(saved_code(probe_saved), code_of("hfs_text_splash:on_finish"));
    // The loaded callback is a temporary and is called at once. A single recorded finish shows
    // that the call reached the probe's override, although the code belongs to the text splash
    // name.
    loaded(probe_saved)();
    EXPECT_EQ(probe.calls, std::vector<vs::call_slot>{vs::call_slot::finish});
}

TEST_F(call_targets, a_code_aimed_at_a_block_of_another_class_loads_empty)
{
    struct test_case {
        const char* code_name;
        const char* block_type;
        bool restored;
    };
    // Three codes appear with both outcomes, which shows that a refusal comes from the pairing and
    // not from an unknown code. The prefix of a name does not decide it either:
    // "action_throw_grenade:on_throw_fail" loads on a dialog block.
    const std::vector<test_case> cases = {
        {"trigger_die:on_begin", "triggers/die", true},
        {"trigger_die:on_begin", "triggers/is milestone", false},
        {"trigger_milestone:on_check", "triggers/die", false},
        {"action_throw_grenade:on_throw_fail", "actions/action_dialog", true},
        {"hfs_text_splash:on_finish", "triggers/die", false},
        {"trigger_npc_pass_cover:signal", "triggers/level_mental", true},
        {"trigger_npc_pass_cover:signal", "actions/dynamite/throw_grenade", false},
        {"action_attach_camera:on_detach_end", "actions/camera attach", true},
        {"action_attach_camera:on_detach_end", "fun/text splash", false},
    };
    for (const test_case& each : cases) {
        SCOPED_TRACE(std::string(each.code_name) + " on " + each.block_type);
        vs::block& target = add(each.block_type);
        const serializable_callback restored = loaded(saved_with_code(target, code_of(each.code_name)));
        // A mismatch is expected to give an empty callback, never one that would run a method on a
        // block of the wrong class.
        EXPECT_EQ(!restored.empty(), each.restored);
    }
}

TEST_F(call_targets, each_block_step_name_saves_under_its_own_code_and_loads_for_its_types)
{
    const auto rows = vs_block_step_rows();
    std::set<std::string> names;
    for (const vs_call_target_row& row : rows) {
        SCOPED_TRACE(std::string(row.name) + " on " + (row.block_type ? row.block_type : "any block"));
        names.insert(row.name);
        // A row without a block type accepts any block, so a delay block is used for it.
        vs::block& target = add(row.block_type ? row.block_type : "logic/delay");
        const serializable_callback callback(&target, serializable_callback::mark_block, row.function);
        const bytes data = saved(callback);
        EXPECT_EQ(saved_code(data), code_of(row.name));
        EXPECT_TRUE(loaded(data) == callback);
    }
    // A name may stand in several rows, one for each type it serves, so distinct names are counted
    // and not rows.
    EXPECT_EQ(names.size(), 10u);
    EXPECT_EQ(names.count("pin_output:signal") + names.count("core:try_link"), 0u) << "the graph registers those";

    // A typed name refused on a block of another type.
    vs::block& locker = add("logic/locker_base");
    EXPECT_TRUE(loaded(saved_with_code(locker, code_of("delay:on_timer"))).empty());
    // The same block accepts a code of its own type, so the refusal above is due to the delay's
    // code and not to the block reference.
    EXPECT_FALSE(loaded(saved_with_code(locker, code_of("locker:on_input_def2"))).empty());
}

} // namespace
