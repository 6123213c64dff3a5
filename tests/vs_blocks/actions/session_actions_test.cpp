// The save, load, pause, presence and cut-scene marker blocks, the physics
// blocks, the HUD particle blocks, the particles at a locator and the sound
// control: their pins, their level data and its damaged forms, the save
// and load lines they queue (names that could run another command or
// leave the save folder refused), "finish" once however often a quick save
// runs, the link's preferred distance, the physics blocks finishing on
// objects that are no entities, the force field's type filter and first
// finish, a zone type on zones only, the HUD
// effects per target and without targets, the stop groups, and the lift of
// "force_y", and a copied sound block that starts without the original's
// playing sound.

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "../trigger_world.h"
#include "block_round_trip.h"
#include "core/math/matrix4.h"
#include "game/hud/chudmanager.h"
#include "game/hud/ext_particles.h"
#include "level/entity_list_writer.h"
#include "level/session_action_writer.h"
#include "objects/base/object_doubles.h"
#include "objects/effects/uobject_effect.h"
#include "objects/kinds/centity.h"
#include "objects/kinds/uobject_zone.h"
#include "sound/sound.h"
#include "physics/force_fields/force_field_data.h"
#include "support/log_capture.h"
#include "vEdiroz/console/command.h"
#include "vEdiroz/console/console.h"
#include "vs_blocks/actions/engine/vs_hud_particle_actions.h"
#include "vs_blocks/actions/engine/vs_session_actions.h"
#include "vs_blocks/actions/vs_action_force_field.h"
#include "vs_blocks/actions/vs_action_play_sound.h"
#include "vs_blocks/actions/vs_particle_actions.h"
#include "vs_blocks/actions/world/vs_shell_actions.h"

