// The level's services in the real engine: a level written by the tools'
// level writer (a typed zone and 249 probes, 250 entities) is set up by the
// entity registry and runs in the two-thread frame loop. A sound reported
// in frame N reaches the probes near it at the start of frame N + 1; the
// use-flag pass goes through the registry a hundred entries a frame from
// frame 5 on; the zone's objects reach the level's triggers of its type;
// a clone requested in the game frame is made in the next serial step.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/content_writers.h"
#include "game/level/network_doubles.h"
#include "game/level/sound_doubles.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"
#include "level/level_state_writers.h"
#include "level/level_writer.h"
#include "formats/package_writer.h"
#include "game/level/level_sound_events.h"
#include "objects/entities/entities_server.h"
#include "objects/kinds/uobject_zone.h"
#include "objects/spawning/clsid.h"
#include "objects/vs/itrigger_zone.h"
#include "physics/world/hit_trigger.h"
#include "support/engine_environment.h"
#include "support/level_doubles.h"
#include "vEdiroz/engine/cengine.h"

namespace {

using namespace sound_test;

constexpr u32 probe_class = 0x7E575E01u;
constexpr u16 first_probe = 300;
constexpr u32 probe_count = 249;
constexpr u16 zone_id = first_probe + probe_count;  // the last entry of the registry
constexpr u8 zone_type = 3;

// Hears sounds and counts its use-flag refreshes.
class probe_kind : public hearer_kind {
public:
    void try_update_use_flags(u32) override { ++use_visits; }
    std::atomic<u32> use_visits{0};
};
using probe = uobject_t<probe_kind, 0, 25>;

vfx::entity_fields probe_at(u16 id, float x)
{
    vfx::entity_fields fields;
    fields.spawn = {.class_id = probe_class, .id = id};
    fields.object.name = "probe" + std::to_string(id);
    fields.object.pose[3][0] = x;
    return fields;
}

// Probes 3 m apart along x from the origin; the zone far off.
bool write_services_level(const std::string& root)
{
    std::vector<vfx::entity_fields> entities;
    for (u32 i = 0; i < probe_count; ++i)
        entities.push_back(probe_at(u16(first_probe + i), 3.0f * float(i)));
    entities.push_back(vfx::zone_entity(zone_id, "zone", {-100, 0, 0}, {}, zone_type));
    const std::vector<vfx::content_file> files = {
        {"content\\maps\\svc\\level", vfx::level_description(1u), false},
        {"content\\maps\\svc\\level.bin", vfx::level_file(vfx::level_bin_data(vfx::level_startup(), entities)), false},
    };
    vfx::package_writer writer(root);
    return writer.write_base({{"content0", {"svc"}, files}});
}

const auto* const s_engine =
    ::testing::AddGlobalTestEnvironment(new support::engine_environment(write_services_level));

class services_game final : public igame {
public:
    void menu_mode(bool) override {}
    void on_next_level(const char*) override {}
    void save_player(const str_shared&) override {}
    void save_only_player(const str_shared&) override {}
    float sound_range(u32 position) const override { return position == 0 ? 10.0f : 0.0f; }
    // As the game does: the registry's physics pass (trigger reports) at
    // the end of the game frame.
    void on_frame() override
    {
        igame::on_frame();
        if (g_entities)
            g_entities->perform_deff_actions_physics(0);
    }
};

class type_trigger final : public vs::itrigger_zone {
public:
    explicit type_trigger(u8 type) : m_type(type) {}
    u8 zone_type() const override { return m_type; }
    void on_enter(const gtl::weak_ptr<uobject>& object) override { entered.push_back(object.get()); }
    void on_leave(const gtl::weak_ptr<uobject>& object) override { left.push_back(object.get()); }
    std::vector<uobject*> entered, left;

private:
    u8 m_type;
};

// Asks for a clone from inside the game frame.
struct alignas(8) clone_request {
    void request() { g_level->add_serial_clone(source, holder, 2, 0, 1); }
    gtl::weak_ptr<uobject> source, holder;
};

class level_services : public ::testing::Test {
protected:
    void SetUp() override
    {
        static const bool installed = obj_factory().register_constructor(
            new support::shared_record_manager<probe>(probe_class));
        ASSERT_TRUE(installed);
        g_game = &game;
        previous_sound = g_sound;
        previous_database = g_spatial_space;
        g_sound = &sounds;
        g_spatial_space = &database;
        unet = &network;
        registry = new entities_server;
        g_entities = registry;
        registry->map_setup("svc", nullptr);
        engine.set_state(cengine::state_running);
        engine.run_prepare();
    }
    void TearDown() override
    {
        engine.run_unprepare();
        registry->disconnect();
        g_entities = nullptr;
        delete registry;
        unet = nullptr;
        g_sound = previous_sound;
        g_spatial_space = previous_database;
        g_game = nullptr;
    }

