// The HUD manager in the real engine on the packed demo content (the
// fixture of game/hud/hud_engine_fixture.h): its configuration read at
// start-up, its frame step queued by the game's frames, the console's menu
// mode, and its record in the game's saves, with the demo level's placed
// player as the level's player, and the news ticker the level's graph
// starts on the demo screen, read back from the finished frame. The hit
// feedback is read back from the presented frame, after the game-UI pass:
// the cross hit mark at the centre with its sound, and the direction marker
// toward an attacker at the player's right; then the HUD's particles and
// the milestone icon. More of what
// the HUD draws over the finished frame is checked by tools/frame_capture
// (hud_frame.png, hitmark.png) in scripts/run.sh. The widgets' cases are in
// tests/game/hud/engine_widgets.

#include <gtest/gtest.h>

#include <vector>

#include "game/hud/hud_engine_fixture.h"

namespace {

using namespace hud_engine_cases;

TEST_F(hud_engine, the_configuration_is_read_at_start_up_and_menu_mode_moves_the_counter_once)
{
    EXPECT_EQ(hud->light_indicator().icon_position.x, 936.0f) << "the demo configuration was read";
    EXPECT_EQ(hud->light_indicator().background.texture, str_shared("demo\\ragdoll"));
    console()->execute("menu_mode 1");
    support::frames(2);
    EXPECT_EQ(hud->current_ui_mode(), 1u);
    EXPECT_EQ(hud->hud_disabled(), 1);
    EXPECT_TRUE(hud->cursor().active());
    console()->execute("menu_mode 0");
    support::frames(2);
    EXPECT_EQ(hud->current_ui_mode(), 0u);
    EXPECT_EQ(hud->hud_disabled(), 0);
    console()->execute("menu_mode 0");
    support::frames(2);
    EXPECT_EQ(hud->hud_disabled(), 0) << "a second menu_mode 0 does not hide the HUD for good";
}

TEST_F(hud_engine, in_benchmark_mode_the_games_frames_disable_the_hud_once)
{
    const u32 saved_benchmark = g_benchmark;
    g_benchmark = 1;
    support::frames(3);
    const s32 disabled = hud->hud_disabled();
    const s32 draw_disabled = hud->hud_draw_disabled();
    support::frames(3);
    EXPECT_EQ(hud->hud_draw_disabled(), draw_disabled) << "once";
    g_benchmark = saved_benchmark;
    EXPECT_EQ(disabled, 1) << "the frame step queued at the end of the game frame ran";
    EXPECT_EQ(draw_disabled, 1);
}

TEST_F(hud_engine, the_games_save_carries_the_huds_counters_modes_and_flags)
{
    hud->ui_mode(2);
    hud->add_floating(1);
    hud->gas_mask_on(true);
    hud->allow_inventory(0, 1);
    const vfx::bytes saved = vfx::archive_bytes(0, [](u_archive& out) { g_game->save_active(out); });
    hud->full_reset();
    hud->add_floating(-1);
    hud->ui_mode(0);

    const gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(saved.data(), s32(saved.size())));
    u_archive_ptr in = create_u_archive_stream(reader);
    ASSERT_TRUE(in);
    g_game->load_active(*in, 1);
    EXPECT_EQ(hud->current_ui_mode(), 2u);
    EXPECT_EQ(hud->hud_disabled(), 1);
    EXPECT_EQ(hud->floating(), 1);
    EXPECT_TRUE(hud->gas_mask());
    EXPECT_FALSE(hud->inventory_allowed());
    EXPECT_TRUE(hud->civil_mode());
    hud->add_floating(-1);
    hud->gas_mask_on(false);
}

// Samples across the face, its left edge first.
constexpr int samples = 160;

// The world point of sample `i` on the line the ticker's text runs along:
// the screen's locator in front of its face, the text's design space one
// model unit wide.
_vector on_text_line(int i)
{
    const float side = vfx::demo_screen_side * vfx::demo_screen_scale;
    const float x = vfx::demo_screen_position[0] - side / 2 + side * (float(i) + 0.5f) / float(samples);
    const float y = vfx::demo_screen_position[1] + vfx::demo_screen_centre[1] * vfx::demo_screen_scale;
    const float z = vfx::demo_screen_position[2] + vfx::demo_screen_centre[2] * vfx::demo_screen_scale - 0.01f;
    return {x, y, z, 1};
}