namespace {

using strings = std::vector<std::string>;
using trigger_test::loaded;
using trigger_test::pin_names;
using effect_object = uobject_t<uobject_effect, 1, 25>;
using entity_object = uobject_t<centity, 1, 25>;
using zone_object = uobject_t<uobject_zone, 1, 25>;

// NaN never compares equal to anything, itself included, so the tests below compare with the value
// that loading puts in its place.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// Takes the place of a console command for the test and keeps the
// arguments of the lines reaching it; the command it stood for comes back.
struct line_catcher final : uconsole::command {
    // The former command is looked up before the catcher adds itself under the same name. The
    // other way round the search would find the catcher, and the real command could not be put
    // back.
    explicit line_catcher(const char* name)
        : command(name, flag_enabled | flag_empty_arguments), previous(console()->command_find(name))
    {
        console()->command_add(this);
    }
    // Adding the former command again gives the name back to it, so a catcher must not outlive the
    // test that listens through it.
    ~line_catcher() override
    {
        if (previous)
            console()->command_add(previous);
    }
    // The arguments are copied into strings, since the pointer need not stay valid after the call.
    void execute(const char* arguments) override { heard.emplace_back(arguments); }
    uconsole::command* previous;
    strings heard;
};

// Blocks are loaded from level records into the fixture's graph, aimed at objects by id, and
// activated through a helper that also runs what they put off.
class session_actions : public trigger_test::trigger_world {
protected:
    template <class Block>
    Block& block(const vfx::script_block& record)
    {
        return add(graph(), loaded<Block>(record));
    }
    // The two steps after the activation have a fixed order: deferred actions run first, then the
    // console, so lines queued by either the block or a deferred action are executed before the
    // test looks.
    void activate(vs::base_action& action)
    {
        action.activate();
        queue().process();
        console()->execute_commit();
    }
    // Each call makes a new reference, so aiming twice at one id gives the output two targets that
    // are the same object. Several tests use this to show that finish comes once.
    void aim(vs::pin_output& out, u16 id)
    {
        auto& ref = add(graph(), new vs::entity_ref);
        ref.e_set_target(id);
        link(out, ref);
    }
};

// The list covers order as well as names: inputs come before outputs, and level data or tools that
// go by position would notice a swap.
TEST_F(session_actions, each_block_offers_the_pins_of_its_kind)
{
    struct row {
        const char* what;
        // The rows own their blocks through plain pointers, and the loop below deletes each one
        // after its check. EXPECT does not leave the function, so a failed row is still deleted.
        vs::block* item;
        strings names;
    };
    const strings plain = {"in activate"};
    const row rows[] = {
        {"quick save", new vs::action_quick_save, {"in activate", "out finish"}},
        {"quick load", new vs::action_quick_load, plain},
        {"start cut scene", new vs::action_start_cut_scene, plain},
        {"end cut scene", new vs::action_end_cut_scene, plain},
        {"pause", new vs::action_pause, plain},
        {"presence", new vs::action_game_context, plain},
        {"link", new vs::action_link, {"in activate", "in deactivate", "out destination", "out source"}},
        {"physics props", new vs::action_change_physics, {"in activate", "out target", "out finish"}},
        {"kinematic", new vs::action_kinematic, {"in activate", "out target", "out finish"}},
        {"block breaking", new vs::action_block_breacking, {"in activate", "out target", "out finish"}},
        {"zone type", new vs::action_zone_type, {"in activate", "out target", "out finish"}},
        {"HUD particles", new vs::action_play_hud_particles,
         {"in activate", "in deactivate", "out target", "out finish", "out direction"}},
        {"stop HUD particles", new vs::action_stop_hud_particles, plain},
        {"wipe HUD particles", new vs::action_wipe_hud_particles, plain},
        {"particles at a locator", new vs::action_play_particles_ex,
         {"in activate", "in deactivate", "out target", "out finish"}},
        {"sound control", new vs::action_sound_control_ex,
         {"in interrupt -> restart", "in play -> finish", "in resume", "in interrupt -> finish", "in play -> restart",
          "out target"}},
    };
    for (const row& r : rows) {
        EXPECT_EQ(pin_names(*r.item), r.names) << r.what;
        delete r.item;
    }
    // The two older physics blocks report themselves as obsolete, while the block for the physics
    // props does not.
    EXPECT_TRUE(vs::action_kinematic().obsolete());
    EXPECT_TRUE(vs::action_block_breacking().obsolete());
    EXPECT_FALSE(vs::action_change_physics().obsolete());
}

// First each block's record is read and saved again, then records cut short after one field, then
// values that are narrowed on loading, and last the defaults of fresh blocks.
TEST_F(session_actions, level_data_reads_back_and_damage_keeps_the_defaults)
{
    action_test::reads_back<vs::action_quick_save>(vfx::quick_save_block("demo_quick"));
    action_test::reads_back<vs::action_quick_load>(vfx::quick_load_block(""));
    action_test::reads_back<vs::action_game_context>(vfx::game_context_block(3, 0xFFFF));
    action_test::reads_back<vs::action_link>(vfx::link_block("hand", "root", true, 2.5f));
    action_test::reads_back<vs::action_change_physics>(vfx::change_physics_block(2, 0));
    action_test::reads_back<vs::action_kinematic>(vfx::kinematic_block(false));
    action_test::reads_back<vs::action_block_breacking>(vfx::block_breaking_block(false));
    action_test::reads_back<vs::action_zone_type>(vfx::zone_type_block(7));
    action_test::reads_back<vs::action_play_hud_particles>(vfx::play_hud_particles_block("blood", 3, 0x07));
    action_test::reads_back<vs::action_stop_hud_particles>(vfx::stop_hud_particles_block(255, true));
    action_test::reads_back<vs::action_play_particles_ex>(
        vfx::play_particles_ex_block("sparks", 0x09, "loc_hand", true, 2.0f, {0, 1, 0}));
    action_test::reads_back<vs::action_sound_control_ex>(vfx::sound_control_block(true));

    // The capture starts after the intact records, so the two messages counted further down belong
    // to the two damaged ones.
    support::log_capture log;
    // The record stops after the location 5. Both ids stay at 0xFFFF, so the field that could be
    // read is dropped along with the missing one.
    std::unique_ptr<vs::action_game_context> context(
        loaded<vs::action_game_context>({"actions/engine/presence", [](u_archive& out) {
                                             out.w_u16(0, "context_location_id", "u16", 5);
                                         }}));
    EXPECT_EQ(context->location_id, 0xFFFF);
    EXPECT_EQ(context->action_id, 0xFFFF);
    std::unique_ptr<vs::action_change_physics> props(
        loaded<vs::action_change_physics>({"actions/set physics props", [](u_archive& out) {
                                               out.w_u8(0, "kinematic", "u8", 1);
                                           }}));
    // The same rule for bytes: the stored 1 is not kept, and 255 remains in both fields.
    EXPECT_EQ(props->kinematic, 255);
    EXPECT_EQ(props->breakable, 255);
    EXPECT_EQ(log.count("!G script"), 2);

    // The group is the low byte; the flags keep bits 0 to 2.
    std::unique_ptr<vs::action_play_hud_particles> hud(
        loaded<vs::action_play_hud_particles>(vfx::play_hud_particles_block("blood", 0x0103, 0xFF)));
    // 0x0103 keeps its low byte, 3, and 0xFF keeps its low three bits, 0x07.
    EXPECT_EQ(hud->group, 3);
    EXPECT_EQ(hud->flags, 0x07);
    // The low byte of 0xFFFF is 255, so a record with that value and one with plain 255 give the
    // same group.
    EXPECT_EQ(std::unique_ptr<vs::action_play_hud_particles>(
                  loaded<vs::action_play_hud_particles>(vfx::play_hud_particles_block("", 0xFFFF)))
                  ->group,
              255);
    vs::action_play_hud_particles fresh;
    // Bits 0 and 2 are set, so a block without level data lets its effect finish when it is
    // stopped.
    EXPECT_EQ(fresh.flags, 0x05);
    EXPECT_TRUE(fresh.has_deactivate);
    EXPECT_EQ(vs::action_stop_hud_particles().group, 254);
    vs::action_play_particles_ex ex;
    EXPECT_EQ(ex.flags, 0x08);
    EXPECT_TRUE(ex.has_deactivate);
    // A height that is not a number becomes 0 on loading, so it cannot reach the offset that is
    // worked out from it later.
    EXPECT_EQ(std::unique_ptr<vs::action_play_particles_ex>(
                  loaded<vs::action_play_particles_ex>(vfx::play_particles_ex_block("", 0, "", true, nan)))
                  ->force_y_val,
              0.0f);
}

// The block has one field for two stored ones. A negative value stands for "not used", so a used
// distance has to be held at 0 or above to stay distinct from it.
TEST_F(session_actions, the_links_preferred_distance_is_kept_alone)
{
    struct row {
        bool used;
        float stored;
        float kept;
    };
    // Unused gives -1 whatever was stored, even NaN. Used keeps 3.5, while -2 and NaN become 0,
    // not -1, because the distance is still in use.
    const row rows[] = {{false, 3.5f, -1}, {true, 3.5f, 3.5f}, {true, -2, 0}, {true, nan, 0}, {false, nan, -1}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.stored);
        std::unique_ptr<vs::action_link> link(loaded<vs::action_link>(vfx::link_block("a", "b", r.used, r.stored)));
        EXPECT_EQ(link->preferred_distance, r.kept);
        // The saved pair has to lead back to the same single value: -1 is written so that it reads
        // as unused, and 0 so that it reads as used.
        vs::action_link again;
        const trigger_test::bytes saved = vfx::archive_bytes(0, [&](u_archive& out) { link->save_dynamic(out); });
        archive_test::reading in(saved);
        again.load_dynamic(*in, 20);
        EXPECT_EQ(again.preferred_distance, r.kept);
    }
    // Without objects behind its outputs the link does nothing, silently.
    support::log_capture log;
    // No object is linked to the source or the destination, so activation and deactivation both
    // have to cope with empty outputs.
    auto& link = block<vs::action_link>(vfx::link_block("a", "b", false, 0));
    run(graph());
    activate(link);
    link.deactivate();
    queue().process();
    EXPECT_EQ(log.lines().size(), 0u);
}

