// The HUD manager in the real engine on the packed demo content: its
// configuration read at start-up, its frame step queued by the game's
// frames, the console's menu mode, and its record in the game's saves, with
// the demo level's placed player as the level's player, and the news ticker
// the level's graph starts on the demo screen, read back from the finished
// frame. The hit feedback is read back from the presented frame, after the
// game-UI pass: the cross hit mark at the centre with its sound, and the
// direction marker toward an attacker at the player's right. More of what
// the HUD draws over the finished frame is checked by tools/frame_capture
// (hud_frame.png, hitmark.png) in scripts/run.sh. A price tag in a probe
// graph of the level, on an item priced 350 that joins the running level,
// lists its number in the subtitle manager's world texts. A hint block of
// a probe graph lights its rectangle of the presented frame with the demo
// hint's letters, fades out over frames on "deactivate" and goes with the
// hints switched off by their block; a show-menu block, with a test menu
// manager holding its page, fires "finish" at each close of the page.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "formats/content_writers.h"
#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "level/entity_list_writer.h"
#include "level/level_writer.h"
#include "level/script_writer.h"
#include "game/camera/camera_track_data.h"
#include "game/hud/chudmanager.h"
#include "game/items/inventory.h"
#include "game/items/inventory_owner.h"
#include "game_data/hud_config_writer.h"
#include "game/records/achievement_type_rec.h"
#include "menu/menu_manager.h"
#include "game/player/ps_actor_flags.h"
#include "objects/base/cplayer.h"
#include "objects/base/human.h"
#include "objects/entities/entities_core.h"
#include "objects/vs/vs_core.h"
#include "particles/particle_effect.h"
#include "particles/particle_manager.h"
#include "particles/system_def.h"
#include "uRender/models/model.h"
#include "models/screen_writer.h"
#include "graphics/shader_cache_writer.h"
#include "support/demo_engine.h"
#include "support/packed_demo_content.h"
#include "support/presented_pixels.h"
#include "support/journal_sounds.h"
#include "support/target_pixels.h"
#include "uRender/backend/device/backend_OGL.h"
#include "uRender/fonts/subtitle_manager.h"
#include "vEdiroz/window/window.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/benchmark.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/camera_manager.h"
#include "vEdiroz/game/icamera_track.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/inventory_item.h"
#include "vEdiroz/level/igame_level.h"
#include "vEdiroz/services/stable.h"
#include "vs_blocks/actions/vs_hint_actions.h"
#include "vs_blocks/actions/vs_menu_actions.h"
#include "vs_blocks/actions/vs_world_text_actions.h"
#include "vs_blocks/refs/entity_refs.h"

