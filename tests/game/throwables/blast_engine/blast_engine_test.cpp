// Placed explosions in the real engine, on the demo level with a few blasts
// and breakable crates of its own added in clear corners of the room: a
// blast goes off four times, 256 ms of engine time apart, each striking a
// crate 1.9 m away with the full 100 and one 4 m away with 55; a static
// wall hides a crate from an ordinary blast but not from a propagated one;
// thirty crates in reach take twenty hits in one frame and ten in the next;
// a game saved between the first and the last blast loads back and blows
// the rest on time; and each explosion goes once its time is over.
//
// Everything is measured in engine time and frames, never in wall time;
// the blasts run in frames of a fixed step. No case reads pixels, so the
// frames draw the cheap picture of the check configuration.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/u_core.h"
#include "demo/throwables/demo_blast.h"
#include "game/throwables/explosion.h"
#include "game/throwables/explosion_manager.h"
#include "game/throwables/explosive.h"
#include "game_data/throwable_writer.h"
#include "level/entity_list_writer.h"
#include "level/level_writer.h"
#include "formats/package_writer.h"
#include "models/model_writer.h"
#include "models/physics_model_writer.h"
#include "models/physics_writers.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "objects/kinds/uobject_static_breakable.h"
#include "objects/spawning/clsid.h"
#include "support/demo_engine.h"
#include "support/engine_frames.h"
#include "support/packed_demo_content.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/engine/timer_queue.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/level/igame_level.h"

