// The station under a script's station mode: the mode registers when
// linked and only one lives there; activation needs an attached player and
// walks 129 -> 130 ("show_hands") -> 81 by "do_next"; deactivation gives 3
// ("hide_hands") and the next "do_next" frees the station; the input
// table; the rest angles without a locator; the hit initiator (the
// station mode here is a mounted gun's, over the stand). The stand mode
// (a plain action on the first stand behind its target): its pins and its
// speed coefficient; the stand's ramped turning, its
// side switching and wrap; the angle functions; the parameter on the
// stand's skeleton; the saved state's keys, its references and its
// parameter count.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "animation/player/animated.h"
#include "core/archive/archive_fixtures.h"
#include "core/archive/u_archive.h"
#include "formats/content_writers.h"
#include "game/npc/human/net_human.h"
#include "game/world/station_stand.h"
#include "level/station_writer.h"
#include "level/world_action_writer.h"
#include "objects/base/object_doubles.h"
#include "objects/base/cplayer.h"
#include "objects/spawning/uobject_t.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "vs_blocks/actions/station/vs_kulemet_actions.h"
#include "vs_blocks/actions/station/vs_station_mode.h"
#include "vs_blocks/trigger_world.h"

namespace station_cases {

using support::log_capture;
using stand_object = uobject_t<station_stand, 0, 25>;
constexpr float pi = std::numbers::pi_v<float>;

class test_player : public cplayer {
public:
    test_player() { health = 100; }
};

class crew_body : public net_human {
public:
    crew_body() { health = 100; }
};
using crew_object = uobject_t<crew_body, 0, 25>;

class stations : public trigger_test::trigger_world {
protected:
    void SetUp() override
    {
        trigger_world::SetUp();
        g_level = &level;
        level.player_object = player.get();
        stand->name(str_shared("stand"));
        EXPECT_TRUE(registry->e_register(stand.get(), 700));
        EXPECT_TRUE(registry->e_register(player.get(), 710));
    }
    void TearDown() override
    {
        level.player_object = nullptr;
        g_level = nullptr;
        trigger_world::TearDown();
    }
    // A station mode over the stand, linked (registered).
    vs::kulemet_mode& mode_over_stand()
    {
        auto& mode = add(graph(), new vs::kulemet_mode);
        aim(mode.target, 700);
        mode.link();
        return mode;
    }
    // The stand mode over the stand.
    vs::station_stand_mode& turner_over_stand()
    {
        auto& mode = add(graph(), new vs::station_stand_mode);
        aim(mode.target, 700);
        return mode;
    }
    void seat_player()
    {
        EXPECT_TRUE(stand->children.push_back(gtl::weak_ptr<uobject>(static_cast<uobject*>(player.get()))));
        player->parent = gtl::weak_ptr<uobject>(static_cast<uobject*>(stand.get()));
    }
    void activate(vs::station_mode& mode)
    {
        mode.activate();
        queue().process();
    }

    // A skeleton whose one parameter is "kulemet_yaw", its value sized.
    void give_stand_its_parameter()
    {
        auto control = std::make_unique<object_test::test_skeleton>(std::initializer_list<const char*>{"root"});
        EXPECT_TRUE(control->model->skeleton->params.push_back({str_shared("kulemet_yaw")}));
        stand->model = new object_test::test_model("stand", std::move(control));
        zero_param_values(stand->param_values, stand->skeleton());
    }
    // The entity's saved state, then the station's.
    vfx::bytes saved_stand(const vfx::station_state_record& record)
    {
        return vfx::archive_bytes(0, [&](u_archive& out) {
            stand->centity::save_active(out);
            vfx::write_station_state_part(out, record);
        });
    }

