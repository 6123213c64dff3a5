// The block factories across the whole library: every registered type makes
// a block stamped with its id whose record is the same after a round trip,
// its copies save what the source saves and leave the source's shared
// strings alive, the defaults of a sample of types are the writer's
// records, and the factory's refusals (a copy of a block of another type,
// a block that cannot be made) reach the graph as refusals, never as null
// blocks used later.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/archive/archive_fixtures.h"
#include "formats/content_writers.h"
#include "level/script_writer.h"
#include "objects/vs/vs_action.h"
#include "objects/vs/vs_core.h"
#include "objects/vs/vs_object_factory.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "vEdiroz/game/igame.h"
#include "vs_blocks/vs_register.h"

namespace block_factory_cases {

using bytes = std::vector<u8>;
constexpr u8 tagged = 0x01;

const void* class_of(const vs::block& item)
{
    const void* table;
    std::memcpy(&table, static_cast<const void*>(&item), sizeof(table));
    return table;
}

u32 id_of(const char* type_name)
{
    return u_identifier(type_name).value();
}

bytes dynamic_of(const vs::block& item)
{
    return vfx::archive_bytes(tagged, [&](u_archive& out) { item.save_dynamic(out); });
}

bytes active_of(const vs::block& item)
{
    return vfx::archive_bytes(tagged, [&](u_archive& out) { item.save_active(out); });
}

std::string name_of(u32 id)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%08X", id);
    const str_shared name = u_identifier_typed<2>(id).name();
    return name.size() != 0 ? std::string(name.c_str()) : std::string(text);
}

class block_factory : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_game = &m_game;
        vs_object_factory_destroy();
        vs_register();
    }
    void TearDown() override
    {
        vs_object_factory_destroy();
        g_game = nullptr;
    }

    static const visual::object_manager_i<vs::block>& manager(u32 id) { return *vs_object_factory().find(id); }

private:
    support::game_double m_game;
};

// The level data of a fresh block of the manager's type, read from `data`,
// saved again.
bytes reload(const visual::object_manager_i<vs::block>& made_by, const bytes& data)
{
    std::unique_ptr<vs::block> reloaded(made_by.object_instance());
    archive_test::reading in(data);
    reloaded->load_dynamic(*in, 20);
    EXPECT_FALSE(in->failed());
    return dynamic_of(*reloaded);
}

// Types whose reading turns a default into another value: the light's
// "onoff" 3 ("not set") reads as its "on_or_off" flag, and a force field's
// parameters are clamped to the limits of its field type.
bool normalised_on_reading(u32 id)
{
    return id == id_of("actions/turn light") || id == id_of("actions/force_field");
}

TEST_F(block_factory, every_type_makes_a_stamped_block_whose_copy_and_reload_save_the_same)
{
    ASSERT_GT(vs_object_factory().size(), 0u);
    for (const u32 id : vs_object_factory().ids()) {
        SCOPED_TRACE(name_of(id));
        const visual::object_manager_i<vs::block>& made_by = manager(id);
        std::unique_ptr<vs::block> fresh(made_by.object_instance());
        ASSERT_TRUE(fresh);
        EXPECT_EQ(fresh->block_clsid(), id);
        EXPECT_EQ(fresh->parent(), nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(fresh.get()) % vs::block::heap_alignment, 0u);
        const bytes level_data = dynamic_of(*fresh);
        const bytes state = active_of(*fresh);

        std::unique_ptr<vs::block> copy(made_by.clone_instance(fresh.get()));
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->block_clsid(), id);
        EXPECT_EQ(copy->parent(), nullptr);
        EXPECT_EQ(class_of(*copy), class_of(*fresh));
        EXPECT_EQ(dynamic_of(*copy), level_data);
        EXPECT_EQ(active_of(*copy), state);
        // The copy's shared strings and models were counted once more:
        // releasing it leaves the source whole (the sanitizers watch).
        copy.reset();
        EXPECT_EQ(dynamic_of(*fresh), level_data);

        const bytes reloaded = reload(made_by, level_data);
        if (normalised_on_reading(id))
            EXPECT_EQ(reload(made_by, reloaded), reloaded) << "a second reading keeps the first one's values";
        else
            EXPECT_EQ(reloaded, level_data);
    }
}