namespace {

// The price probe: a script holder whose graph's only action (block 0) is
// a price tag on the object with the item's id (block 1), which the test
// makes once the level runs.
constexpr u16 price_probe_id = 60, priced_item_id = 61;
constexpr s16 price_tag_block = 0, priced_item_block = 1;

vfx::script_graph price_probe_graph()
{
    vfx::script_graph graph;
    const s16 tag = graph.add(vfx::weapon_price_block({}));
    const s16 item = graph.add(vfx::entity_ref_block(priced_item_id));
    graph.link(tag, 2, item, 0);  // "weapon entity"
    return graph;
}

// The hint probe: the demo's hint in a rectangle of its own over the
// demo's back wall (block 0) and the hints switch (block 1), both started
// by the test.
constexpr u16 hint_probe_id = 62;
constexpr s16 hint_probe_hint = 0, hint_probe_switch = 1;
constexpr float hint_probe_rect[4] = {560, 320, 260, 100};

vfx::script_graph hint_probe_graph()
{
    vfx::script_graph graph;
    const _vec4<float> rect{hint_probe_rect[0], hint_probe_rect[1], hint_probe_rect[2], hint_probe_rect[3]};
    graph.add(vfx::hint_block(vfx::demo_hint_key, 0x1, rect));
    graph.add({"actions/engine/hints available", {}});
    return graph;
}

// The menu probe: a show-menu block on the page "probe_page" (block 0)
// whose "finish" echoes menu_probe_closed.
constexpr u16 menu_probe_id = 63;
constexpr s16 menu_probe_show = 0;
constexpr const char* menu_probe_closed = "probe: page closed";

vfx::script_graph menu_probe_graph()
{
    vfx::script_graph graph;
    const s16 show = graph.add(vfx::show_menu_block(false, "probe_page"));
    const s16 echo = graph.add(vfx::console_action_block("actions/console echo", menu_probe_closed));
    graph.link(show, 1, echo, 0);  // "finish"
    return graph;
}

// The demo content with the probes, and the shader caches beside it, so
// that the frames are drawn and can be read back.
bool write_content_and_shaders(const std::string& root)
{
    return support::write_packed_demo_content_with(
               root, {vfx::with_graph(vfx::script_holder_entity(price_probe_id, "price_probe", {0, 0, 6}),
                                      price_probe_graph),
                      vfx::with_graph(vfx::script_holder_entity(hint_probe_id, "hint_probe", {1, 0, 6}),
                                      hint_probe_graph),
                      vfx::with_graph(vfx::script_holder_entity(menu_probe_id, "menu_probe", {2, 0, 6}),
                                      menu_probe_graph)}) &&
           vfx::write_demo_shaders(root);
}

// The block of a probe's graph.
template <class Block>
Block& probe_block(u16 probe, s16 index)
{
    uobject* holder = g_entities->e_find(probe).get();
    vs::core* graph = holder ? holder->vs_vs() : nullptr;
    EXPECT_NE(graph, nullptr) << "the level loads probe " << probe << "'s graph";
    return *static_cast<Block*>(graph->blocks()[u32(index)]);
}

class hud_engine : public support::demo_engine<&write_content_and_shaders> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(support::frames_until(support::level_running, 20000));
        hud = g_game->hud ? g_game->hud->dcast_chudmanager() : nullptr;
        ASSERT_NE(hud, nullptr) << "the game's HUD is its manager";
        ASSERT_NE(g_level->player(), nullptr) << "the demo level places its player";
        ASSERT_NE(g_level->player()->dcast_human(), nullptr) << "the player is a human";
    }
    void TearDown() override
    {
        hud->full_reset();
        hud->ui_mode(0);
        demo_engine::TearDown();
    }

    chudmanager* hud = nullptr;
};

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