    support::frame_level level;
    gtl::intrusive_ptr<stand_object> stand = new stand_object;
    gtl::intrusive_ptr<uobject_t<test_player, 0, 25>> player = new uobject_t<test_player, 0, 25>;
};

TEST_F(stations, one_mode_registers_and_only_it_unregisters)
{
    auto& first = mode_over_stand();
    EXPECT_EQ(stand->vs_control, &first);
    auto& second = mode_over_stand();
    EXPECT_EQ(stand->vs_control, &first) << "a second mode cannot take a station whose mode lives";
    second.unlink();
    EXPECT_EQ(stand->vs_control, &first) << "another mode's unregistering changes nothing";
    stand->active = true;
    first.unlink();
    EXPECT_EQ(stand->vs_control, nullptr);
    EXPECT_FALSE(stand->active);
    EXPECT_EQ(stand->state, station::state_free);
}

TEST_F(stations, a_mode_that_goes_leaves_no_pointer_behind)
{
    auto* mode = new vs::kulemet_mode;
    add(graph(), mode);
    aim(mode->target, 700);
    mode->link();
    ASSERT_EQ(stand->vs_control, mode);
    scene.reset();
    EXPECT_EQ(stand->vs_control, nullptr);
}

// The crew: the given NPC (a human on the station, the player too), else
// the mode's named NPC (a human on the station, no player), else the first
// human but the player hanging on the station; each refusal of the first
// two is said, and with no candidate the NPC stays.
TEST_F(stations, the_crew_is_the_first_candidate_that_fits)
{
    auto& mode = mode_over_stand();
    gtl::intrusive_ptr<crew_object> seated = new crew_object, loose = new crew_object;
    seated->name(str_shared("seated"));
    loose->name(str_shared("loose"));
    EXPECT_TRUE(registry->e_register(seated.get(), 720));
    EXPECT_TRUE(registry->e_register(loose.get(), 721));
    seat_player();
    EXPECT_TRUE(stand->children.push_back(gtl::weak_ptr<uobject>(static_cast<uobject*>(seated.get()))));
    seated->parent = gtl::weak_ptr<uobject>(static_cast<uobject*>(stand.get()));
    struct row {
        const char* what;
        base_npc* given;
        u16 named;
        const char* said;
        uobject* crew;
    };
    const row rows[] = {
        {"a human on the station", seated.get(), 0xFFFF, nullptr, seated.get()},
        {"the player on the station, given", player.get(), 0xFFFF, nullptr, player.get()},
        {"a human elsewhere", loose.get(), 0xFFFF, "!G vs_station::npc [loose] must be attached to station [stand][",
         seated.get()},
        {"the player, named", nullptr, 710, "!G vs_station::npc [player] must not be player [", seated.get()},
        {"no human, named", nullptr, 700, "!G vs_station::npc [stand] isn't human [", seated.get()},
        {"a named human elsewhere", nullptr, 721,
         "!G vs_station::npc [loose] must be attached to station [stand][", seated.get()},
        {"nobody given or named", nullptr, 0xFFFF, nullptr, seated.get()},
    };
    player->name(str_shared("player"));
    for (const row& r : rows) {
        stand->npc_minus();
        mode.npc_id = r.named;
        log_capture log;
        (void)stand->npc_plus(r.given);
        EXPECT_EQ(stand->npc_user(), r.crew ? r.crew->dcast_base_npc() : nullptr) << r.what;
        if (r.said)
            EXPECT_TRUE(log.has(r.said)) << r.what;
        else
            EXPECT_FALSE(log.has("vs_station::npc")) << r.what;
    }
    // Nobody fits: the NPC user stays.
    stand->children.clear();
    seated->parent = nullptr;
    (void)stand->npc_plus(loose.get());
    EXPECT_EQ(stand->npc_user(), seated.get()) << "a refused candidate leaves the NPC user";
}

// The transform update: a crew that came off the station is said once
// until it is back on, and a one-shot pose refresh of the player waits
// while a crew is seated, then is used up.
TEST_F(stations, the_transform_update_says_a_detached_crew_once_and_uses_up_the_pose_refresh)
{
    (void)mode_over_stand();
    gtl::intrusive_ptr<crew_object> crew = new crew_object;
    crew->name(str_shared("crew"));
    EXPECT_TRUE(registry->e_register(crew.get(), 720));
    crew->parent = gtl::weak_ptr<uobject>(static_cast<uobject*>(stand.get()));
    ASSERT_TRUE(stand->npc_plus(crew.get()));
    const char* const detached = "!G drezina's npc has been detached [crew]";
    log_capture log;
    _matrix placed = stand->xform;
    stand->refresh_user_pose = true;
    stand->update_xform(50, placed);
    EXPECT_EQ(log.count(detached), 0) << "a crew on the station";
    EXPECT_TRUE(stand->refresh_user_pose) << "kept while a crew is seated";
    crew->parent = nullptr;
    stand->update_xform(50, placed);
    stand->update_xform(50, placed);
    EXPECT_EQ(log.count(detached), 1) << "said once while it stays off";
    crew->parent = gtl::weak_ptr<uobject>(static_cast<uobject*>(stand.get()));
    stand->update_xform(50, placed);
    crew->parent = nullptr;
    stand->update_xform(50, placed);
    EXPECT_EQ(log.count(detached), 2) << "said again once it came back and went off again";
    stand->npc_minus();
    stand->update_xform(50, placed);
    EXPECT_FALSE(stand->refresh_user_pose) << "used up once no crew is seated";
}

TEST_F(stations, activation_needs_an_attached_player)
{
    auto& mode = mode_over_stand();
    log_capture log;
    activate(mode);
    EXPECT_TRUE(log.has("{object:stand}: player is not attached"));
    EXPECT_FALSE(stand->active);
    EXPECT_EQ(stand->state, station::state_free);
}

TEST_F(stations, mounting_waits_for_the_view_then_do_next_gives_control_and_leaving_frees_it)
{
    auto& mode = mode_over_stand();
    auto& shown = listen(mode.show_hands_out);
    auto& hidden = listen(mode.hide_hands_out);
    seat_player();
    activate(mode);
    EXPECT_TRUE(stand->active);
    EXPECT_EQ(stand->state, station::state_mounting);
    EXPECT_EQ(stand->player_user().get(), player.get());
    stand->update_state(10);
    EXPECT_EQ(stand->state, station::state_mounting) << "the view is still turning";
    player->stop_locking_camera(false);
    stand->update_state(10);
    EXPECT_EQ(stand->state, station::state_getting_on);
    EXPECT_EQ(shown.count, 1);
    mode.do_next_in();
    EXPECT_EQ(stand->state, station::state_seated);
    mode.do_next_in();
    EXPECT_EQ(stand->state, station::state_seated) << "in 81 the station itself does nothing";
    activate(mode);
    EXPECT_EQ(stand->state, station::state_seated) << "activating an active station only refreshes its users";
    mode.deactivate();
    queue().process();
    EXPECT_EQ(stand->state, station::state_refuses_modes);
    EXPECT_EQ(hidden.count, 1);
    EXPECT_TRUE(stand->active) << "the view and weapon come back only with the next do_next";
    activate(mode);
    EXPECT_EQ(stand->state, station::state_refuses_modes) << "state 3 refuses activation";
    mode.do_next_in();
    EXPECT_FALSE(stand->active);
    EXPECT_EQ(stand->state, station::state_free);
    mode.deactivate();
    queue().process();
    EXPECT_EQ(hidden.count, 1) << "deactivating an inactive station does nothing";
}

TEST_F(stations, the_mounted_station_swallows_all_but_use_and_switches_the_crouch)
{
    auto& mode = mode_over_stand();
    auto& crouched = listen(mode.crouch_in_out);
    auto& stood = listen(mode.crouch_out_out);
    seat_player();
    activate(mode);
    struct key_case {
        int action;
        u32 flags;
        bool taken;
    };
    const key_case cases[] = {{1, 1, true}, {24, 1, true}, {11, 2, true}, {12, 1, true},
                              {12, 2, true}, {35, 1, false}, {67, 1, false}, {35, 2, false}};
    for (const key_case& c : cases)
        EXPECT_EQ(stand->action(c.action, c.flags, 0), c.taken) << "action " << c.action << " flags " << c.flags;
    EXPECT_EQ(crouched.count, 1);
    EXPECT_EQ(stood.count, 1);
}

TEST_F(stations, without_a_locator_its_own_z_axis_is_forward_and_said_once)
{
    log_capture log;
    float pitch = 1, yaw = 1;
    stand->get_angles(pitch, yaw);
    stand->get_angles(pitch, yaw);
    EXPECT_FLOAT_EQ(yaw, 0);
    EXPECT_FLOAT_EQ(pitch, 0);
    EXPECT_EQ(log.count("Invalid or missing forward locator"), 1);
    stand->xform.k = {0, 1, 0, 0};
    stand->get_angles(pitch, yaw);
    EXPECT_FLOAT_EQ(pitch, -pi / 2) << "straight up";
    stand->locator_reverse = true;
    stand->get_angles(pitch, yaw);
    EXPECT_FLOAT_EQ(pitch, pi / 2) << "reversed: straight down";
}

TEST_F(stations, hits_are_the_players_then_the_stations)
{
    EXPECT_EQ(stand->hit_initiator().get(), stand.get());
    auto& mode = mode_over_stand();
    seat_player();
    activate(mode);
    EXPECT_EQ(stand->hit_initiator().get(), player.get());
}

TEST_F(stations, the_stand_mode_turns_its_stand_at_its_coefficient_within_bounds)
{
    auto& mode = turner_over_stand();
    const std::vector<std::string> pins = {"in activate",       "in input left idle", "in input left",
                                           "in input right idle", "in input right",   "in input inc",
                                           "in input dec",      "out target",         "out finish"};
    EXPECT_EQ(trigger_test::pin_names(mode), pins);
    auto& finished = listen(mode.finish);
    mode.activate();
    queue().process();
    EXPECT_EQ(finished.count, 0) << "its activation does nothing";
    EXPECT_EQ(stand->vs_control, nullptr) << "it is no station mode";
    mode.rotation_speed = 30;
    mode.accel_time = 0;
    mode.inc_coef = 4;
    mode.dec_coef = 4;
    mode.inc_in();
    mode.inc_in();
    EXPECT_FLOAT_EQ(mode.spd_coef, 10) << "held at 10";
    mode.left_in();
    EXPECT_FLOAT_EQ(stand->turn_speed, 300);
    for (int i = 0; i < 6; ++i)
        mode.dec_in();
    EXPECT_FLOAT_EQ(mode.spd_coef, 0.01f) << "held at 0.01";
}

TEST_F(stations, the_stand_coefficient_steps_within_its_bounds_and_ignores_bad_factors)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct row {
        const char* what;
        float from, inc, dec;
        bool up;
        int times;
        float expected;
    };
    const row rows[] = {
        {"inc by 2 from 8 stops at 10", 8, 2, 1, true, 1, 10},
        {"dec by 0.5 from 8 grows to 10", 8, 1, 0.5f, false, 1, 10},
        {"dec by 2 repeated stops at 0.01", 1, 1, 2, false, 10, 0.01f},
        {"inc by 0 leaves it", 3, 0, 1, true, 1, 3},
        {"inc by no number leaves it", 3, nan, 1, true, 1, 3},
        {"dec by 0 leaves it", 3, 1, 0, false, 1, 3},
        {"dec by no number leaves it", 3, 1, nan, false, 1, 3},
    };
    auto& mode = turner_over_stand();
    for (const row& each : rows) {
        SCOPED_TRACE(each.what);
        mode.spd_coef = each.from;
        mode.inc_coef = each.inc;
        mode.dec_coef = each.dec;
        for (int i = 0; i < each.times; ++i)
            each.up ? mode.inc_in() : mode.dec_in();
        EXPECT_FLOAT_EQ(mode.spd_coef, each.expected);
    }
}

