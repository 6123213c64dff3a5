// Lockers and conditions in the real engine: the demo level "000" with two
// more script holders, run frame by frame in this process and saved and
// loaded back in place by console lines. A locker's held-back pass queued
// while the save is built travels in the save and fires after the load; a
// condition whose evaluation is pending when its graph unloads fires
// nothing.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/archive/serializable_callback.h"
#include "core/archive/u_archive.h"
#include "core/fs/compression.h"
#include "core/u_core.h"
#include "game/weapons/rifles/weapon_5_45.h"
#include "level/entity_list_writer.h"
#include "level/level_state_writers.h"
#include "level/level_writer.h"
#include "level/script_writer.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "objects/vs/vs_core.h"
#include "objects/vs/vs_object_factory.h"
#include "support/demo_engine.h"
#include "support/engine_frames.h"
#include "support/line_journal.h"
#include "support/packed_demo_content.h"
#include "vEdiroz/console/console.h"
#include "objects/vs/vs_base_action.h"
#include "vs_blocks/logic/vs_conditions.h"
#include "vs_blocks/logic/vs_locker.h"

namespace {

// The marks the graphs' blocks made.
support::line_journal s_marks;

// Notes its label inside the signal.
class logic_mark : public vs::simple_action {
public:
    void load_dynamic(u_archive& in, u16 version) override
    {
        simple_action::load_dynamic(in, version);
        label = in.r_str(0, "label");
    }
    void save_dynamic(u_archive& out) const override
    {
        simple_action::save_dynamic(out);
        out.w_str(0, "label", "stringz", label);
    }
    void do_activate() override { s_marks.add(label.c_str()); }
    str_shared label;
};

// Fires "finish" when its queued activation runs.
class logic_step : public vs::base_action {
public:
    void on_activate() override
    {
        base_action::on_activate();
        on_end();
    }
};

vfx::script_block mark_block(const char* label)
{
    return {"test/logic mark", [label](u_archive& out) { out.w_str(0, "label", "stringz", str_shared(label)); }};
}

constexpr u16 gate_id = 40;
constexpr u16 condition_id = 41;
constexpr s16 gate_step = 0, gate_locker = 1;
constexpr s16 condition_block = 0;

// The step's finish passes through a locker that closes behind the pass
// and holds it back to the next processing point.
vfx::script_graph gate_graph()
{
    vfx::script_graph graph;
    const s16 step = graph.add({"test/logic step", {}});
    const s16 gate = graph.add(vfx::locker_block("logic/locker_base", vs::locker::flag_lock_on_pass |
                                                                          vs::locker::flag_deferred));
    graph.link(step, 0, gate, 0);
    graph.link(gate, 0, graph.add(mark_block("locker out")), 0);
    EXPECT_EQ(step, gate_step);
    EXPECT_EQ(gate, gate_locker);
    return graph;
}

vfx::script_graph condition_graph()
{
    vfx::script_graph graph;
    const s16 either = graph.add(vfx::condition_block("logic/or-2", false));
    graph.link(either, 0, graph.add(mark_block("condition then")), 0);
    graph.link(either, 1, graph.add(mark_block("condition else")), 0);
    EXPECT_EQ(either, condition_block);
    return graph;
}

vfx::entity_fields holder(u16 id, const char* name, vfx::script_graph (*graph)())
{
    return vfx::with_graph(vfx::script_holder_entity(id, name, {0, 0, float(id)}), graph);
}

bool write_content(const std::string& root)
{
    return support::write_packed_demo_content_with(
        root, {holder(gate_id, "logic_gate", gate_graph), holder(condition_id, "logic_condition", condition_graph)}) &&
           support::write_check_config(root);
}

vs::core* graph_of(u16 id)
{
    uobject* object = g_entities ? g_entities->e_find(id).get() : nullptr;
    return object ? object->vs_vs() : nullptr;
}

template <class T>
T& block_of(u16 id, s16 index)
{
    return static_cast<T&>(*graph_of(id)->blocks()[u32(index)]);
}

// The frame calls that are queued anew after every update by design, not
// left behind: each 5.45 rifle of the player (the demo player carries one)
// refreshes its view model's cartridge textures at the next processing.
u32 rifle_texture_refreshes()
{
    const char* target = weapon_5_45::textures_call_target;
    const serializable_callback::function_type refresh =
        serializable_calltarget_registry_instance().function(compression::crc32(target, std::strlen(target)));
    u32 count = 0;
    g_entities->e_walk(0, [&](uobject* object) {
        if (object && object->dcast_weapon_5_45() &&
            g_game->frame_callbacks.exist(serializable_callback(object, serializable_callback::mark_object, refresh)))
            ++count;
        return true;
    });
    return count;
}

class logic_flow : public support::demo_engine<&write_content> {
protected:
    static void SetUpTestSuite()
    {
        demo_engine::SetUpTestSuite();
        vs_register_block<logic_mark>("test/logic mark", nullptr);
        vs_register_block<logic_step>("test/logic step", nullptr);
        ASSERT_TRUE(support::start_demo_level_for_saves()) << "the demo level did not start";
    }
};

TEST_F(logic_flow, a_locker_pass_held_while_the_game_saves_fires_after_the_load)
{
    ASSERT_NE(graph_of(gate_id), nullptr);
    // The step's activation runs at the processing point before the save
    // is built; the pass it sends the locker waits past it, in the save.
    block_of<logic_step>(gate_id, gate_step).activate();
    ASSERT_TRUE(support::save_ready());
    console()->execute("gamesave demo");
    ASSERT_TRUE(support::frames_until([] { return g_game->serial_state != igame::serial_save_requested; }, 200));
    const std::string file = std::string(core.edition().c_str()) + "_demo";
    ASSERT_TRUE(support::save_file_written(file)) << "no save file";
    support::frames(3);
    EXPECT_EQ(s_marks.count("locker out"), 1) << "the running game fired the pass after the save";
    EXPECT_TRUE(block_of<vs::locker>(gate_id, gate_locker).is_locked());

    console()->execute("gameload demo");
    ASSERT_TRUE(support::frames_until(
        [] { return support::level_running() && g_level->loaded_from_save && g_level->frames_since_load > 8; }, 20000))
        << "the load did not finish";
    EXPECT_EQ(s_marks.count("locker out"), 2) << "the saved pass fired after the load";
    const vs::locker& gate = block_of<vs::locker>(gate_id, gate_locker);
    EXPECT_TRUE(gate.is_locked()) << "the gate closed before the save";
    EXPECT_EQ(gate.added, 0u);
    // Other objects of the loaded level queue frame calls of their own in
    // its first frames (a firearm's magazine check): none may stay.
    EXPECT_TRUE(support::frames_until(
        [] { return g_game->frame_callbacks.pending() == rifle_texture_refreshes(); }, 600))
        << g_game->frame_callbacks.pending() << " frame calls left, " << rifle_texture_refreshes()
        << " of them the rifles' texture refreshes";
}

TEST_F(logic_flow, a_condition_evaluation_pending_when_its_graph_unloads_fires_nothing)
{
    ASSERT_NE(graph_of(condition_id), nullptr);
    auto& either = block_of<vs::or_2>(condition_id, condition_block);
    either.set_1();
    either.activate();
    support::frames_for(std::chrono::milliseconds(20));
    EXPECT_EQ(s_marks.count("condition then"), 1) << "an evaluation one frame on";

    either.activate();
    const u32 queued = engine.timing().queue().size();
    graph_of(condition_id)->unload();
    EXPECT_EQ(engine.timing().queue().size(), queued - 1);
    support::frames_for(std::chrono::milliseconds(20));
    EXPECT_EQ(s_marks.count("condition then"), 1);
    EXPECT_EQ(s_marks.count("condition else"), 0);
}

} // namespace