    probe* probe_at_index(u32 i) { return static_cast<probe*>(registry->e_find_simple(u16(first_probe + i)).get()); }
    // NPC bodies raise their hearing bit while alive; the probes are told.
    void let_probes_hear()
    {
        for (u32 i = 0; i < probe_count; ++i)
            probe_at_index(i)->type_flags.fetch_or(u16(level_sound_events::hearing_mask));
    }
    // "first-last" runs of the probes the last frame refreshed.
    std::vector<std::string> use_runs()
    {
        std::vector<std::string> runs;
        int first = -1;
        for (int i = 0; i <= int(probe_count); ++i) {
            const bool seen = i < int(probe_count) && probe_at_index(u32(i))->use_visits.exchange(0) != 0;
            if (seen && first < 0)
                first = i;
            if (!seen && first >= 0) {
                runs.push_back(std::to_string(first) + "-" + std::to_string(i - 1));
                first = -1;
            }
        }
        return runs;
    }

    services_game game;
    queued_sounds sounds;
    uSpatialDB database;
    level_test::clone_network network;
    level_test::clone_world world;
    entities_server* registry = nullptr;
    usound::manager* previous_sound = nullptr;
    uSpatialDB* previous_database = nullptr;
};

TEST_F(level_services, the_frame_loop_runs_sounds_use_flags_zones_and_clones)
{
    ASSERT_NE(g_level, nullptr);
    ASSERT_EQ(registry->size(), 250u);
    let_probes_hear();
    ASSERT_EQ(g_level->typed_zones.size(), 1u);
    type_trigger mine(zone_type), other(zone_type + 1);
    EXPECT_FALSE(g_level->register_trigger(&mine));
    EXPECT_FALSE(g_level->register_trigger(&other));

    // Frames 1 to 4: no use-flag pass yet.
    for (int frame = 1; frame <= 4; ++frame)
        engine.run_primary();
    EXPECT_TRUE(use_runs().empty());

    // Frame 5: a sound at the origin and a probe touching the zone.
    sounds.report(point_event(0, {0, 0, 0}));
    uobject* zone = registry->e_find_simple(zone_id).get();
    probe* first = probe_at_index(0);
    EXPECT_TRUE(registry->register_trigger(uobject::object_ref(zone),
                                           hit_trigger{uobject::object_ref(first), hit_trigger::touch_began}));
    engine.run_primary();
    EXPECT_EQ(use_runs(), (std::vector<std::string>{"0-99"}));
    EXPECT_TRUE(first->heard_list.empty()) << "heard only at the start of the next frame";
    EXPECT_EQ(mine.entered, std::vector<uobject*>{first});
    EXPECT_TRUE(other.entered.empty());
    EXPECT_TRUE(g_level->process_zone_check(uobject::object_ref(first), zone_type));

    // Frame 6: the probes within 10 m hear it.
    engine.run_primary();
    EXPECT_EQ(use_runs(), (std::vector<std::string>{"100-199"}));
    const float expected[] = {1.0f, 0.7f, 0.4f, 0.1f};
    for (u32 i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        probe* each = probe_at_index(i);
        ASSERT_EQ(each->heard_list.size(), i < 4 ? 1u : 0u);
        if (i < 4) {
            EXPECT_NEAR(each->heard_list[0].loudness, expected[i], 1e-3f);
            EXPECT_NEAR(each->heard_list[0].distance, 3.0f * float(i), 2e-3f);
        }
    }

    // Frame 7: the pass wraps; a clone is asked for in the game frame.
    clone_request clone{uobject::object_ref(probe_at_index(10)), uobject::object_ref(probe_at_index(20))};
    g_game->frame_callbacks.add(serializable_callback::bind<&clone_request::request>(&clone, 0));
    engine.run_primary();
    EXPECT_EQ(use_runs(), (std::vector<std::string>{"0-49", "200-248"}));
    ASSERT_EQ(network.sent.size(), 1u);
    EXPECT_EQ(network.clones_queued(), 1u);
    EXPECT_EQ(registry->size(), 250u) << "nothing copied in the game frame";

    // Frame 8: the serial step makes the copies under the reserved ids.
    engine.run_primary();
    EXPECT_EQ(network.clones_queued(), 0u);
    EXPECT_EQ(registry->size(), 252u);
    for (const entities_core::clone_item& item : network.sent[0]) {
        if (item.is_marker())
            continue;
        uobject* copy = registry->e_find_simple(item.clone_id).get();
        ASSERT_NE(copy, nullptr);
        EXPECT_GT(item.clone_id, zone_id);
        EXPECT_EQ(copy->name(), probe_at_index(10)->name());
        EXPECT_EQ(copy->parent.get(), probe_at_index(20));
    }
    g_level->unregister_trigger(&mine);
    g_level->unregister_trigger(&other);
}

} // namespace