// Its record is its six keys; a record cut short keeps the defaults; only
// the first stand behind "target" turns.
TEST_F(stations, the_stand_mode_reads_its_record_and_turns_only_its_first_stand)
{
    std::unique_ptr<vs::station_stand_mode> read(trigger_test::loaded<vs::station_stand_mode>(
        vfx::station_stand_mode_block({.rotation_speed = 45, .accel_time = 250, .spd_coef = 2, .inc_coef = 3,
                                       .dec_coef = 4, .mouse_input = true})));
    EXPECT_FLOAT_EQ(read->rotation_speed, 45);
    EXPECT_EQ(read->accel_time, 250u);
    EXPECT_FLOAT_EQ(read->spd_coef, 2);
    EXPECT_FLOAT_EQ(read->inc_coef, 3);
    EXPECT_FLOAT_EQ(read->dec_coef, 4);
    EXPECT_TRUE(read->mouse_input);
    log_capture log;
    std::unique_ptr<vs::station_stand_mode> cut(trigger_test::loaded<vs::station_stand_mode>(
        {"trolley/station stand mode", [](u_archive& out) { out.w_fp32(0, "_rotation_speed", "fp32", 45); }}));
    EXPECT_TRUE(log.has("damaged station stand mode block, defaults kept"));
    EXPECT_FLOAT_EQ(cut->rotation_speed, 100);
    EXPECT_EQ(cut->accel_time, 2000u);

    gtl::intrusive_ptr<stand_object> second = new stand_object;
    EXPECT_TRUE(registry->e_register(second.get(), 701));
    auto& mode = turner_over_stand();
    aim(mode.target, 701);
    mode.accel_time = 0;
    mode.left_in();
    EXPECT_FLOAT_EQ(stand->turn_speed, 100);
    EXPECT_FLOAT_EQ(second->turn_speed, 0) << "the second target does not turn";
}