// How bright the text makes each sample in the combined frame, after the
// forward pass: the least of its three colours (the screen's own skin is
// green and lit, the text white and unlit).
std::vector<int> text_line()
{
    std::vector<int> line(samples, 0);
    for (int i = 0; i < samples; ++i) {
        u8 rgba[4] = {};
        if (support::read_pixel_at(on_text_line(i), urender::rtx_server_pc::tmp0, GL_UNSIGNED_BYTE, rgba))
            line[size_t(i)] = std::min({rgba[0], rgba[1], rgba[2]});
    }
    return line;
}

// The first sample the text lights, or -1.
int first_lit(const std::vector<int>& line, int threshold)
{
    for (int i = 0; i < samples; ++i)
        if (line[size_t(i)] > threshold)
            return i;
    return -1;
}

// The most any sample of `from` to `to` (not included) is lit.
int brightest(const std::vector<int>& line, int from, int to)
{
    return *std::max_element(line.begin() + from, line.begin() + to);
}

TEST_F(hud_engine, the_demo_level_graph_starts_the_ticker_and_the_hud_forward_pass_draws_the_hints_on_the_screen)
{
    look_from_the_row(*g_level->player()->dcast_cplayer());
    uobject* screen = g_entities->e_find(str_shared("demo_screen")).get();
    ASSERT_NE(screen, nullptr) << "the demo places its screen";
    ASSERT_TRUE(screen->model && screen->model->control()) << "a skeletal model, whose locator places the text";
    // Lit: brighter than the screen's green skin lets any sample be.
    constexpr int lit = 150;
    std::vector<int> line;
    // The ticker scrolls: the first frame that shows the text may show only
    // its first character entering.
    const auto lit_samples = [&] { return std::count_if(line.begin(), line.end(), [](int v) { return v > lit; }); };
    ASSERT_TRUE(support::frames_until([&] { return first_lit(line = text_line(), lit) >= 0; }, 200))
        << "the hints are drawn on the screen's face: " << ::testing::PrintToString(line);
    EXPECT_TRUE(support::frames_until([&] { return (line = text_line(), lit_samples()) > 8; }, 400))
        << "a line of characters: " << ::testing::PrintToString(line);

    // The ticker scrolls toward the face's left edge (the zone's end) at
    // half a zone unit a second: 40 samples. Measured while a news runs
    // across the face's middle, more than a second before it leaves.
    ASSERT_TRUE(support::frames_until(
        [&] {
            const int at = first_lit(line = text_line(), lit);
            return at >= 40 && at < 150;
        },
        2000))
        << "a news crosses the face: " << ::testing::PrintToString(line);
    // Counted in frames, not wall time: on a loaded machine a frame may take
    // longer than the engine lets one frame's time step be.
    const int before = first_lit(line, lit);
    EXPECT_TRUE(support::frames_until(
        [&] {
            const int at = first_lit(line = text_line(), lit);
            return at >= 0 && at < before - 3;
        },
        200))
        << "the text moves left from sample " << before << ": " << ::testing::PrintToString(line);

    // The left tenth of the zone (16 samples) fades the characters out:
    // once the text runs across it, its outer half is dimmer than the face's
    // middle. Drawn: above the unlit face's shade in the combined frame
    // (a few levels of 255), so a character at a tenth of its opacity counts.
    constexpr int drawn = 16;
    ASSERT_TRUE(support::frames_until(
        [&] {
            line = text_line();
            return first_lit(line, drawn) >= 0 && first_lit(line, drawn) < 4 && brightest(line, 40, 120) > lit;
        },
        2000))
        << "the text reaches the zone's end: " << ::testing::PrintToString(line);
    EXPECT_LT(brightest(line, 0, 8), brightest(line, 40, 120) - 30)
        << "faded at the edge: " << ::testing::PrintToString(line);
}


// ---- hit feedback ------------------------------------------------------------------------

// A world object standing where a test puts it.
class standing_object final : public uobject {
public:
    _vector center() const override { return at; }
    _vector at{0, 0, 0, 1};
};

// A particle library stand-in: every name is a particle system, so that
// the renderer makes particle models (which play, stop and draw nothing).
class every_system final : public upapi::particle_manager {
public:
    upapi::system_def* find_system(const str_shared&) override { return &system; }
    upapi::system_def system;
};