// The player's eyes at (0, 1, 0) looking along +z, as the frame capture
// places them: the demo screen stands ahead on the left.
void look_from_the_row(cplayer& player)
{
    g_game->cameras->stop_tracks();
    const _vector eye = player.eye_position();
    _matrix place = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    place.c = {player.xform.c.x - eye.x, 1 + player.xform.c.y - eye.y, player.xform.c.z - eye.z, 1};
    player.force_transform(place, 0);
    player.head_angles(0, 0, 0);
    support::frames(3);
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

using support::presented_frames_scope;
support::presented_pixels& s_pixels = support::presented;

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

// Installs the stand-in for a scope.
class particle_systems_scope {
public:
    particle_systems_scope() : m_previous(std::exchange(g_particles, &m_systems)) {}
    ~particle_systems_scope() { g_particles = m_previous; }
    particle_systems_scope(const particle_systems_scope&) = delete;
    particle_systems_scope& operator=(const particle_systems_scope&) = delete;

private:
    every_system m_systems;
    upapi::particle_manager* m_previous;
};

// The hit feedback's set-up for one test: the player looking down the row,
// the journal as the sound manager (the HUD's configuration read again so
// that its sound table binds through it), the hit marks switched on and
// the presented frames readable; all put back at the end.
class hit_feedback_scope {
public:
    explicit hit_feedback_scope(chudmanager& hud) : m_hud(hud)
    {
        look_from_the_row(*g_level->player()->dcast_cplayer());
        hud.reload();
        m_flags = ps_actor_flags;
        ps_actor_flags |= ps_actor::hit_marks;
    }
    ~hit_feedback_scope()
    {
        ps_actor_flags = m_flags;
        m_hud.full_reset();
        sounds.reset();
        m_hud.reload();
    }
    hit_feedback_scope(const hit_feedback_scope&) = delete;
    hit_feedback_scope& operator=(const hit_feedback_scope&) = delete;

    // Runs frames until one is presented and read, calling `before` ahead
    // of each (a slow frame moves the game clock by up to 200 ms, past a
    // short-lived mark).
    template <class Before>
    static bool capture(Before before)
    {
        return support::capture_presented(before);
    }
    static bool capture() { return support::capture_presented(); }

    // Installed for the scope, let go before the configuration is read back.
    std::unique_ptr<support::journal_sounds> sounds = std::make_unique<support::journal_sounds>();

private:
    presented_frames_scope m_presented;
    chudmanager& m_hud;
    u32 m_flags = 0;
};

TEST_F(hud_engine, a_cross_hit_mark_shows_its_power_at_the_centre_and_its_sound_waits_out_the_cooldown)
{
    hit_feedback_scope scope(*hud);
    support::journal_sounds& sounds = *scope.sounds;
    ASSERT_TRUE(hit_feedback_scope::capture());
    const float cx = float(s_pixels.width) / 2, cy = float(s_pixels.height) / 2;
    hud->show_hitmark(1, 3.0f, 0.6f);
    ASSERT_EQ(sounds.journal.size(), 1u);
    EXPECT_EQ(sounds.journal[0].name, "demo\\hit") << "the variant of \"hit\"";
    EXPECT_EQ(sounds.journal[0].feedback->volume(), 0.5f) << "nearer than the distance: the volume below";
    // Of no power, so that the frame's sum stays 0.6.
    hud->show_hitmark(1, 3.0f, 0.0f);
    EXPECT_EQ(sounds.journal.size(), 1u) << "within the cooldown no second sound";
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

// ---- the crosshair and the money display --------------------------------------------------

// Whether the pixel is the demo crosshair's white (the demo scene has none
// that bright at the screen's middle row).
bool white(const u8* pixel)
{
    return pixel[0] > 230 && pixel[1] > 230 && pixel[2] > 230;
}

TEST_F(hud_engine, a_scripted_dispersion_of_half_the_field_of_view_puts_the_arms_346_5_units_out)
{
    hit_feedback_scope scope(*hud);
    human& player = *g_level->player()->dcast_human();
    const float fov = engine.camera().fov;
    ASSERT_GT(fov, 1.0f);
    player.scripted_crosshair = true;
    player.scripted_dispersion = fov / 2 * 3.1415927f / 180.0f;
    // The shown dispersion catches up and the crosshair fades in over drawn
    // frames.
    ASSERT_TRUE(support::frames_until(
        [&] {
            return std::abs(hud->dispersion() - player.scripted_dispersion) < 0.0005f && hud->crosshair_alpha() >= 1.0f;
        },
        2000));
    ASSERT_TRUE(hit_feedback_scope::capture());
    player.scripted_crosshair = false;
    const float w = float(s_pixels.width), h = float(s_pixels.height);
    const float e = cui_crosshair::gap(hud->dispersion(), engine.camera().fov);
    EXPECT_NEAR(e, 346.5f, 0.5f);
    const float g = cui_crosshair::horizontal_correction(w, h, engine.window().aspect_ratio());
    const float row = 384 * h / 768;
    // The right arm starts e / g design units right of the centre, 24
    // pixels long; the left one ends as far left.
    const float right = (512 + e / g) * w / 1024, left = (512 - e / g) * w / 1024;
    EXPECT_TRUE(white(s_pixels.at(right + 12, row))) << "the right arm";
    EXPECT_TRUE(white(s_pixels.at(left - 12, row))) << "the left arm";
    EXPECT_FALSE(white(s_pixels.at(right - 12, row))) << "the gap before it";
    EXPECT_FALSE(white(s_pixels.at(w / 2, row))) << "the centre piece is not drawn";
    EXPECT_TRUE(white(s_pixels.at(w / 2, (384 - e - 12) * h / 768))) << "the top arm";
}

TEST_F(hud_engine, the_money_display_shows_150_until_hidden)
{
    hit_feedback_scope scope(*hud);
    ASSERT_TRUE(hit_feedback_scope::capture());
    const float w = float(s_pixels.width), h = float(s_pixels.height);
    const float px = vfx::demo_money_position[0] * w / 1024, py = vfx::demo_money_position[1] * h / 768;
    const std::vector<u8> before = s_pixels.rgba;
    hud->show_gold(true, 150, false);
    EXPECT_EQ(hud->ammo_money().value_text(), "150");
    ASSERT_TRUE(support::frames_until([&] { return hud->ammo_money().get_state() == ui_fader::shown; }, 400));
    support::frames(5);
    ASSERT_TRUE(hit_feedback_scope::capture());
    EXPECT_EQ(hud->ammo_money().get_state(), ui_fader::shown) << "kept at full opacity";
    // The plate's frame border and the icon's silver cartridge change the
    // frame where the display stands.
    u32 changed = 0;
    for (float dy = -40; dy <= 40; dy += 4)
        for (float dx = -50; dx <= 50; dx += 4) {
            const size_t at = size_t(s_pixels.at(px + dx, py + dy) - s_pixels.rgba.data());
            changed += std::abs(int(before[at]) - int(s_pixels.rgba[at])) > 30;
        }
    EXPECT_GT(changed, 20u);
    hud->show_gold(false, 0, false);
    EXPECT_TRUE(support::frames_until([&] { return hud->ammo_money().get_state() == ui_fader::idle; }, 400));
}

// ---- world texts -----------------------------------------------------------------------------

// An item that the game prices at 350.
class priced_item final : public uobject, public inventory_item {
public:
    bool can_take() const override { return true; }
    u32 units() const override { return 1; }
    s32 get_price() const override { return 350; }
    inventory_item* dcast_inventory_item() override { return this; }
};

// The listed world texts as the draw would show them: decoded from the
// demo string table's stored form.
std::vector<std::wstring> listed_world_texts()
{
    std::vector<std::wstring> shown;
    for (subtitle_manager::world_text* text : subtitle_manager::world_texts()) {
        wchar_t wide[64];
        localization::g_stable->decode(static_cast<vs::iaction_3d_text*>(text)->key.value(), wide, 64);
        shown.emplace_back(wide);
    }
    return shown;
}

TEST_F(hud_engine, a_price_tag_in_the_levels_graph_lists_the_price_of_its_item)
{
    uobject* probe = g_entities->e_find(price_probe_id).get();
    vs::core* graph = probe ? probe->vs_vs() : nullptr;
    ASSERT_NE(graph, nullptr) << "the level loads the probe's graph";
    auto* tag = static_cast<vs::action_wpn_price*>(graph->blocks()[u32(price_tag_block)]);
    ASSERT_NE(localization::g_stable, nullptr) << "the demo's string table is read";
    const std::vector<std::wstring> before = listed_world_texts();

    tag->activate();
    support::frames(2);
    EXPECT_EQ(listed_world_texts(), before) << "no text while the item is not in the level";

    gtl::intrusive_ptr<priced_item> item(new priced_item);
    ASSERT_TRUE(g_entities->e_register(uobject::object_ref(item.get()), priced_item_id));
    // A reference whose object was missing when the level linked it looks
    // no more: aimed again, as a graph aims one at an object that joins.
    static_cast<vs::entity_ref*>(graph->blocks()[u32(priced_item_block)])->e_set_target(priced_item_id);
    tag->activate();
    support::frames(2);
    std::vector<std::wstring> expected = before;
    expected.emplace_back(L"350");
    EXPECT_EQ(listed_world_texts(), expected);

    tag->deactivate();
    support::frames(2);
    EXPECT_EQ(listed_world_texts(), before) << "deactivation takes the text out";
    g_entities->e_unregister(uobject::object_ref(item.get()), 0);
}

// ---- hints -----------------------------------------------------------------------------------

// The fraction of the hint probe's rectangle that is much brighter in the
// frame last read than in `plain`: the hint's letters.
float probe_hint_letters(const std::vector<u8>& plain)
{
    if (plain.size() != s_pixels.rgba.size() || plain.empty())
        return 0;
    const float sx = float(s_pixels.width) / 1024, sy = float(s_pixels.height) / 768;
    const float* r = hint_probe_rect;
    u32 bright = 0, count = 0;
    for (float y = r[1] * sy; y < (r[1] + r[3]) * sy; ++y)
        for (float x = r[0] * sx; x < (r[0] + r[2]) * sx; ++x, ++count) {
            const u8* now = s_pixels.at(x, y);
            const size_t at = size_t(now - s_pixels.rgba.data());
            const int lift = now[0] + now[1] + now[2] - plain[at] - plain[at + 1] - plain[at + 2];
            bright += lift > 150 ? 1 : 0;
        }
    return count ? float(bright) / float(count) : 0;
}

bool probe_hint_shown()
{
    const subtitle_manager::hint_view hint = subtitle_manager::current_hint();
    return hint.shown && hint.key == str_shared(vfx::demo_hint_key) && hint.rect.x == hint_probe_rect[0] &&
           hint.rect.y == hint_probe_rect[1];
}

// The demo hint's text, laid out by the level's hint block in its
// rectangle, lights the presented frame there; the block's "deactivate"
// fades it out over frames, and the hints switched off by their block take
// it away at once.
TEST_F(hud_engine, a_hint_block_shows_its_text_in_its_rectangle_fades_on_deactivate_and_goes_with_the_hints)
{
    look_from_the_row(*g_level->player()->dcast_cplayer());
    presented_frames_scope presented;
    auto& hint = probe_block<vs::action_hint>(hint_probe_id, hint_probe_hint);
    auto& hints = probe_block<vs::action_hints_available>(hint_probe_id, hint_probe_switch);
    // Whatever happens below, hints are allowed again at the end.
    const std::unique_ptr<void, void (*)(void*)> hints_back(&hints, [](void*) {
        subtitle_manager::hints_available(true);
    });
    // The level's graph shows the demo's own hint at the start: after it,
    // nothing but the probe replaces it.
    ASSERT_TRUE(support::frames_until([] { return subtitle_manager::current_hint().shown; }, 400))
        << "the level's graph shows its hint";
    hints.activate();
    ASSERT_TRUE(hit_feedback_scope::capture());
    const std::vector<u8> plain = s_pixels.rgba;

    hint.activate();
    ASSERT_TRUE(support::frames_until([] { return probe_hint_shown() && subtitle_manager::current_hint().alpha >= 1; },
                                      400))
        << "the block shows the demo hint in its rectangle: "
        << subtitle_manager::current_hint().key.c_str() << " at " << subtitle_manager::current_hint().rect.x << ", alpha "
        << subtitle_manager::current_hint().alpha;
    ASSERT_TRUE(hit_feedback_scope::capture());
    const float lit = probe_hint_letters(plain);
    EXPECT_GT(lit, 0.005f) << "the hint's letters light its rectangle";

    hint.deactivate();
    float faded_between = 0;
    ASSERT_TRUE(support::frames_until(
        [&] {
            const subtitle_manager::hint_view now = subtitle_manager::current_hint();
            if (now.shown && now.alpha > 0 && now.alpha < 1)
                faded_between = now.alpha;
            return !now.shown;
        },
        400))
        << "deactivation fades the hint out";
    EXPECT_GT(faded_between, 0.0f) << "over frames, not at once";
    ASSERT_TRUE(hit_feedback_scope::capture());
    EXPECT_LT(probe_hint_letters(plain), lit / 4) << "gone from the frame";

    hint.activate();
    ASSERT_TRUE(support::frames_until(probe_hint_shown, 400));
    hints.deactivate();
    EXPECT_TRUE(support::frames_until([] { return !subtitle_manager::hints_available(); }, 200));
    EXPECT_FALSE(subtitle_manager::current_hint().shown) << "hints switched off take the hint away";
    ASSERT_TRUE(hit_feedback_scope::capture());
    EXPECT_LT(probe_hint_letters(plain), lit / 4);
    hint.activate();
    support::frames(2);
    EXPECT_FALSE(subtitle_manager::current_hint().shown) << "and show none while they are off";
}

// ---- menus -----------------------------------------------------------------------------------

// A menu manager holding one page, which the test closes as the menu
// would.
class probe_menus final : public umainmenu::menu_manager {
public:
    probe_menus() { page.name = str_shared("probe_page"); }
    umainmenu::ui_menu* active_menu() override { return active; }
    umainmenu::ui_menu* find(const str_shared& menu) override { return menu == page.name ? &page : nullptr; }
    void hide_active_menu() override
    {
        umainmenu::ui_menu* closed = std::exchange(active, nullptr);
        if (closed)
            closed->deactivated();
    }

    umainmenu::ui_menu page;
    umainmenu::ui_menu* active = nullptr;

protected:
    void open_page(umainmenu::ui_menu& shown, const gtl::weak_ptr<uobject>&) override { active = &shown; }
};

TEST_F(hud_engine, a_show_menu_block_of_the_levels_graph_finishes_at_every_close_of_its_page)
{
    probe_menus menus;
    umainmenu::install(&menus);
    // Whatever happens below, the defaults are back at the end.
    const std::unique_ptr<probe_menus, void (*)(probe_menus*)> installed(&menus, [](probe_menus*) {
        umainmenu::install(nullptr);
    });
    auto& show = probe_block<vs::action_show_menu>(menu_probe_id, menu_probe_show);
    const int before = support::logged(menu_probe_closed);
    for (int round = 1; round <= 2; ++round) {
        show.activate();
        ASSERT_TRUE(support::frames_until([&] { return menus.active == &menus.page; }, 200)) << "round " << round;
        EXPECT_EQ(menus.page.hide_listener(), &show) << "the block listens to its page";
        support::frames(2);
        EXPECT_EQ(support::logged(menu_probe_closed), before + round - 1) << "no finish while the page is open";
        menus.hide_active_menu();
        EXPECT_TRUE(support::frames_until([&] { return support::logged(menu_probe_closed) == before + round; }, 200))
            << "the close of round " << round << " finishes the block";
    }
    support::frames(2);
    EXPECT_EQ(support::logged(menu_probe_closed), before + 2) << "once a close";
}

// ---- the weapon selection -------------------------------------------------------------------

// Near the end of this program: the level's player keeps the two firearms
// it takes (the cases after it use them).
TEST_F(hud_engine, the_weapon_selection_shows_both_carried_firearms_and_its_close_switches_to_the_picked_one)
{
    cplayer& player = *g_level->player()->dcast_cplayer();
    // The body makes its inventory when it takes control; one made stays.
    if (inventory_owner* owner = player.dcast_inventory_owner())
        owner->create_inventory_player();
    inventory* items = player.player_inventory();
    ASSERT_NE(items, nullptr);
    for (const char* name : {"demo_abzac", "demo_ak74"}) {
        uobject* object = g_entities->e_find(str_shared(name)).get();
        ASSERT_NE(object, nullptr) << name;
        items->take_task(object->dcast_inventory_item());
    }
    support::frames(5);
    ASSERT_NE(items->get_item(eslot::secondary, 0), nullptr) << "the first firearm in slot 1";
    ASSERT_NE(items->get_item(eslot::primary_1, 0), nullptr) << "the second in slot 2";
    if (!items->active_item(1, 0, 0))
        items->action_slot(eslot::secondary, 0, 0);
    support::frames(2);
    const inventory_item* held = items->active_item(1, 0, 0);
    ASSERT_NE(held, nullptr);

    hud->activate_popup_weapons();
    hud->show_popup_weapons();
    ASSERT_TRUE(support::frames_until([&] { return hud->weapon().show_fraction() >= 1.0f; }, 400));
    cui_weapon::wpn_ribbon& ribbon = hud->weapon().weapons();
    u32 carried = 0, other = ribbon.count;
    for (u32 i = 0; i < ribbon.count; ++i) {
        const cui_weapon::wpn_slot& slot = ribbon.slots[i];
        if (!slot.object.get())
            continue;
        ++carried;
        EXPECT_NE(slot.object.get()->get_ui_entity_model(), nullptr) << "its model is drawn in the slot";
        if (slot.slot_id != held->item_slot())
            other = i;
    }
    EXPECT_EQ(carried, 2u);
    ASSERT_LT(other, ribbon.count);
    const cui_weapon::wpn_slot* picked = ribbon.get_active_wpn_slot();
    ASSERT_NE(picked, nullptr);
    EXPECT_EQ(picked->slot_id, held->item_slot()) << "the weapon in the hands is picked";
    EXPECT_GT(picked->scale, ribbon.slots[other].scale) << "the picked slot larger";
    {
        // The models' silhouettes fill the slots' centres in the slots'
        // grey, the picked one brighter, read back after the game-UI pass.
        const presented_frames_scope presented;
        ASSERT_TRUE(support::capture_presented());
        const auto centre = [](const cui_weapon::wpn_slot& slot) {
            return s_pixels.at(slot.position.x, slot.position.y);
        };
        const u8* lit = centre(*picked);
        const u8* dim = centre(ribbon.slots[other]);
        for (const u8* pixel : {lit, dim}) {
            EXPECT_GT(int(pixel[0]), 100) << "a silhouette at the slot's centre";
            EXPECT_LT(std::abs(int(pixel[0]) - int(pixel[2])), 12) << "in the slot's grey";
        }
        EXPECT_GT(int(lit[0]), int(dim[0]) + 20) << "the picked weapon brighter";
    }

    ribbon.select_slot(other);
    const u32 wanted = ribbon.slots[other].slot_id;
    hud->deactivate_popup_weapons();
    support::frames(3);
    const inventory_item* now = items->active_item(1, 0, 0);
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->item_slot(), wanted) << "closing switched to the picked weapon";
    EXPECT_FALSE(hud->weapon().active());
}


// ---- around the weapon widget: pop-ups, counters, the quick-throw cross, notices ----------

// The pixels of a design rectangle that differ by more than 30 in red,
// green or blue between two captures.
u32 changed_in(const std::vector<u8>& before, float x, float y, float w, float h)
{
    const float sx = float(s_pixels.width) / 1024, sy = float(s_pixels.height) / 768;
    u32 changed = 0;
    for (float dy = 0; dy < h; dy += 2)
        for (float dx = 0; dx < w; dx += 2) {
            const size_t at = size_t(s_pixels.at((x + dx) * sx, (y + dy) * sy) - s_pixels.rgba.data());
            for (u32 c = 0; c < 3; ++c)
                if (std::abs(int(before[at + c]) - int(s_pixels.rgba[at + c])) > 30) {
                    ++changed;
                    break;
                }
        }
    return changed;
}

TEST_F(hud_engine, a_weapon_change_shows_the_weapon_pop_up_and_pick_ups_within_100_ms_one_counter)
{
    cplayer& player = *g_level->player()->dcast_cplayer();
    inventory* items = player.player_inventory();
    ASSERT_NE(items, nullptr);
    const inventory_item* held = items->active_item(1, 0, 0);
    ASSERT_NE(held, nullptr) << "the firearms of the case before";
    cui_weapon& widget = hud->weapon();
    const presented_frames_scope presented;
    // The pop-up of the case before's switch fades out at once.
    widget.hide_active_item(1);
    ASSERT_TRUE(support::frames_until([&] { return *widget.active_item_time(1) == cui_weapon::never; }, 400));
    ASSERT_TRUE(support::capture_presented());
    const std::vector<u8> before = s_pixels.rgba;

    // The other firearm into the hands: the player's weapon change.
    items->action_slot(held->item_slot() == eslot::secondary ? eslot::primary_1 : eslot::secondary, 0, 0);
    ASSERT_TRUE(support::frames_until([&] {
        u32 start = *widget.active_item_time(1);
        return start != cui_weapon::never && widget.active_alpha(start, widget.active_life_time) >= 1;
    }, 400));
    ASSERT_TRUE(support::capture_presented());
    const float size_x = vfx::demo_active_wpn_slot_size[0], size_y = vfx::demo_active_wpn_slot_size[1];
    const float left = 1024 - vfx::demo_active_right_border - size_x, top = vfx::demo_active_wpn_v_pos;
    EXPECT_GT(changed_in(before, left, top, size_x, size_y), 40u) << "the pop-up's frame and weapon at its place";
    ASSERT_TRUE(support::frames_until([&] { return *widget.active_item_time(1) == cui_weapon::never; }, 4000))
        << "it fades out after its life";

    // Two pick-ups of one kind within 100 ms: one counter with their sum.
    uobject* box = g_entities->e_find(str_shared("demo_ammo")).get();
    const inventory_item* ammo = box ? box->dcast_inventory_item() : items->get_item(eslot::grenade, 0);
    ASSERT_NE(ammo, nullptr);
    const gtl::weak_ptr<uobject> taker(g_level->player());
    hud->on_ammo_taken(taker, ammo, 10, true);
    hud->on_ammo_taken(taker, ammo, 15, true);
    const u32 shown_from = engine.timing().engine_time() + cui_shells::merge_ms;
    cui_shells::item_slot slots[cui_shells::max_slots];
    ASSERT_EQ(hud->shells().slots(slots), 1u);
    EXPECT_EQ(slots[0].count, 25u);
    ASSERT_TRUE(support::frames_until([&] { return s32(engine.timing().engine_time() - shown_from) > 0; }, 400));
    ASSERT_TRUE(support::capture_presented());
    ASSERT_EQ(hud->shells().slots(slots), 1u) << "still one after 100 ms";
    const float slot_w = vfx::demo_shell_slot_size[0], slot_h = vfx::demo_shell_slot_size[1];
    const float slot_top = top - widget.active_border - slot_h;
    EXPECT_GT(changed_in(before, 1024 - vfx::demo_active_right_border - slot_w, slot_top, slot_w, slot_h), 20u)
        << "the counter above the weapon pop-up";
    hud->shells().hide_all();
}

TEST_F(hud_engine, a_mouse_gesture_in_the_opened_widget_picks_the_right_quick_throw_slot)
{
    cplayer& player = *g_level->player()->dcast_cplayer();
    inventory* items = player.player_inventory();
    ASSERT_NE(items, nullptr);
    ASSERT_NE(items->get_item(vfx::demo_quick_throw_right_slot, 0), nullptr) << "the demo player's remote charges";
    cui_weapon& widget = hud->weapon();
    // The level's start picks the cross's slots; the cases before read the
    // configuration again, which drops them.
    hud->on_map();
    EXPECT_EQ(widget.fastdrop().real_count, 2u) << "the sticky charges' slot belongs to another level";
    hud->activate_popup_weapons();
    hud->show_popup_weapons();
    ASSERT_TRUE(support::frames_until([&] { return widget.show_fraction() >= 1.0f; }, 400));
    // A frame without movement has passed since the activation.
    (void)player.rcv_mouse_move(widget.mouse_sens.x + 1, 0, 0, 0);
    support::frames(2);
    EXPECT_EQ(items->fast_slot(), vfx::demo_quick_throw_right_slot) << "the inventory's quick-throw slot follows";
    const s32 current = widget.fastdrop().current();
    ASSERT_GE(current, 0);
    EXPECT_EQ(widget.fastdrop().real[current].direction, 3) << "the right direction";
    hud->deactivate_popup_weapons();
    support::frames(2);
}

TEST_F(hud_engine, a_medkit_pick_up_brings_the_medkit_row_up_as_a_notice)
{
    cui_weapon& widget = hud->weapon();
    ASSERT_TRUE(support::frames_until([&] { return hud->hud_items_drawable(); }, 400));
    const presented_frames_scope presented;
    ASSERT_TRUE(support::capture_presented());
    const std::vector<u8> before = s_pixels.rgba;
    hud->on_medkit_taken(gtl::weak_ptr<uobject>(g_level->player()), 1);
    EXPECT_NE(widget.info().notice_start(0), 0u) << "the medkit notice runs";
    EXPECT_EQ(widget.info().notice_start(1), 0u);
    // Closed, the row shows at full opacity from its start.
    ASSERT_TRUE(support::capture_presented());
    const vfx::hud_info_table table = vfx::demo_weapon_widget().info_table;
    EXPECT_GT(changed_in(before, 0, table.frame_pos.y - table.frame_size.y / 2, 1024, table.frame_size.y), 10u)
        << "its row under the ribbon's centre";
    widget.hide_action(cui_weapon::show_medkit);
}

} // namespace