// ---- the stand's turning -------------------------------------------------------------------------

struct turn_case {
    const char* what;
    void (*commands)(station_stand&);
    float yaw;
};

TEST_F(stations, the_stand_turns_by_its_commands)
{
    const turn_case cases[] = {
        {"30 a second for three updates of 100 ms",
         [](station_stand& s) {
             s.vs_left(30, 0);
             for (int i = 0; i < 3; ++i)
                 s.update_state(100);
         },
         9},
        {"right while held, left again when right is released",
         [](station_stand& s) {
             s.vs_left(10, 0);
             s.vs_right(10, 0);
             s.update_state(1000);
             s.vs_idle(true, false);
             s.update_state(500);
         },
         -5},
        {"releasing left with right not held stops",
         [](station_stand& s) {
             s.vs_left(10, 0);
             s.vs_idle(false, true);
             s.update_state(1000);
         },
         0},
        {"past 180 wraps to -180 and upward",
         [](station_stand& s) {
             s.yaw = 179.9f;
             s.vs_left(2, 0);
             s.update_state(100);
         },
         -179.9f},
    };
    for (const turn_case& c : cases) {
        stand->yaw = 0;
        stand->turn = station_stand::turn_idle;
        stand->left_held = stand->right_held = false;
        c.commands(*stand);
        EXPECT_NEAR(stand->yaw, c.yaw, 0.01f) << c.what;
    }
}