// Installs the stand-in for a scope. The stand-in itself lives as long as
// the binary: effects made while a case has it installed (the walking
// soldiers' step dust too) keep its system and may outlive the case.
class particle_systems_scope {
public:
    particle_systems_scope() : m_previous(std::exchange(g_particles, &stand_in())) {}
    ~particle_systems_scope() { g_particles = m_previous; }
    particle_systems_scope(const particle_systems_scope&) = delete;
    particle_systems_scope& operator=(const particle_systems_scope&) = delete;

private:
    static every_system& stand_in()
    {
        static every_system* const systems = new every_system;
        return *systems;
    }
    upapi::particle_manager* m_previous;
};


TEST_F(hud_engine, a_cross_hit_mark_shows_its_power_at_the_centre_and_its_sound_waits_out_the_cooldown)
{
    hit_feedback_scope scope(*hud);
    support::journal_sounds& sounds = *scope.sounds;
    ASSERT_TRUE(hit_feedback_scope::capture());
    const float cx = float(s_pixels.width) / 2, cy = float(s_pixels.height) / 2;
    // The level's walking soldiers step meanwhile: only the mark's sounds
    // count.
    const auto hit_sounds = [&sounds] {
        std::vector<const support::journal_sounds::played*> out;
        for (const support::journal_sounds::played& p : sounds.journal)
            if (p.name == "demo\\hit")
                out.push_back(&p);
        return out;
    };
    hud->show_hitmark(1, 3.0f, 0.6f);
    ASSERT_EQ(hit_sounds().size(), 1u) << testing::PrintToString(sounds.names()) << ": the variant of \"hit\"";
    EXPECT_EQ(hit_sounds()[0]->feedback->volume(), 0.5f) << "nearer than the distance: the volume below";
    // Of no power, so that the frame's sum stays 0.6.
    hud->show_hitmark(1, 3.0f, 0.0f);
    EXPECT_EQ(hit_sounds().size(), 1u) << "within the cooldown no second sound";
    // Later frames' hits replace the power with their own: it stays 0.6.
    const u32 first = engine.frame();
    ASSERT_TRUE(hit_feedback_scope::capture([this, first] {
        if (engine.frame() != first)
            hud->show_hitmark(1, 3.0f, 0.6f);
    }));
    const u8* part = s_pixels.at(cx, cy);
    const int part_r = part[0], part_g = part[1];
    // Full power, once the first mark has gone.
    hud->full_reset();
    support::frames_for(std::chrono::milliseconds(900));
    ASSERT_TRUE(hit_feedback_scope::capture([this] { hud->show_hitmark(1, 3.0f, 1.0f); }));
    const u8* full = s_pixels.at(cx, cy);
    EXPECT_GT(part_r, part_g + 40) << "reddened";
    EXPECT_GT(part_g, int(full[1]) + 30) << "between white and the full-power red";
    EXPECT_GT(int(full[0]), int(full[1]) + 100) << "the full-power border's red";
}