namespace blast_engine_test {

// Below the health at which a crate takes no damage.
constexpr float crate_health = 999;

struct spot {
    const char* name;
    u16 id;
    float at[3];
    u8 raycast_type;
    u32 flame_time;
};

// The test's crate model: the demo crate's metre cube on its base, set on the
// floor.
constexpr const char* crate_model = "e2e\\crate";
constexpr spot falloff_spot = {"e2e_falloff", 900, {4, 0.5f, -16}, 0, 1000};
// Twelve blasts over 3 s: a save waits for the hits queued before it, so
// it needs room between the first blast and the last.
constexpr spot saved_spot = {"e2e_saved", 901, {4, 0.5f, -8}, 0, 3000};
constexpr u32 saved_blasts = 12;
constexpr float saved_hit = 55;
constexpr spot wall_spot = {"e2e_wall_ordinary", 902, {-14, 0.5f, -16}, 0, 1000};
constexpr spot wall_spread_spot = {"e2e_wall_spread", 903, {-14, 0.5f, 14}, 2, 1000};
// One blast ("flame_time" 1: only the blast at +0).
constexpr spot ring_spot = {"e2e_ring", 904, {14, 0.5f, 2}, 2, 1};
constexpr u32 ring_crates = 30;
constexpr float ring_radius = 3;
constexpr float ring_scale = 0.4f;

vfx::explosive_data_record blast_record(const spot& s)
{
    vfx::explosive_data_record blast;
    blast.blast_radius_min = 2;
    blast.blast_radius_max = 6;
    blast.blast_hit_min = 10;
    blast.blast_hit_max = 100;
    blast.blast_raycast_type = s.raycast_type;
    blast.flame_time = s.flame_time;
    blast.flame_interval = 100;
    blast.frags_num = 12;
    // The fragments fly but strike with no power, so the crates' health
    // shows the blasts alone.
    blast.frag_hit = 0;
    return blast;
}

vfx::entity_fields explosion_entity(const spot& s)
{
    vfx::entity_fields fields;
    fields.spawn = {.class_id = CLSID_EXPLOSION, .id = s.id};
    fields.object.name = s.name;
    for (int axis = 0; axis < 3; ++axis)
        fields.object.pose[3][axis] = s.at[axis];
    fields.kind_data = [s](u_archive& out) { vfx::write_explosion_level_part(out, blast_record(s), s.name); };
    return fields;
}

// A crate on the floor whose centre is `dx`, `dz` from the spot's along it.
vfx::entity_fields crate_entity(u16 id, const std::string& name, const spot& s, float dx, float dz, float scale = 1,
                                bool breakable = true)
{
    const float at[3] = {s.at[0] + dx, 0, s.at[2] + dz};
    vfx::entity_fields crate = vfx::static_prop_entity(id, name, crate_model, at,
                                                       {.flags = 0x05, .breakable = breakable, .health = crate_health});
    for (int axis = 0; axis < 3; ++axis)
        crate.object.pose[axis][axis] = scale;
    return crate;
}

std::vector<vfx::entity_fields> blast_entities()
{
    std::vector<vfx::entity_fields> list;
    for (const spot* s : {&falloff_spot, &saved_spot, &wall_spot, &wall_spread_spot, &ring_spot})
        list.push_back(explosion_entity(*s));
    list.push_back(crate_entity(910, "e2e_falloff_near", falloff_spot, 1.9f, 0));
    list.push_back(crate_entity(911, "e2e_falloff_far", falloff_spot, -4, 0));
    list.push_back(crate_entity(912, "e2e_saved_crate", saved_spot, 4, 0));
    u16 id = 913;
    for (const spot* s : {&wall_spot, &wall_spread_spot}) {
        const std::string name = s->name;
        // A 3 m plain static cube from 1.2 m to 4.2 m out (beyond the
        // probes' metre: a probe that ends on a face may start a ray there
        // that the face does not stop), the crate behind it 5 m out,
        // another in the open 3 m out on the other side.
        list.push_back(crate_entity(id++, name + "_wall", *s, 2.7f, 0, 3, false));
        list.push_back(crate_entity(id++, name + "_hidden", *s, 5, 0));
        list.push_back(crate_entity(id++, name + "_open", *s, -3, 0));
    }
    for (u32 i = 0; i < ring_crates; ++i) {
        const float a = float(i) * 6.2831853f / float(ring_crates);
        list.push_back(crate_entity(u16(950 + i), "e2e_ring_" + std::to_string(i), ring_spot,
                                    ring_radius * std::cos(a), ring_radius * std::sin(a), ring_scale));
    }
    return list;
}

// The test's crate: the demo crate's model, collision box and material, the
// drawn box and the collision box the same, so that rays aimed into its
// bounds meet it.
bool write_test_crate(const std::filesystem::path& tree)
{
    const std::filesystem::path folder = tree / "content" / "meshes" / "e2e";
    return vfx::write_file(folder / "crate.model", vfx::render_model_bytes(vfx::demo_crate_render_model())) &&
           vfx::write_file(folder / "crate.nxcform33x", vfx::nxcform_file(vfx::demo_crate_collision())) &&
           vfx::write_file(folder / "crate.pbi33x", vfx::physics_model_single(vfx::demo_crate_physics()));
}

bool write_blast_content(const std::string& root)
{
    const std::string tree = root + "tree";
    vfx::package_writer writer(root);
    return support::write_demo_tree(tree) && vfx::write_demo_level(tree, blast_entities()) && write_test_crate(tree) &&
           writer.write_folder(tree) && support::write_check_config(root);
}

u32 now()
{
    return engine.timing().engine_time();
}

uobject* find(const std::string& name)
{
    return g_entities ? g_entities->e_find(str_shared(name.c_str())).get() : nullptr;
}

// A crate's health; -1 once it is gone.
float health_of(const std::string& name)
{
    uobject* object = find(name);
    uobject_static_breakable* crate = object ? object->dcast_uobject_static_breakable() : nullptr;
    return crate ? crate->health : -1;
}

float distance(const _vector& a, const float (&b)[3])
{
    const float dx = a.x - b[0], dy = a.y - b[1], dz = a.z - b[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

std::vector<u32> due_times(const serializable_callback& callback)
{
    u_vector<u32> times;
    engine.timing().queue().gettime(callback, times);
    std::vector<u32> out(times.begin(), times.end());
    std::sort(out.begin(), out.end());
    return out;
}

// The real blasts still queued of a placed explosion; empty once it went.
std::vector<u32> real_blasts_due(const std::string& name)
{
    uobject* object = find(name);
    cexplosive* part = object ? object->dcast_cexplosive() : nullptr;
    return part ? due_times(part->on_real_explode_cb()) : std::vector<u32>();
}

void set_off(const std::string& name)
{
    const vfx::explode_action action(g_level->player());
    find(name)->vs_explode(&action, {});
}

bool blasts_done()
{
    return explosion_manager::instance().active().empty() && explosion_manager::instance().prepared().empty();
}

using vfx::blasts_delivered;

// What a run of frames saw of one placed explosion.
struct watch {
    struct sample {
        u32 time;
        std::vector<float> health;
    };
    std::vector<u32> dues;  // every real blast's due time seen, in order
    u32 end_due = 0;        // the explosion's end
    u32 gone_at = 0;        // engine time of the first frame it was gone
    std::vector<sample> samples;
};

// Runs frames until `name` is gone and the last blasts' hits have been
// delivered, sampling the crates' health after each frame. In frames of
// 33 ms: the blasts come 256 ms apart and their explosion goes after some
// seconds of engine time, which frames of wall time would wait out whatever
// they cost; a step that does not divide 256 keeps a blast's due time off
// the frames' times.
bool run_blast(const std::string& name, const std::vector<std::string>& crates, watch& seen)
{
    const support::fixed_frame_time steps(33);
    return support::frames_until(
        [&] {
            if (uobject* object = find(name)) {
                for (u32 due : real_blasts_due(name))
                    if (std::find(seen.dues.begin(), seen.dues.end(), due) == seen.dues.end())
                        seen.dues.push_back(due);
                std::sort(seen.dues.begin(), seen.dues.end());
                const std::vector<u32> end = due_times(object->dcast_cexplosive()->on_explode_end_cb());
                if (!end.empty())
                    seen.end_due = end.front();
            } else if (seen.gone_at == 0) {
                seen.gone_at = now();
            }
            watch::sample s{now(), {}};
            for (const std::string& crate : crates)
                s.health.push_back(health_of(crate));
            seen.samples.push_back(s);
            return seen.gone_at != 0 && blasts_delivered();
        },
        20000);
}

class blast_engine : public support::demo_engine<&write_blast_content> {
protected:
    void SetUp() override
    {
        if (!support::level_running()) {
            ASSERT_TRUE(support::start_demo_level_for_saves()) << "the demo level did not start";
        }
        ASSERT_TRUE(support::frames_until(blasts_done, 200));
    }
};

TEST_F(blast_engine, a_placed_explosion_blasts_four_times_striking_by_distance_and_goes)
{
    ASSERT_NE(find(falloff_spot.name), nullptr);
    // A copy: the record goes with the explosion.
    const explosive_data blast = static_cast<explosion*>(find(falloff_spot.name))->blast();
    EXPECT_EQ(blast.flame_interval, 256u) << "raised to the least interval";
    EXPECT_NEAR(distance(find("e2e_falloff_near")->center(), falloff_spot.at), 1.9f, 1e-3f);
    EXPECT_NEAR(distance(find("e2e_falloff_far")->center(), falloff_spot.at), 4, 1e-3f);

    const u32 set_at = now();
    set_off(falloff_spot.name);
    watch seen;
    ASSERT_TRUE(run_blast(falloff_spot.name, {"e2e_falloff_near", "e2e_falloff_far"}, seen));

    ASSERT_EQ(seen.dues.size(), 4u);
    EXPECT_GE(seen.dues[0], set_at);
    for (u32 i = 0; i < 4; ++i)
        EXPECT_EQ(seen.dues[i] - seen.dues[0], 256 * i) << "blast " << i;
    EXPECT_EQ(blast.explode_duration_max, 1024u) << "raised to cover every real blast";
    EXPECT_EQ(seen.end_due, set_at + blast.explode_duration_max) << "from the deadline, not from its late call";
    EXPECT_GE(seen.gone_at, seen.end_due) << "the explosion went when its time was over, not before";
    EXPECT_EQ(find(falloff_spot.name), nullptr);

    // Four blasts: 100 each at 1.9 m (within the smaller radius), 55 at
    // 4 m (halfway to the outer radius); none delivered before its time.
    const watch::sample& last = seen.samples.back();
    EXPECT_NEAR(last.health[0], crate_health - 400, 1e-2f);
    EXPECT_NEAR(last.health[1], crate_health - 220, 1e-2f);
    for (const watch::sample& s : seen.samples) {
        const float blasts_due = float(std::count_if(seen.dues.begin(), seen.dues.end(), [&](u32 due) { return due < s.time; }));
        EXPECT_LE(crate_health - s.health[0], 100 * blasts_due + 1e-2f) << "at " << s.time - seen.dues[0] << " ms";
        EXPECT_LE(crate_health - s.health[1], 55 * blasts_due + 1e-2f) << "at " << s.time - seen.dues[0] << " ms";
    }
}

TEST_F(blast_engine, a_wall_hides_a_crate_from_an_ordinary_blast_but_not_from_a_propagated_one)
{
    struct wall_case {
        const spot* s;
        bool hidden_struck;
    };
    const wall_case cases[] = {{&wall_spot, false}, {&wall_spread_spot, true}};
    for (const wall_case& c : cases) {
        const std::string name = c.s->name;
        SCOPED_TRACE(name);
        ASSERT_NE(find(name), nullptr);
        set_off(name);
        watch seen;
        ASSERT_TRUE(run_blast(name, {name + "_hidden", name + "_open"}, seen));
        const watch::sample& last = seen.samples.back();
        // 5 m out: a quarter of the way from the outer radius, 32.5 a blast.
        if (c.hidden_struck)
            EXPECT_NEAR(last.health[0], crate_health - 4 * 32.5f, 1e-2f);
        else
            EXPECT_EQ(last.health[0], crate_health);
        EXPECT_NEAR(last.health[1], crate_health - 4 * 77.5f, 1e-2f) << "3 m out in the open";
    }
}

TEST_F(blast_engine, thirty_crates_in_reach_take_twenty_hits_in_one_frame_and_ten_in_the_next)
{
    ASSERT_NE(find(ring_spot.name), nullptr);
    std::vector<std::string> crates;
    for (u32 i = 0; i < ring_crates; ++i)
        crates.push_back("e2e_ring_" + std::to_string(i));
    const u32 hits_before = explosion_manager::instance().hits_delivered();
    u32 hits_seen = hits_before;
    std::vector<u32> hits_per_frame;
    // In frames of 33 ms, as run_blast's: the explosion goes after its
    // engine time.
    const support::fixed_frame_time steps(33);
    set_off(ring_spot.name);
    ASSERT_TRUE(support::frames_until(
        [&] {
            const u32 hits = explosion_manager::instance().hits_delivered();
            if (hits != hits_seen)
                hits_per_frame.push_back(hits - hits_seen);
            hits_seen = hits;
            return find(ring_spot.name) == nullptr && blasts_delivered();
        },
        20000));
    EXPECT_EQ(hits_per_frame, (std::vector<u32>{20, 10}));
    for (const std::string& crate : crates) {
        const float d = distance(find(crate)->center(), ring_spot.at);
        const float k = (6 - d) / 4;
        EXPECT_NEAR(health_of(crate), crate_health - (10 + 90 * k), 1e-2f) << crate << " struck once";
    }
}

// The game is saved after the first blast struck and before the last one:
// the save holds the remaining blasts' times, the load brings them back
// due their remaining time after it, and they strike as before.
TEST_F(blast_engine, a_save_between_the_blasts_loads_back_and_blows_the_rest_on_time)
{
    const std::string name = saved_spot.name;
    const std::string crate = "e2e_saved_crate";
    ASSERT_NE(find(name), nullptr);
    set_off(name);
    ASSERT_TRUE(support::frames_until([&] { return health_of(crate) < crate_health; }, 20000))
        << "the first blast never struck";
    ASSERT_TRUE(support::save_ready());
    console()->execute("gamesave blasts");
    std::vector<u32> due_before_save;
    ASSERT_TRUE(support::frames_until(
        [&] {
            if (g_game->serial_state != igame::serial_save_requested)
                return true;
            due_before_save = real_blasts_due(name);
            return false;
        },
        200));
    // The save was built at the start of this frame, at this engine time; a
    // blast due within the frame may have gone after the save was built.
    const u32 saved_at = now();
    std::vector<u32> remaining_at_save;
    for (u32 due : real_blasts_due(name))
        remaining_at_save.push_back(due - saved_at);
    ASSERT_FALSE(remaining_at_save.empty()) << "every blast had gone before the save was built";
    const std::string file = std::string(core.edition().c_str()) + "_blasts";
    ASSERT_TRUE(support::save_file_written(file)) << "no save file";
    watch live;
    ASSERT_TRUE(run_blast(name, {crate}, live));
    EXPECT_NEAR(live.samples.back().health[0], crate_health - saved_blasts * saved_hit, 1e-2f)
        << "the running game blew them all";

    console()->execute("gameload blasts");
    ASSERT_TRUE(support::frames_until(
        [] { return g_game->serial_state == igame::serial_idle && g_level && g_level->loaded_from_save; }, 20000))
        << "the load did not finish";
    const u32 loaded_at = now();
    ASSERT_NE(find(name), nullptr) << "the explosion came back with the save";
    const std::vector<u32> due_after_load = real_blasts_due(name);
    const float loaded_health = health_of(crate);
    ASSERT_GE(due_after_load.size(), remaining_at_save.size()) << "the blasts still to come at the save";
    ASSERT_LE(due_after_load.size(), std::max(due_before_save.size(), remaining_at_save.size()));
    // The latest ones are those left after the save's frame.
    const u32 skip = u32(due_after_load.size() - remaining_at_save.size());
    for (u32 i = 0; i < remaining_at_save.size(); ++i)
        EXPECT_LE(due_after_load[skip + i] - loaded_at, remaining_at_save[i])
            << "blast " << i << ": its remaining time re-based to the load, less what ran since";
    watch loaded;
    ASSERT_TRUE(run_blast(name, {crate}, loaded));
    EXPECT_NEAR(loaded.samples.back().health[0], loaded_health - saved_hit * float(due_after_load.size()), 1e-2f)
        << "each blast left after the load struck the crate once";
    for (const watch::sample& s : loaded.samples) {
        const float blasts_due = float(std::count_if(due_after_load.begin(), due_after_load.end(),
                                                     [&](u32 due) { return due < s.time; }));
        EXPECT_LE(loaded_health - s.health[0], saved_hit * blasts_due + 1e-2f) << "none before its time";
    }
    EXPECT_GE(loaded.gone_at, loaded.end_due);
}

} // namespace blast_engine_test
