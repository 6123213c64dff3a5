// Zone and animation-event triggers in the real engine: the demo level
// "000" with one more script holder, whose zone trigger on the demo zone
// and animation-event trigger on the demo effect mark what they hear. A
// stand-in for the physics world reports the contacts of an object the
// test moves through the zone, as the physics world's trigger callback
// does; the zone trigger's reaction count travels through "gamesave" and
// "gameload" run as console lines.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "animation/motion/time_tag.h"
#include "core/u_core.h"
#include "level/entity_list_writer.h"
#include "vEdiroz/game/igame.h"
#include "level/level_state_writers.h"
#include "level/level_writer.h"
#include "physics/world/hit_trigger.h"
#include "level/script_writer.h"
#include "objects/effects/uobject_effect.h"
#include "objects/entities/entities_core.h"
#include "objects/kinds/uobject_zone.h"
#include "objects/vs/vs_core.h"
#include "objects/vs/vs_object_factory.h"
#include "support/demo_engine.h"
#include "support/engine_frames.h"
#include "support/journal_mark.h"
#include "support/line_journal.h"
#include "support/packed_demo_content.h"
#include "vEdiroz/console/console.h"
#include "objects/vs/vs_base_action.h"
#include "vs_blocks/triggers/vs_zone_triggers.h"

namespace {

using strings = std::vector<std::string>;

// What the marks heard, in order.
support::line_journal s_journal;

using mark = support::journal_mark<s_journal>;

vfx::script_block mark_block(const char* label)
{
    return support::journal_mark_block("test/mark", label);
}

constexpr u16 probe_id = 21;
constexpr u16 walker_id = 4;  // the demo puppet
constexpr s16 probe_zone_trigger = 0;

vfx::script_graph probe_graph()
{
    vfx::script_graph graph;
    const s16 zone = graph.add(vfx::zone_trigger_block(true, 3, vfx::demo_zone_id));
    const s16 anim = graph.add(vfx::anim_event_block(true, vfx::demo_effect_id, "step"));
    graph.link(zone, 0, graph.add(mark_block("enter")), 0);
    graph.link(zone, 1, graph.add(mark_block("leave")), 0);
    graph.link(anim, 0, graph.add(mark_block("step")), 0);
    return graph;
}

bool write_content(const std::string& root)
{
    vfx::entity_fields probe =
        vfx::with_graph(vfx::script_holder_entity(probe_id, "zone_probe", {0, 0, -2}), probe_graph);
    return support::write_packed_demo_content_with(root, {probe}) && support::write_check_config(root);
}

uobject* object_of(u16 id)
{
    return g_entities ? g_entities->e_find(id).get() : nullptr;
}

vs::trigger_zone* probe_zone_trigger_in_level()
{
    uobject* probe = object_of(probe_id);
    vs::core* graph = probe ? probe->vs_vs() : nullptr;
    return graph ? static_cast<vs::trigger_zone*>(graph->blocks()[u32(probe_zone_trigger)]) : nullptr;
}

// Stands in for the physics world, which this build does not run: after the
// test moves an object, it finds whether the object's ball touches the
// zone's (the demo zone's form is a box of half size 1 about its origin, here taken as a ball of
// radius 1 about its origin) and reports a change through the zone's
// ph_on_trigger; the registry's physics pass of the next frame hands it to
// the zone on the game thread.
class trigger_world {
public:
    static constexpr float zone_reach = 1.0f + 0.5f;

