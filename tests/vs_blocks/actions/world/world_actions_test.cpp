// The actions that hit, push and change the world: what each hands its
// targets (hits with their initiator, explosions, forces, attractions with
// their satellites, collision groups, the aura's flags, model names with a
// texture preset), "finish" after the first target, the environment
// change's blend (a negative time switches at once), the prestream's
// serial step and its cut list, the lightning's transform and length, and
// every record read back as written.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../../trigger_world.h"
#include "../block_round_trip.h"
#include "../action_world.h"
#include "environment_double.h"
#include "core/fs/compression.h"
#include "core/math/urandom.h"
#include "game/monsters/ameba.h"
#include "game/world/level_environment.h"
#include "level/world_action_writer.h"
#include "objects/base/object_doubles.h"
#include "support/log_capture.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/engine/timer_queue.h"
#include "vEdiroz/game/environment.h"
#include "vs_blocks/actions/world/vs_hit_actions.h"
#include "vs_blocks/actions/world/vs_lightning_actions.h"
#include "vs_blocks/actions/world/vs_look_actions.h"
#include "vs_blocks/actions/world/vs_physics_actions.h"

namespace world_actions_cases {

using strings = std::vector<std::string>;

std::string name_of(const gtl::weak_ptr<uobject>& object) { return ref_test::name_of(object); }

// Notes what the actions hand it, one line each.
class world_recorder : public uobject {
public:
    bool is_alive() const override { return living; }
    void vs_hit(const vs::iaction_hit* action) override
    {
        // A null initiator leaves an empty name between two spaces, "hit by  head,spine", so a
        // missing initiator still gives a line of its own that can be compared.
        journal.push_back("hit by " + name_of(action->get_initiator()) + " " + action->bones.c_str());
    }
    void vs_explode(const vs::iaction_explode* action, const serializable_vs_callback&) override
    {
        journal.push_back("explode by " + name_of(action->get_initiator()));
    }
    void vs_pforce_add(const vs::iaction_force*) override { journal.push_back("force"); }
    void vs_pforce_remove(const vs::iaction_force*) override { journal.push_back("force off"); }
    void vs_attraction_add(const vs::iaction_attraction* action) override
    {
        std::string line = "pull";
        // Satellites are noted in the order the action returns them, so "pull moon sun" also
        // checks the order in which they were linked.
        for (u32 i = 0; i < action->get_satellites_count(); ++i)
            line.append(" ").append(name_of(action->get_satellite(i)));
        journal.push_back(line);
    }
    void vs_attraction_remove(const vs::iaction_attraction*) override { journal.push_back("pull off"); }
    void vs_clg_group_set(u8 group) override { journal.push_back("group " + std::to_string(group)); }
    void swap_model(const str_shared& name) override { journal.push_back(std::string("model ") + name.c_str()); }

    strings journal;
    bool living = true;
};
using recorder = uobject_t<world_recorder, 1, 25>;

using world_test::environment_double;

// Keeps a reference to each recorder it registers, so a case can read the journals after the
// actions ran, by the reference object_at returns or by the order of creation in `objects`.
class world_actions : public action_test::action_world {
protected:
    // Each object is unregistered while `objects` still holds it, so it is alive for the call. The
    // base teardown comes last because the registry and the game are still used above it.
    void TearDown() override
    {
        for (auto& each : objects)
            registry->e_unregister(uobject::object_ref(each.get()), 0);
        objects.clear();
        game.serial_callbacks.clear();
        trigger_world::TearDown();
    }
    // Makes and registers a recorder under `id`. The returned reference stays good when `objects`
    // grows: the vector moves its pointers, not the recorders. Without `model` the recorder has no
    // model, which the texture preset case relies on.
    recorder& object_at(u16 id, const char* name, const char* model = nullptr)
    {
        gtl::intrusive_ptr<recorder> made(new recorder);
        made->name(str_shared(name));
        if (model)
            made->model = gtl::intrusive_ptr<urender::model>(new object_test::test_model(model));
        // EXPECT and not ASSERT: gtest's fatal checks return without a value, which a function
        // returning a reference cannot do.
        EXPECT_TRUE(registry->e_register(made.get(), id));
        objects.push_back(made);
        return *made;
    }