TEST_F(stations, a_ramped_turn_grows_to_its_speed_and_starts_from_rest_again)
{
    stand->vs_left(30, 1000);
    stand->update_state(100);
    EXPECT_NEAR(stand->turn_speed, 3, 1e-4f);
    for (int i = 0; i < 12; ++i)
        stand->update_state(100);
    EXPECT_FLOAT_EQ(stand->turn_speed, 30) << "held at the target";
    stand->vs_idle(false, true);
    EXPECT_FLOAT_EQ(stand->turn_speed, 0);
    EXPECT_EQ(stand->turn, station_stand::turn_idle);
}

TEST_F(stations, an_inactive_idle_stand_leaves_its_parameter_alone)
{
    give_stand_its_parameter();
    stand->yaw = 5;
    stand->update_state(100);
    EXPECT_FLOAT_EQ(stand->anim_param(str_shared("kulemet_yaw")), 0);
    stand->vs_left(10, 0);
    stand->update_state(100);
    EXPECT_FLOAT_EQ(stand->anim_param(str_shared("kulemet_yaw")), 6);
}

TEST(station_angles, the_angle_functions_wrap_into_the_half_open_turn)
{
    const std::pair<float, float> normalized[] = {{pi, pi}, {-pi, pi}, {3 * pi, pi}, {-0.5f, -0.5f}};
    for (const auto& [in, out] : normalized)
        EXPECT_NEAR(station::angle_normalize_precise_signed(in), out, 1e-5f) << in;
    EXPECT_NEAR(station::angle_difference_precise_signed(3.0f, -3.0f), -0.2832f, 1e-3f);
}