// The save itself is repeated on each activation, while finish is held back by finish_sig, which
// this block does not clear when it is activated.
TEST_F(session_actions, a_quick_save_queues_each_time_and_finishes_once)
{
    line_catcher saves("gamesave");
    auto& save = block<vs::action_quick_save>(vfx::quick_save_block("demo_quick"));
    trigger_test::counter& finished = listen(save.finish);
    run(graph());
    support::log_capture log;
    activate(save);
    activate(save);
    EXPECT_EQ(saves.heard, (strings{"demo_quick", "demo_quick"}));
    EXPECT_EQ(finished.count, 1) << "the activation does not clear finish_sig";
    EXPECT_EQ(log.count("quick_save to [demo_quick]"), 2);

    // Clearing the flag by hand stands for loading a state saved before the block had finished.
    save.finish_sig = false;
    activate(save);
    EXPECT_EQ(finished.count, 2) << "a load that restored it clear lets it fire again";

    auto& unnamed = block<vs::action_quick_save>(vfx::quick_save_block(""));
    activate(unnamed);
    // An empty name is passed on as an empty argument: the command still runs, and the block puts
    // in no name of its own.
    EXPECT_EQ(saves.heard.back(), "") << "the game takes its default name";
}

// Each name is tried on the check itself and on both blocks, so the blocks are held to the same
// answer as save_name_allowed.
TEST_F(session_actions, save_and_load_names_that_could_run_commands_or_leave_the_folder_are_refused)
{
    line_catcher saves("gamesave");
    line_catcher loads("gameload");
    struct row {
        // A string object rather than a pointer, because two of the rows build their names at run
        // time.
        std::string name;
        bool allowed;
    };
    // Spaces are fine, but a semicolon or line break would end the console line and start another
    // command. Slashes and two dots in a row are refused wherever they stand, so "a..b" fails too.
    // The length limit lies somewhere from 300 up to below 600 characters.
    const row rows[] = {
        {"demo_quick", true},
        {"", true},
        {"two words", true},
        {std::string(300, 'a'), true},
        {std::string(600, 'a'), false},
        {"a;quit", false},
        {"a\nquit", false},
        {"a\rquit", false},
        {"saves/a", false},
        {"saves\\a", false},
        {"..", false},
        {"a..b", false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(vs::save_name_allowed(r.name.c_str()), r.allowed);
        // The catchers serve all rows, so what they heard is emptied before each one.
        saves.heard.clear();
        loads.heard.clear();
        // New blocks for each row start with finish_sig clear. A block kept from the row before
        // would not signal again, and the count of 1 below would fail.
        auto& save = block<vs::action_quick_save>(vfx::quick_save_block(r.name));
        auto& load = block<vs::action_quick_load>(vfx::quick_load_block(r.name));
        trigger_test::counter& finished = listen(save.finish);
        run(graph());
        support::log_capture log;
        activate(save);
        activate(load);
        EXPECT_EQ(finished.count, 1) << "the save ends either way";
        EXPECT_EQ(saves.heard, r.allowed ? strings{r.name} : strings{});
        EXPECT_EQ(loads.heard, r.allowed ? strings{r.name} : strings{});
        // A refused name is reported twice, once by the save block and once by the load block, and
        // an allowed one not at all.
        EXPECT_EQ(log.count("!G script"), r.allowed ? 0 : 2);
    }
}

// One plain object shows the difference between the blocks: the three physics blocks count it as
// handled and finish, the zone block passes over it and does not.
TEST_F(session_actions, physics_blocks_finish_on_objects_that_are_no_entities_and_zones_only_on_zones)
{
    ref_test::object_ptr plain = spawn(700, "plain");
    auto& props = block<vs::action_change_physics>(vfx::change_physics_block(1, 0));
    auto& kinematic = block<vs::action_kinematic>(vfx::kinematic_block(true));
    auto& breaking = block<vs::action_block_breacking>(vfx::block_breaking_block(true));
    auto& zone = block<vs::action_zone_type>(vfx::zone_type_block(4));
    // Every block gets the same object twice, so a finish count of 1 also shows that the signal
    // comes once per activation and not once per target.
    for (vs::action* each : std::initializer_list<vs::action*>{&props, &kinematic, &breaking, &zone}) {
        aim(each->target, 700);
        aim(each->target, 700);
    }
    trigger_test::counter& props_done = listen(props.finish);
    trigger_test::counter& kinematic_done = listen(kinematic.finish);
    trigger_test::counter& breaking_done = listen(breaking.finish);
    trigger_test::counter& zone_done = listen(zone.finish);
    run(graph());
    for (vs::base_action* each : std::initializer_list<vs::base_action*>{&props, &kinematic, &breaking, &zone})
        activate(*each);
    EXPECT_EQ(props_done.count, 1);
    EXPECT_EQ(kinematic_done.count, 1);
    EXPECT_EQ(breaking_done.count, 1);
    EXPECT_EQ(zone_done.count, 0) << "no target is a zone";
}

// A force-field object without a simulated field.
class field_kind : public uobject, public iforce_field {
public:
    // The block finds a field through this cast, so returning itself is all this object needs to
    // be taken for one.
    iforce_field* dcast_iforce_field() override { return this; }
};
using field_object = uobject_t<field_kind, 0, 25>;

// Two fields of types 1 and 2 and a block for type 2: a field that does not match is neither
// changed nor counted as a finish.
TEST_F(session_actions, a_force_field_block_retunes_fields_of_its_type_and_finishes_at_the_first)
{
    gtl::intrusive_ptr<field_object> one(new field_object), two(new field_object);
    one->ff_data.type_word = 1;
    two->ff_data.type_word = 2;
    ASSERT_TRUE(registry->e_register(one.get(), 740));
    ASSERT_TRUE(registry->e_register(two.get(), 741));
    vfx::force_field_record record;
    record.type = 2;
    record.params[0] = 7;
    auto& retune = block<vs::action_force_field>(vfx::force_field_action_block(record));
    // At first only the field of type 1 is a target, so the activation has nothing to change and
    // finish has to stay silent.
    aim(retune.target, 740);
    trigger_test::counter& finished = listen(retune.finish);
    run(graph());
    activate(retune);
    EXPECT_EQ(finished.count, 0) << "no field of its type";
    EXPECT_EQ(one->ff_data.params[0], 0.0f);
    // The second target is linked after the first activation, and the block reaches it on the next
    // one, so targets are read at activation time.
    aim(retune.target, 741);
    activate(retune);
    EXPECT_EQ(finished.count, 1);
    // Field one is still a target here, and its 0 shows that the type is checked for each target
    // and not once for the block.
    EXPECT_EQ(one->ff_data.params[0], 0.0f);
    EXPECT_EQ(two->ff_data.params[0], 7.0f);
    // Both fields were registered by hand in this test, so they are taken out by hand while the
    // local pointers still hold them.
    for (field_object* each : {one.get(), two.get()})
        registry->e_unregister(uobject::object_ref(each), 0);
}

TEST_F(session_actions, a_zone_type_block_retypes_zones_and_finishes_there)
{
    gtl::intrusive_ptr<zone_object> zone(new zone_object);
    ASSERT_TRUE(registry->e_register(zone.get(), 750));
    spawn(751, "plain");
    auto& retype = block<vs::action_zone_type>(vfx::zone_type_block(4));
    // The plain object is linked first and the zone twice after it: the object that is no zone
    // must not end the walk over the targets, and the second visit to the zone must not signal
    // again.
    aim(retype.target, 751);
    aim(retype.target, 750);
    aim(retype.target, 750);
    trigger_test::counter& finished = listen(retype.finish);
    run(graph());
    activate(retype);
    EXPECT_EQ(zone->zone_type(), 4);
    EXPECT_EQ(finished.count, 1);
    registry->e_unregister(uobject::object_ref(zone.get()), 0);
}

// The calls go straight to the entity, without a block between. With destruction already
// requested, both have to return without getting a shell.
TEST_F(session_actions, a_dying_entitys_shell_is_out_of_the_scripts_reach)
{
    gtl::intrusive_ptr<entity_object> entity(new entity_object);
    EXPECT_EQ(entity->script_shell(), nullptr) << "no shell, no physics world";
    entity->object_flags |= object_flag::destroy_requested;
    entity->vs_change_physics(1, 0);
    entity->vs_kinematic(true);
    EXPECT_EQ(entity->script_shell(), nullptr);
}

TEST_F(session_actions, hud_particles_play_once_per_target_or_once_without_and_finish_each_activation)
{
    chudmanager hud;
    // The game is pointed at a local manager, so the pointer has to be cleared again before the
    // test returns and the manager is destroyed.
    game.hud = &hud;
    spawn(710, "a");
    spawn(711, "b");
    ref_test::object_ptr owner = spawn(712, "owner");
    // The flags 0x03 set bits 0 and 1, which show up below as camera_fixed and unrotated. Bit 2 is
    // left clear for the stop at the end.
    auto& aimed = block<vs::action_play_hud_particles>(vfx::play_hud_particles_block("blood", 0x0103, 0x03));
    for (const u16 id : {710, 711, 712})
        aim(aimed.target, id);
    // Object 712 is both a target and the direction, so the three targets give three effects that
    // all belong to it.
    aim(aimed.direction, 712);
    auto& free = block<vs::action_play_hud_particles>(vfx::play_hud_particles_block("dirt", 2, 0x04));
    trigger_test::counter& aimed_done = listen(aimed.finish);
    trigger_test::counter& free_done = listen(free.finish);
    run(graph());

    activate(aimed);
    // The list is held by value, so it is fetched again after each step that plays or stops
    // something.
    u_vector<ext_particles::item> effects = hud.track_particles().effects();
    ASSERT_EQ(effects.size(), 3u);
    for (const ext_particles::item& each : effects) {
        EXPECT_EQ(each.name, str_shared("blood"));
        EXPECT_EQ(each.owner.get(), owner.get()) << "the direction object owns it, not the target";
        EXPECT_TRUE(each.camera_fixed);
        EXPECT_TRUE(each.unrotated);
    }
    EXPECT_EQ(aimed_done.count, 1);

    activate(free);
    activate(free);
    effects = hud.track_particles().effects();
    // The block without targets adds one effect per activation, so the three from before are
    // followed by entries 3 and 4.
    ASSERT_EQ(effects.size(), 5u);
    EXPECT_EQ(effects[3].owner.get(), nullptr);
    EXPECT_FALSE(effects[3].camera_fixed);
    EXPECT_EQ(free_done.count, 2) << "every activation without targets finishes";

    // Bit 2: the stop lets the effect finish; without it, at once.
    free.deactivate();
    aimed.deactivate();
    queue().process();
    effects = hud.track_particles().effects();
    // Entry 0 comes from the block with flags 0x03, where bit 2 is clear, and entry 4 from the
    // block with 0x04, where it is set.
    EXPECT_EQ(effects[0].stop, ext_particles::stop_at_once);
    EXPECT_EQ(effects[4].stop, ext_particles::stop_fading);
    // The manager is a local, so the game must let go of it before it is destroyed.
    game.hud = nullptr;
}

// Three stops are tried on two effects: one for group 2, one for 254 and one for 255. Just the
// last reaches effects that belong to no group.
TEST_F(session_actions, hud_particle_stops_reach_their_groups)
{
    chudmanager hud;
    game.hud = &hud;
    // Without the game's type table the effects belong to no group.
    hud.track_particles().play(str_shared("a"), 1, false, false, 0, nullptr, {});
    hud.track_particles().play(str_shared("b"), 2, false, false, 0, nullptr, {});
    auto& stop_group = add(graph(), loaded<vs::action_stop_hud_particles>(vfx::stop_hud_particles_block(2, true)));
    auto& stop_controlled =
        add(graph(), loaded<vs::action_stop_hud_particles>(vfx::stop_hud_particles_block(254, false)));
    auto& stop_all = add(graph(), loaded<vs::action_stop_hud_particles>(vfx::stop_hud_particles_block(255, true)));
    run(graph());
    // These blocks act inside the activation, so the list can be read straight away without
    // processing the queue.
    stop_group.activate();
    stop_controlled.activate();
    // Neither stop may have touched an effect yet. This is checked before the stop for all, which
    // would hide a wrong match.
    u_vector<ext_particles::item> effects = hud.track_particles().effects();
    EXPECT_EQ(effects[0].stop, ext_particles::no_stop);
    EXPECT_EQ(effects[1].stop, ext_particles::no_stop);
    stop_all.activate();
    effects = hud.track_particles().effects();
    EXPECT_EQ(effects[0].stop, ext_particles::stop_fading) << "deferred: let finish";
    EXPECT_EQ(effects[1].stop, ext_particles::stop_fading);
    game.hud = nullptr;
}

// The height is a world height, and the block turns it into an offset from the object: 2.0 wanted
// with the object at 0.5 gives 1.5.
TEST_F(session_actions, force_y_lifts_the_offset_to_the_height_and_keeps_it)
{
    gtl::intrusive_ptr<effect_object> effect(new effect_object);
    effect->name(str_shared("lamp"));
    effect->xform.c = {3, 0.5f, 1, 1};
    ASSERT_TRUE(registry->e_register(effect.get(), 720));
    spawn(721, "no effect object");
    auto& ex = block<vs::action_play_particles_ex>(vfx::play_particles_ex_block("sparks", 0, "", true, 2.0f));
    aim(ex.target, 721);
    trigger_test::counter& finished = listen(ex.finish);
    run(graph());
    activate(ex);
    // The one target is a plain object, so nothing was played and there is no end to report.
    EXPECT_EQ(finished.count, 0) << "no effect object, no finish";
    aim(ex.target, 720);
    activate(ex);
    EXPECT_EQ(finished.count, 1);
    const _matrix offset = matrix4::from_43T(ex.offset);
    EXPECT_FLOAT_EQ(offset.c.y, 1.5f);
    // Only the height is changed: x stays 0 and the first axis keeps its length of 1, so the lift
    // brings in no sideways shift and no turn.
    EXPECT_FLOAT_EQ(offset.c.x, 0.0f);
    EXPECT_FLOAT_EQ(offset.i.x, 1.0f);
    // A locator the object does not have falls back to its own height.
    ex.attp = str_shared("loc_missing");
    // With the object raised to 1.0 the lift is worked out anew as 2.0 - 1.0 = 1.0. It replaces
    // the earlier 1.5 and is not added to it.
    effect->xform.c.y = 1.0f;
    activate(ex);
    EXPECT_FLOAT_EQ(matrix4::from_43T(ex.offset).c.y, 1.0f);
    vs::action_play_particles_ex again;
    const trigger_test::bytes saved = vfx::archive_bytes(0, [&](u_archive& out) { ex.save_dynamic(out); });
    archive_test::reading in(saved);
    again.load_dynamic(*in, 20);
    EXPECT_FLOAT_EQ(matrix4::from_43T(again.offset).c.y, 1.0f) << "the next save writes the lift";
    registry->e_unregister(uobject::object_ref(effect.get()), 0);
}

// The copy takes the settings, the sound's id and the state of finish, but starts without the
// feedback object, so the two blocks do not share one playing sound.
TEST_F(session_actions, a_copied_sound_block_keeps_its_settings_but_not_the_playing_sound)
{
    vs::action_play_sound original;
    original.volume = 0.5f;
    original.sound_bus = 3;
    original.has_deactivate = false;
    original.finish_sig = true;
    original.sound.id = 7;
    // Stands for a sound that is playing. The original must still hold it after the copy, as the
    // last check shows.
    original.sound.feedback = new usound::play_feedback(usound::play_params());
    const vs::action_play_sound copy(original);
    EXPECT_EQ(copy.sound.feedback.get(), nullptr);
    EXPECT_EQ(copy.sound.id, 7u);
    EXPECT_EQ(copy.volume, 0.5f);
    EXPECT_EQ(copy.sound_bus, 3u);
    EXPECT_FALSE(copy.has_deactivate);
    EXPECT_TRUE(copy.finish_sig);
    EXPECT_NE(original.sound.feedback.get(), nullptr);
}

// One target is an effect object with nothing playing, the other no effect object at all. Each
// call has to pass over both without needing a sound.
TEST_F(session_actions, sound_control_skips_objects_that_are_no_effect_objects_or_hold_nothing)
{
    gtl::intrusive_ptr<effect_object> effect(new effect_object);
    ASSERT_TRUE(registry->e_register(effect.get(), 730));
    spawn(731, "plain");
    auto& control = add(graph(), loaded<vs::action_sound_control_ex>(vfx::sound_control_block(true)));
    aim(control.target, 730);
    aim(control.target, 731);
    run(graph());
    EXPECT_TRUE(control.interrupt_overwrite);
    // Resuming comes first, before anything was paused, and again at the end after the pause
    // request, so both orders are covered.
    control.resume();
    control.play_continue();
    // Passes when no pause action was recorded, or when the one recorded may be overwritten.
    EXPECT_TRUE(effect->sound_paused.overwrite || !effect->sound_paused.action)
        << "nothing plays: nothing to hold";
    control.resume();
    registry->e_unregister(uobject::object_ref(effect.get()), 0);
}

} // namespace