    std::vector<gtl::intrusive_ptr<recorder>> objects;
};

TEST_F(world_actions, records_read_back_as_written)
{
    using action_test::reads_back;
    reads_back<vs::action_hit>(vfx::hit_action_block(12, 0.5f, "head,spine"));
    reads_back<vs::action_explode>(vfx::explode_action_block(3, 4));
    vfx::force_settings push;
    // Only these three fields are set; the rest of the force settings go out with their defaults.
    push.min_amount = 1, push.max_amount = 2, push.dir[1] = 1;
    reads_back<vs::action_force>(vfx::force_action_block(push));
    reads_back<vs::action_attraction>(vfx::attraction_action_block({1, 11, 10, 0, 10, 0, 2, 4, 0, 1, 0, 1}));
    reads_back<vs::action_collision_group>(vfx::collision_group_action_block(7));
    reads_back<vs::action_lightning>(vfx::lightning_block({.adjust_size = false}));
    reads_back<vs::action_discharge>(vfx::discharge_block({}));
    reads_back<vs::action_change_environment>(vfx::change_environment_block("dusk", 2));
    reads_back<vs::action_change_envmap>(vfx::change_envmap_block("sky\\cube", {0.5f, 1, 1, 1}));
    reads_back<vs::action_change_env_layer>(vfx::change_env_layer_block("hall", "rain"));
    reads_back<vs::action_apply_texture_preset>(vfx::texture_preset_block("rust"));
    reads_back<vs::action_texture_prestream>(vfx::texture_prestream_block({"demo\\crate", "demo\\floor"}));
}

TEST_F(world_actions, a_hit_names_its_initiator_and_finishes_after_the_first_target)
{
    // The order of creation matters: the checks below read objects[0] as the crate and objects[1]
    // as the barrel. The other two only lend their names as initiators.
    object_at(400, "crate");
    object_at(401, "barrel");
    object_at(402, "stored");
    object_at(403, "linked");
    struct row {
        const char* what;
        u16 stored;
        bool pin;
        const char* initiator;
    };
    // 0xFFFF is the stored id that links to nothing. The first row stores 402 and also links the
    // pin to 403, so the name in the journal tells which of the two was used.
    const row rows[] = {
        {"the pin wins over the stored link", 402, true, "linked"},
        {"the stored link without the pin", 402, false, "stored"},
        {"neither: no initiator", 0xFFFF, false, ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // The recorders live through all the rows, so a line left from the former row would break
        // the comparison with a single line.
        for (auto& each : objects)
            each->journal.clear();
        auto& hit = block<vs::action_hit>(vfx::hit_action_block(r.stored, 0, "head,spine"));
        aim(hit.target, 400);
        aim(hit.target, 401);
        if (r.pin)
            aim(hit.initiator_out, 403);
        trigger_test::counter& finished = listen(hit.finish);
        run(graph());
        activate(hit);
        const std::string line = std::string("hit by ") + r.initiator + " head,spine";
        EXPECT_EQ(objects[0]->journal, strings{line});
        EXPECT_EQ(objects[1]->journal, strings{line});
        EXPECT_EQ(finished.count, 1) << "once, after the first target";
    }
    // The whole list is compared in order, so a pin added, renamed or moved fails here. The hit
    // has no "in deactivate": it is over once it was given.
    EXPECT_EQ(trigger_test::pin_names(block<vs::action_hit>(vfx::hit_action_block(0xFFFF, 0, ""))),
              (strings{"in activate", "out target", "out finish", "out initiator"}));
}

// The ameba explodes on its own behalf, whoever the block names, and its
// explosion's timer goes out under its own call target and goes with it.
TEST_F(world_actions, an_ameba_explodes_on_its_own_behalf_and_takes_its_timer_with_it)
{
    // Held here and not in `objects`, because the case has to destroy the monster itself before
    // TearDown.
    gtl::intrusive_ptr<uobject_t<ameba, 0, 25>> monster(new uobject_t<ameba, 0, 25>);
    ASSERT_TRUE(registry->e_register(monster.get(), 420));
    object_at(421, "moon");
    auto& explode = block<vs::action_explode>(vfx::explode_action_block(1, 4));
    aim(explode.target, 420);
    aim(explode.initiator, 421);
    run(graph());
    timer_queue& queue = engine.timing().queue();
    // Taken before the activation, so the last check compares against whatever was queued already
    // and does not need an empty queue.
    const u32 queued = queue.size();
    activate(explode);
    cexplosive& part = monster->explosive();
    EXPECT_EQ(part.source.get(), static_cast<uobject*>(monster.get())) << "not on the block's initiator's behalf";
    EXPECT_NE(part.explode_time(), cexplosive::no_time);
    // The callback is the key by which the queue finds the ameba's own timer among the others, and
    // it has to be made while the monster still lives.
    const serializable_callback start = part.on_explode_cb();
    u_vector<u32> due;
    queue.gettime(start, due);
    EXPECT_EQ(due.size(), 1u);
    const char* target = "ameba:do_on_explode";
    // The registry's code for a function is the crc32 of its text "ameba:do_on_explode", taken
    // over strlen characters and so without the closing zero.
    EXPECT_EQ(serializable_calltarget_registry_instance().code(start.function()),
              compression::crc32(target, std::strlen(target)))
        << "saved under another kind's name";
    // Unregistering comes first, then the reset gives up the case's own reference. `part` and
    // `monster` must not be touched after that; only the queue's size is read.
    registry->e_unregister(uobject::object_ref(monster.get()), 0);
    monster.reset();
    EXPECT_EQ(queue.size(), queued) << "the destroyed ameba's timer stayed queued";
}

TEST_F(world_actions, explode_force_attraction_and_group_reach_their_targets)
{
    recorder& crate = object_at(410, "crate");
    object_at(411, "moon");
    object_at(412, "sun");
    auto& explode = block<vs::action_explode>(vfx::explode_action_block(1, 4));
    aim(explode.target, 410);
    aim(explode.initiator, 411);
    vfx::force_settings push;
    push.min_amount = 10, push.max_amount = 10;
    auto& force = block<vs::action_force>(vfx::force_action_block(push));
    aim(force.target, 410);
    auto& pull = block<vs::action_attraction>(vfx::attraction_action_block({0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1}));
    aim(pull.target, 410);
    aim(pull.satellite, 411);
    aim(pull.satellite, 412);
    auto& group = block<vs::action_collision_group>(vfx::collision_group_action_block(5));
    aim(group.target, 410);
    run(graph());
    // The order of this list is the order of the journal's first four lines, since each block acts
    // within its own activate call.
    for (vs::base_action* each : std::initializer_list<vs::base_action*>{&explode, &force, &pull, &group})
        activate(*each);
    deactivate(force);
    deactivate(pull);
    deactivate(group);
    // Four activations and three deactivations give six lines: deactivating the group block adds
    // none, so the crate stays in group 5. The pull's line names both satellites.
    EXPECT_EQ(crate.journal,
              (strings{"explode by moon", "force", "pull moon sun", "group 5", "force off", "pull off"}));
    // The attraction has no "out finish" while the force has one.
    EXPECT_EQ(trigger_test::pin_names(pull), (strings{"in activate", "in deactivate", "out target", "out satellite"}));
    EXPECT_EQ(trigger_test::pin_names(force), (strings{"in activate", "in deactivate", "out target", "out finish"}));
}

TEST_F(world_actions, the_aura_sets_and_clears_the_drawing_flags_of_living_targets)
{
    recorder& crate = object_at(420, "crate");
    recorder& dead = object_at(421, "dead");
    // Set before anything runs; is_alive answers from this field.
    dead.living = false;
    auto& aura = block<vs::action_aura>(vfx::aura_action_block());
    aim(aura.target, 420);
    trigger_test::counter& finished = listen(aura.finish);
    run(graph());
    activate(aura);
    EXPECT_TRUE(crate.type_flags.load() & query_flag::fixed_sector);
    EXPECT_TRUE(crate.renderable_flags & renderable::flag_direct_parts);
    EXPECT_EQ(u32(crate.vis_next_test), 0xFFFFFFFFu) << "never tested for occlusion again";
    EXPECT_EQ(finished.count, 1);
    deactivate(aura);
    EXPECT_FALSE(crate.type_flags.load() & query_flag::fixed_sector);
    EXPECT_FALSE(crate.renderable_flags & renderable::flag_direct_parts);
    EXPECT_EQ(u32(crate.vis_next_test), 0u) << "tested again on the next frame";

    // execute is called directly, past the graph and the target pin, so the check for a living
    // target is the action's own.
    auto& on_dead = block<vs::action_aura>(vfx::aura_action_block());
    on_dead.execute(gtl::weak_ptr<uobject>(&dead));
    EXPECT_FALSE(dead.type_flags.load() & query_flag::fixed_sector) << "a dead target is left as it is";
}

TEST_F(world_actions, a_texture_preset_swaps_the_modifier_of_the_model_name_and_takes_it_off_again)
{
    struct row {
        const char* model;
        const char* preset;
        strings swaps;
    };
    // The preset replaces what follows the comma after the last "@". "box@worn,clean" becomes
    // "box@worn,rust"; "box" has no "@" part and gets an empty one, "box@,rust"; in "box@a,b@c"
    // the last part is "c", without a comma, so ",rust" is appended. The recorder's swap_model
    // only notes the name and keeps its model, so the deactivation starts from the row's first
    // name too: "box@worn,clean" gives "box@worn". An empty preset gives one line for both calls.
    const row rows[] = {
        {"box@worn,clean", "rust", {"model box@worn,rust", "model box@worn"}},
        {"box", "rust", {"model box@,rust", "model box"}},
        {"box@a,b@c", "rust", {"model box@a,b@c,rust", "model box@a,b@c"}},
        {"box", "", {"model box"}},
    };
    u16 id = 430;
    for (const row& r : rows) {
        SCOPED_TRACE(r.model);
        recorder& crate = object_at(id, "crate", r.model);
        auto& preset = block<vs::action_apply_texture_preset>(vfx::texture_preset_block(r.preset));
        // The id moves on only after the target is linked, so each row has an object of its own
        // and the bare one below gets the first unused id, 434.
        aim(preset.target, id++);
        run(graph());
        activate(preset);
        deactivate(preset);
        EXPECT_EQ(crate.journal, r.swaps);
    }
    recorder& bare = object_at(id, "bare");
    auto& preset = block<vs::action_apply_texture_preset>(vfx::texture_preset_block("rust"));
    preset.execute(gtl::weak_ptr<uobject>(&bare));
    EXPECT_TRUE(bare.journal.empty()) << "no model: nothing";
}

TEST_F(world_actions, the_environment_blends_or_switches_at_once_and_finishes_at_the_blends_end)
{
    environment_double environment;
    // The double takes the place of the global environment while the rows run, and the former
    // pointer is put back after the last of them.
    ienvironment* saved = std::exchange(g_environment, &environment);
    struct row {
        const char* name;
        float seconds;
        bool changed, immediate;
        int finished_at_once;
    };
    // Half a millisecond counts as no blend. A time of -1 s held as unsigned milliseconds would
    // wrap to about 2^32 ms, the 49 days of the note, and NaN fails every ordered comparison, so
    // both need a switch at once. "dawn" blends for 2 s, and its finish waits for the blend's end.
    // "night" makes no change, so its finish stays silent although its time is 0.
    const row rows[] = {
        {"dusk", 0.0005f, true, true, 1},
        {"dusk", -1.0f, true, true, 1},  // not 49 days ahead
        {"dusk", std::numeric_limits<float>::quiet_NaN(), true, true, 1},
        {"dawn", 2.0f, true, false, 0},
        {"night", 0.0f, false, false, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.name) + " " + std::to_string(r.seconds));
        environment.changes.clear();
        auto& change = block<vs::action_change_environment>(vfx::change_environment_block(r.name, r.seconds));
        trigger_test::counter& finished = listen(change.finish);
        run(graph());
        activate(change);
        // Fatal, because changes[0] is read next and must exist.
        ASSERT_EQ(environment.changes.size(), size_t(r.changed));
        if (r.changed) {
            EXPECT_EQ(environment.changes[0].immediate, r.immediate);
            // The two ways exclude each other: a switch at once fires finish by itself, while a
            // blend is given a callback for its end.
            EXPECT_EQ(environment.changes[0].with_callback, !r.immediate);
        }
        EXPECT_EQ(finished.count, r.finished_at_once);
    }
    g_environment = saved;
}

TEST_F(world_actions, the_prestream_waits_for_the_serial_step_and_a_long_list_is_cut)
{
    auto& prestream = block<vs::action_texture_prestream>(vfx::texture_prestream_block({}));
    trigger_test::counter& finished = listen(prestream.finish);
    run(graph());
    // The steps are taken one by one here to show where finish comes from: the trigger queue alone
    // must not fire it, the game's serial callbacks must.
    prestream.activate();
    queue().process();
    EXPECT_EQ(finished.count, 0) << "not on the frame's list";
    game.serial_callbacks.process();
    EXPECT_EQ(finished.count, 1) << "an empty list finishes at once";

    // A list longer than the count holds is cut there.
    support::log_capture log;
    u_vector16<str_shared> cut;
    // With a limit of 3, "a" and "b" are taken, the empty name between the commas is skipped
    // without counting, "c" is the third, and "d" is over the limit and brings the error. The call
    // still returns true: a cut list is a usable one.
    ASSERT_TRUE(vs::action_texture_prestream::split_names("a,b,,c,d", 3, cut));
    ASSERT_EQ(cut.size(), 3u);
    EXPECT_STREQ(cut[2].c_str(), "c") << "empty names are no names";
    EXPECT_TRUE(log.has_error("more than 3 textures"));

    // 70,000 names in the level data: the string field holds what it can.
    std::vector<std::string> names(70000, "t");
    // The names run from "t0" to "t69999", about 409,000 characters before any separators, so the
    // text is long as well as the count.
    for (size_t i = 0; i < names.size(); ++i)
        names[i] += std::to_string(i);
    // This block is not added to a graph, so the case owns it and the unique_ptr deletes it.
    std::unique_ptr<vs::action_texture_prestream> many(
        trigger_test::loaded<vs::action_texture_prestream>(vfx::texture_prestream_block(names)));
    // Only a range is checked, more than none and at most max_textures, because the string field's
    // own limit decides how many names get through.
    ASSERT_GT(many->textures.size(), 0u);
    EXPECT_LE(many->textures.size(), u32(vs::action_texture_prestream::max_textures));
    EXPECT_STREQ(many->textures[0].c_str(), "t0");
}

TEST_F(world_actions, the_sound_layer_changes_in_the_named_zone_only)
{
    level_environment::sound zones;
    ASSERT_TRUE(zones.zones.resize(2));
    zones.zones[0].name = str_shared("hall");
    ASSERT_TRUE(zones.zones[0].layers.push_back(str_shared("calm")));
    ASSERT_TRUE(zones.zones[0].layers.push_back(str_shared("rain")));
    zones.zones[1].name = str_shared("yard");
    // The action finds the zones through this global; the former pointer is put back at the end.
    auto* saved = std::exchange(level_environment::g_sound_zones, &zones);
    auto& layer = block<vs::action_change_env_layer>(vfx::change_env_layer_block("HALL", "Rain"));
    // No queue is processed before the checks: the layer changes within the activate call itself.
    layer.activate();
    // "HALL" finds the zone "hall" and "Rain" its second layer, index 1. The other zone keeps -1,
    // which stands for no layer.
    EXPECT_EQ(zones.zones[0].layer, 1) << "names are lower-cased when read";
    EXPECT_EQ(zones.zones[1].layer, -1);
    // The zone is at layer 1 from the step above, so -1 afterwards shows that an unknown layer
    // clears the choice and does not leave the former one.
    auto& none = block<vs::action_change_env_layer>(vfx::change_env_layer_block("hall", "snow"));
    none.activate();
    EXPECT_EQ(zones.zones[0].layer, -1) << "no such layer: none";
    level_environment::g_sound_zones = saved;
}

TEST(lightning, the_bolt_reaches_the_ground_plane_and_a_flat_model_strikes_nothing)
{
    vs::action_lightning block;
    block.ground_height = 2;
    const _vector camera = {10, 50, -4, 1};
    // 12 degrees in radians: the sine is about 0.2079 and the cosine about 0.9781.
    const float twelve = 0.2094395f;
    _matrix xform;
    // The first number of the list is the bolt's angle above the horizon and the argument after
    // the camera is the model's height. With 1,000 m, 12 degrees and the ground at 2, the top is
    // at y = 2 + 207.9 = 209.9 and z = -4 + 978.1 = 974.1.
    ASSERT_TRUE(vs::lightning_transform(block, {twelve, 0, 0, 0, 0, 0}, camera, 2, xform));
    EXPECT_NEAR(xform.c.y, 2 + 1000 * std::sin(twelve), 1e-2f) << "the top 1,000 m out, from the ground plane";
    // xform.j.y is the scale along the model's height, so times the height of 2 it gives the
    // bolt's length: about 104 * 2 = 207.9, just enough to reach from the top down to the ground
    // plane.
    EXPECT_NEAR(xform.j.y * 2, 1000 * std::sin(twelve), 0.05f) << "the model's height stretched to about 207.9 m";
    EXPECT_NEAR(xform.c.x, 10, 1e-3f);
    EXPECT_NEAR(xform.c.z, -4 + 1000 * std::cos(twelve), 1e-2f);

    // sin(-0.2) is about -0.199, which puts the top some 199 m under the ground plane, where no
    // positive length could reach down to it.
    ASSERT_TRUE(vs::lightning_transform(block, {-0.2f, 0, 0, 0, 0, 0}, camera, 2, xform));
    EXPECT_NEAR(xform.j.y * 2, 1, 1e-5f) << "a top below the ground falls back to a length of 1";

    // The scale is the wanted length over the model's height, which a height of 0 cannot give. The
    // matrix is not read after a false return.
    EXPECT_FALSE(vs::lightning_transform(block, {twelve, 0, 0, 0, 0, 0}, camera, 0, xform)) << "no height: no bolt";

    block.adjust_size = false;
    // Without the adjustment the list's last number, 4, is the length, so the scale is 4 / 2 = 2.
    // The top is then at 50 + 207.9 = 257.9, and ground_height plays no part.
    ASSERT_TRUE(vs::lightning_transform(block, {twelve, 0, 0, 0, 0, 4}, camera, 2, xform));
    EXPECT_NEAR(xform.j.y * 2, 4, 1e-5f) << "the drawn length";
    EXPECT_NEAR(xform.c.y, 50 + 1000 * std::sin(twelve), 1e-2f) << "from the camera's height";
}

TEST(lightning, an_unlinked_block_strikes_nothing_and_draws_nothing)
{
    vs::action_lightning lightning;
    vs::action_discharge discharge;
    // Each random draw moves the seed, so an unchanged seed shows that both blocks returned before
    // drawing any direction or length.
    const u32 seed = urandom::primary.seed;
    lightning.do_activate();
    discharge.do_activate();
    EXPECT_EQ(urandom::primary.seed, seed);
}

} // namespace world_actions_cases