    void move(uobject& object, uobject_zone& zone, const _vector& position)
    {
        _matrix pose = object.xform;
        pose.c = position;
        object.force_transform(pose, 0);
        const _vector& centre = zone.xform.c;
        const float dx = position.x - centre.x, dy = position.y - centre.y, dz = position.z - centre.z;
        const bool now = dx * dx + dy * dy + dz * dz <= zone_reach * zone_reach;
        if (now == (m_touching.count(&object) > 0))
            return;
        if (now)
            m_touching.insert(&object);
        else
            m_touching.erase(&object);
        zone.ph_on_trigger(
            hit_trigger{uobject::object_ref(&object), now ? hit_trigger::touch_began : hit_trigger::touch_ended});
    }
    // A loaded level rebuilds its objects: nothing touches anything yet.
    void forget() { m_touching.clear(); }

private:
    std::set<const uobject*> m_touching;
};

class zone_demo : public support::demo_engine<&write_content> {
protected:
    static void SetUpTestSuite()
    {
        demo_engine::SetUpTestSuite();
        vs_register_block<mark>("test/mark", nullptr);
    }

    // The walker steps into the zone or out of it, and a frame passes.
    void walk(bool inside)
    {
        uobject* walker = object_of(walker_id);
        uobject* zone = object_of(vfx::demo_zone_id);
        ASSERT_TRUE(walker && zone && zone->dcast_uobject_zone());
        const _vector spot = inside ? zone->xform.c : _vector{0, 0, 8, 1};
        physics.move(*walker, *zone->dcast_uobject_zone(), spot);
        support::frames(2);
    }

    trigger_world physics;
};

TEST_F(zone_demo, the_zone_trigger_counts_across_a_save_and_the_effect_event_fires)
{
    // In frames of 33 ms: each of the three level starts holds its loading
    // screen for a second of engine time, and a packed save is written once
    // the player has lived 5 s of it: eight seconds in 240 frames, not in
    // the thousand and more of a quiet machine.
    const support::fixed_frame_time steps(33);
    ASSERT_TRUE(support::end_start_up_profile_load()) << "the start-up profile never loaded";
    ASSERT_TRUE(support::start_demo_level(6)) << "the demo level did not start";
    ASSERT_NE(probe_zone_trigger_in_level(), nullptr);
    uobject* zone = object_of(vfx::demo_zone_id);
    ASSERT_TRUE(zone && zone->dcast_uobject_zone());
    EXPECT_EQ(zone->dcast_uobject_zone()->listeners.size(), 2u) << "the probe's trigger and the demo's own";

    walk(true);
    walk(false);
    EXPECT_EQ(s_journal.lines(), (strings{"enter", "leave"}));
    EXPECT_EQ(probe_zone_trigger_in_level()->reaction_count, 1);

    ASSERT_TRUE(support::save_ready());
    console()->execute("gamesave demo");
    ASSERT_TRUE(support::frames_until([] { return g_game->serial_state != igame::serial_save_requested; }, 200));
    const std::string file = std::string(core.edition().c_str()) + "_demo";
    ASSERT_TRUE(support::save_file_written(file)) << "no save file";
    probe_zone_trigger_in_level()->reaction_count = 5;  // what the load must undo

    console()->execute("gameload demo");
    ASSERT_TRUE(support::frames_until([] { return support::level_running() && g_level->loaded_from_save; }, 20000))
        << "the load did not finish";
    ASSERT_TRUE(support::frames_until([] { return g_level->frames_since_load > 6; }, 200));
    ASSERT_NE(probe_zone_trigger_in_level(), nullptr);
    EXPECT_EQ(probe_zone_trigger_in_level()->reaction_count, 1) << "the saved count";

    physics.forget();
    walk(true);
    walk(false);
    EXPECT_EQ(s_journal.lines(), (strings{"enter", "leave", "enter"})) << "the last reaction used on entering";

    auto* effect = object_of(vfx::demo_effect_id) ? object_of(vfx::demo_effect_id)->dcast_uobject_effect() : nullptr;
    ASSERT_NE(effect, nullptr);
    effect->on_event(uskeleton::time_tag{0.25f, str_shared("jump"), 0}, 0.25f, 1.0f);
    effect->on_event(uskeleton::time_tag{0.5f, str_shared("step"), 0}, 0.5f, 1.0f);
    EXPECT_EQ(s_journal.lines(), (strings{"enter", "leave", "enter", "step"}));
}

} // namespace