TEST_F(block_factory, fresh_blocks_save_the_construction_defaults_of_the_writer)
{
    for (const vfx::script_block& expected : vfx::default_blocks()) {
        SCOPED_TRACE(expected.type);
        const auto* made_by = vs_object_factory().find(id_of(expected.type.c_str()));
        ASSERT_NE(made_by, nullptr);
        std::unique_ptr<vs::block> fresh(made_by->object_instance());
        const bytes written =
            vfx::archive_bytes(tagged, [&](u_archive& out) { vfx::write_block_fields(out, expected); });
        EXPECT_EQ(dynamic_of(*fresh), written);
    }
}

TEST_F(block_factory, a_copy_of_an_action_that_has_finished_has_finished_too)
{
    u32 actions = 0;
    for (const u32 id : vs_object_factory().ids()) {
        std::unique_ptr<vs::block> fresh(manager(id).object_instance());
        vs::action* action = fresh->dcast_action();
        if (!action)
            continue;
        SCOPED_TRACE(name_of(id));
        ++actions;
        action->finish_sig = true;
        std::unique_ptr<vs::block> copy(manager(id).clone_instance(fresh.get()));
        EXPECT_TRUE(copy->dcast_action()->finish_sig);
        EXPECT_EQ(active_of(*copy), active_of(*fresh));
    }
    EXPECT_GT(actions, 50u);
}

TEST_F(block_factory, the_two_motion_control_types_differ_only_in_their_id)
{
    const u32 play = id_of("actions/play motion control"), gateway = id_of("actions/gateway");
    std::unique_ptr<vs::block> by_play(manager(play).object_instance());
    std::unique_ptr<vs::block> by_gateway(manager(gateway).object_instance());
    EXPECT_EQ(class_of(*by_play), class_of(*by_gateway));
    EXPECT_EQ(by_play->block_clsid(), play);
    EXPECT_EQ(by_gateway->block_clsid(), gateway);
    EXPECT_EQ(dynamic_of(*by_play), dynamic_of(*by_gateway));
    EXPECT_EQ(active_of(*by_play), active_of(*by_gateway));
}

TEST_F(block_factory, a_copy_of_a_block_of_another_type_is_refused)
{
    std::unique_ptr<vs::block> delay(manager(id_of("logic/delay")).object_instance());
    support::log_capture log;
    EXPECT_EQ(manager(id_of("actions/engine/view distance")).clone_instance(delay.get()), nullptr);
    EXPECT_EQ(manager(id_of("actions/engine/view distance")).clone_instance(nullptr), nullptr);
    EXPECT_TRUE(log.has("! block factory"));
}

// Blocks holding vector records ask for 16 bytes.
class aligned_block final : public vs::block {
public:
    alignas(16) float lane[4] = {};
};

// A factory that runs out of memory.
class failing_manager final : public visual::object_manager_i<vs::block> {
public:
    using object_manager_i::object_manager_i;
    vs::block* object_instance() const override { return nullptr; }
    vs::block* clone_instance(const vs::block*) const override { return nullptr; }
};

TEST_F(block_factory, blocks_are_aligned_and_a_block_that_cannot_be_made_refuses_its_graph)
{
    vs_register_block<aligned_block>("test/aligned", nullptr);
    std::unique_ptr<vs::block> aligned(manager(id_of("test/aligned")).object_instance());
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(aligned.get()) % 16, 0u);

    vs_register_block("test/no memory", nullptr, [](u32 clsid, str_shared path) -> visual::object_manager_i<vs::block>* {
        return new failing_manager(clsid, static_cast<str_shared&&>(path));
    });
    vfx::script_graph graph;
    graph.add(vfx::view_distance_block(10, 20));
    graph.add({"test/no memory", nullptr});
    const bytes written = vfx::archive_bytes(tagged, [&](u_archive& out) { vfx::write_script_graph(out, graph); });
    support::log_capture log;
    vs::core loaded;
    archive_test::reading in(written);
    EXPECT_FALSE(loaded.load(*in, 0, true, false));
    EXPECT_TRUE(loaded.blocks().empty());
    char named[16];
    std::snprintf(named, sizeof(named), "%08X", id_of("test/no memory"));
    EXPECT_TRUE(log.has("! script"));
    EXPECT_TRUE(log.has(named));
}

} // namespace block_factory_cases