TEST_F(stations, the_parameter_lives_on_the_skeleton_and_a_skeleton_without_it_is_skipped)
{
    stand->drezina_anim_param(str_shared("kulemet_yaw"), 4);
    EXPECT_FLOAT_EQ(stand->anim_param(str_shared("kulemet_yaw")), 0) << "no skeleton: nothing to set";
    give_stand_its_parameter();
    stand->drezina_anim_param(str_shared("kulemet_yaw"), 4);
    stand->drezina_anim_param(str_shared("kulemet_pitch"), 7);
    EXPECT_FLOAT_EQ(stand->anim_param(str_shared("kulemet_yaw")), 4);
    EXPECT_FLOAT_EQ(stand->anim_param(str_shared("kulemet_pitch")), 0);
    EXPECT_EQ(stand->param_values.size(), 1u);
}

TEST_F(stations, the_saved_state_brings_back_its_control_flags_and_values)
{
    auto& mode = mode_over_stand();
    give_stand_its_parameter();
    stand->drezina_anim_param(str_shared("kulemet_yaw"), 12);
    stand->state = station::state_seated;
    stand->active = true;
    stand->refresh_user_pose = true;
    const vfx::bytes saved = vfx::archive_bytes(0, [&](u_archive& out) { stand->save_active(out); });
    stand->vs_control = nullptr;
    stand->active = stand->refresh_user_pose = false;
    stand->param_values.clear();
    {
        archive_test::reading in(saved);
        stand->load_active(*in, 0);
        EXPECT_FALSE(in->failed());
    }
    EXPECT_EQ(stand->vs_control, &mode);
    EXPECT_EQ(stand->state, station::state_seated);
    EXPECT_TRUE(stand->active);
    EXPECT_TRUE(stand->refresh_user_pose);
    EXPECT_FLOAT_EQ(stand->anim_param(str_shared("kulemet_yaw")), 12);
    // A block whose graph has not linked yet is taken back, and it leaves
    // the station when it goes.
    mode.unlink();
    archive_test::reading again(saved);
    stand->load_active(*again, 0);
    EXPECT_EQ(stand->vs_control, &mode);
    EXPECT_EQ(mode.registered(), stand.get());
    scene.reset();
    EXPECT_EQ(stand->vs_control, nullptr) << "no pointer to a gone block";
}

struct saved_values_case {
    const char* what;
    std::vector<float> params;
    u32 count;
    bool refused;
};

TEST_F(stations, saved_parameter_counts_are_checked_before_anything_is_sized)
{
    const saved_values_case cases[] = {
        {"two values", {1.5f, 2}, ~0u, false},
        {"no values", {}, ~0u, false},
        {"a count above 65,535", {}, 70000, true},
        {"a count past the data", {1}, 40, true},
    };
    for (const saved_values_case& c : cases) {
        log_capture log;
        archive_test::reading in(saved_stand({.state = 81, .in_use = true, .params = c.params, .param_count = c.count}));
        stand->load_active(*in, 0);
        EXPECT_EQ(stand->state, 81u) << c.what;
        EXPECT_TRUE(stand->active) << c.what;
        EXPECT_EQ(in->failed(), c.refused) << c.what;
        EXPECT_EQ(log.has("parameter values, more than its data"), c.refused) << c.what;
        EXPECT_EQ(stand->param_values.size(), c.refused ? 0u : c.params.size()) << c.what;
    }
}

TEST_F(stations, saved_references_of_another_kind_are_not_taken)
{
    archive_test::reading in(saved_stand({.player = 700, .npc = 700}));
    stand->load_active(*in, 0);
    EXPECT_EQ(stand->player_user().get(), nullptr) << "the stand is no player";
    EXPECT_EQ(stand->npc_user(), nullptr) << "nor an NPC";
    seat_player();
    archive_test::reading kept(saved_stand({.player = 710}));
    stand->load_active(*kept, 0);
    EXPECT_EQ(stand->player_user().get(), player.get());
    archive_test::reading none(saved_stand({}));
    stand->load_active(*none, 0);
    EXPECT_EQ(stand->player_user().get(), player.get()) << "none leaves the reference";
}

} // namespace station_cases