TEST_F(hud_engine, a_hit_from_the_right_shows_the_direction_marker_a_quarter_turn_right_of_the_top)
{
    hit_feedback_scope scope(*hud);
    const auto capture = [] { return hit_feedback_scope::capture(); };
    cplayer& player = *g_level->player()->dcast_cplayer();
    // The HUD hears of hits on the control entity: the player for this test.
    struct control_back {
        uobject* was;
        ~control_back() { g_level->control_entity(was); }
    } back{g_level->controlled_entity()};
    g_level->control_entity(&player);
    ASSERT_TRUE(capture());
    const float cx = float(s_pixels.width) / 2, cy = float(s_pixels.height) / 2;
    const float radius = cy * hud->hitmarker().position_const;
    const u8* before = s_pixels.at(cx + radius - 12, cy + 12);
    const int was_r = before[0], was_g = before[1];
    gtl::intrusive_ptr<standing_object> attacker(new standing_object);
    const engine_camera& camera = engine.camera();
    attacker->at = {camera.position.x + camera.right.x * 5, camera.position.y, camera.position.z + camera.right.z * 5, 1};
    hit_info h;
    h.power = 0.2f;
    h.initiator = gtl::weak_ptr<uobject>(attacker.get());
    particle_systems_scope systems;
    player.on_hit(player.health, player.health, 0, 0, h);
    ASSERT_EQ(hud->hitmarker().count(), 1u);
    // The demo's bullet hit (type 0, a blood type) shakes the view with its
    // direction's track, marked, and starts its blood on the screen.
    icamera_track* shake = g_game->cameras->find_track(str_shared("hit_mark"));
    ASSERT_NE(shake, nullptr) << "the hit type's track plays, marked";
    EXPECT_EQ(shake->data()->name, str_shared("levels_tracks\\demo_hit_0"));
    EXPECT_NEAR(shake->factor(), 0.3f + 0.7f * (0.2f - 0.05f) / 0.45f, 1e-4f) << "the factor of power 0.2";
    // Still for the marker's angle.
    g_game->cameras->stop_tracks(str_shared("hit_mark"), -1);
    ASSERT_TRUE(support::frames_until([&] {
        const u_vector<ext_particles::item> effects = hud->track_particles().effects();
        return effects.size() == 1 && effects[0].state == ext_particles::running;
    }, 20)) << "the blood effect runs";
    const ext_particles::item blood = hud->track_particles().effects()[0];
    EXPECT_EQ(blood.name, str_shared("hud\\blood_splash"));
    ASSERT_NE(blood.model, nullptr);
    EXPECT_TRUE(blood.model->p_control()->playing()) << "through the test particle model";
    ASSERT_NE(blood.type, nullptr);
    EXPECT_EQ(blood.type->name, str_shared("blood"));
    ASSERT_TRUE(capture());
    ASSERT_EQ(hud->hitmarker().last_drawn().size(), 1u);
    EXPECT_NEAR(hud->hitmarker().last_drawn()[0].angle, 1.5707964f, 0.05f) << "a quarter turn clockwise";
    const u8* marker = s_pixels.at(cx + radius - 12, cy + 12);
    EXPECT_GT(int(marker[0]), int(marker[1]) + 60) << "the marker's red right of the centre, over " << was_r << " "
                                                   << was_g;
    const u8* top = s_pixels.at(cx + 12, cy - radius + 12);
    EXPECT_LT(int(top[0]), int(top[1]) + 60) << "not at the top";
}

// The game's HUD particle types of the demo: "rain" (0, its wipe
// "hud_rain_wipe") and the controlled "blood" (1, "hud_blood_wipe").
TEST_F(hud_engine, hud_particles_stop_by_type_and_the_wipe_starts_each_wipe_effect_once)
{
    particle_systems_scope systems;
    ext_particles list(1);
    const auto play = [&](const char* name, u8 type) {
        list.play(str_shared(name), type, true, false, 0, nullptr, {});
    };
    play("drops", 1);
    play("mist", 0);
    play("stray", 7);
    list.update(engine.camera());
    const auto stops = [&] {
        std::vector<int> out;
        for (const ext_particles::item& effect : list.effects())
            out.push_back(effect.stop);
        return out;
    };
    EXPECT_EQ(list.effects()[2].type, nullptr) << "a type id the table does not have";
    list.stop(ext_particles::controlled_groups, true);
    EXPECT_EQ(stops(), (std::vector<int>{2, 0, 0})) << "254: the controlled type's effects only";
    list.stop(u8(0), false);
    EXPECT_EQ(stops(), (std::vector<int>{2, 1, 0}));
    list.clear();

    play("drops", 1);
    play("more_drops", 1);
    play("mist", 0);
    list.update(engine.camera());
    list.play_wipe_out();
    const u_vector<ext_particles::item> effects = list.effects();
    ASSERT_EQ(effects.size(), 5u) << "one wipe for the two blood effects, one for the rain";
    EXPECT_EQ(effects[0].stop, ext_particles::stop_fading) << "the controlled ones finish";
    EXPECT_EQ(effects[1].stop, ext_particles::stop_fading);
    EXPECT_EQ(effects[2].stop, ext_particles::no_stop);
    EXPECT_EQ(effects[3].name, str_shared("hud_rain_wipe")) << "collected from the last effect";
    EXPECT_EQ(effects[4].name, str_shared("hud_blood_wipe"));
    EXPECT_TRUE(effects[4].camera_fixed);
    list.clear();
}

TEST_F(hud_engine, the_milestone_icon_fades_in_and_out_on_refresh)
{
    hit_feedback_scope scope(*hud);
    hud->on_milestone_refresh();
    EXPECT_TRUE(support::frames_until([&] { return hud->milestone().get_state() == ui_fader::shown; }, 200));
    EXPECT_TRUE(support::frames_until([&] { return hud->milestone().get_state() == ui_fader::idle; }, 400));
}

} // namespace
