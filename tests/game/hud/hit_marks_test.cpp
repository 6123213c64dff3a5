// The HUD's hit feedback without the renderer: the fade envelope, the
// fading icons, the sound table's picks and placements, the hit marks'
// power borders with the hit sound's cooldown, and the direction markers.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/archive/archive_types.h"
#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "formats/content_writers.h"
#include "game/hud/chudmanager.h"
#include "game/name_tables.h"
#include "game_data/hud_config_writer.h"
#include "menu/menu_manager.h"
#include "spatial/spatial_db.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "support/plain_game.h"
#include "support/journal_sounds.h"
#include "support/test_clock.h"
#include "vEdiroz/engine/cengine.h"

namespace {

// A world object whose centre and life a test sets.
class standing_object final : public uobject {
public:
    _vector center() const override { return at; }
    bool is_alive() const override { return alive; }
    _vector at{0, 0, 0, 1};
    // Read through is_alive(), which decides whether a marker from this source lives the whole
    // lifetime or the shortened one.
    bool alive = true;
};

using strings = std::vector<std::string>;

// An item that counts as ready without a real texture behind it, since these tests run without the
// renderer.
vfx::hud_ui_item ready_item(const char* texture, u32 colour)
{
    vfx::hud_ui_item item;
    item.texture = texture;
    item.color = colour;
    item.force_ready = true;
    item.wnd_rect = {0, 0, 32, 32};
    return item;
}

// A configuration with every section of the hit feedback filled.
vfx::hud_config hit_config()
{
    vfx::hud_config c;
    // Always stretched when read.
    c.nightvision.scale = 0;
    // Read, the cursor stands at the screen's middle, which it saves.
    c.cursor_icon.wnd_rect = {512, 384, 0, 0};
    c.single_hit_sound = true;
    // In milliseconds, while the distance below splits the two volumes: a hit at 20 is above 10
    // and plays at 1.0, one at 2 plays at 0.25.
    c.hit_sound_cooldown = 500;
    c.hit_sound_distance = 10;
    c.hit_sound_volume_above = 1.0f;
    c.hit_sound_volume_below = 0.25f;
    c.hitmarker.marker = ready_item("ui\\marker", 0xFF00FF00);
    c.hitmarker.lifetime = 1000;
    // Shortens a marker's life when its source is dead or absent: 1000 * 0.5 = 500 ms.
    c.hitmarker.dead_npc_factor = 0.5f;
    // The variant counts are deliberate: three for the random pick, one for a sound that needs no
    // draw, and none for "silent", which must be skipped without harm.
    c.sounds = {{"hit", {"hit_a", "hit_b", "hit_c"}},
                {"friend_hit", {"friend"}},
                {"attach_hit", {"attach"}},
                {"lamp_on", {"lamp"}},
                {"take_object", {"take"}},
                {"silent", {}}};
    c.milestone.icon = ready_item("ui\\milestone", 0xFFFFFFFF);
    c.milestone.font_size = 24;
    c.arrow_icon.icon = ready_item("ui\\arrow", 0xFFFFFFFF);
    c.arrow_icon.appearance = 2.0f;
    c.arrow_icon.falloff = 0.25f;
    // This colour differs from those of the borders, so a test can tell when the icon's own colour
    // was kept.
    c.cross_hitmark.icon.icon = ready_item("ui\\cross", 0xFF123456);
    // The last border stands at 0.8, below full power, so that activating the mark has to add one
    // at 1.0.
    c.cross_hitmark.borders = {{0.0f, 0xFF0000FF, ready_item("ui\\cross", 0xFFFFFFFF)},
                               {0.8f, 0xFFFF0000, ready_item("ui\\cross", 0xFFFFFFFF)}};
    c.attach_hitmark.icon.icon = ready_item("ui\\attach", 0xFFFFFFFF);
    c.friend_hitmark.icon.icon = ready_item("ui\\friend", 0xFFFFFFFF);
    return c;
}

// An ASSERT in a helper returns from the helper alone. If the archive could not be opened, the
// test is marked as failed but goes on with a manager that was never loaded.
void load_config(chudmanager& into, const vfx::bytes& bytes)
{
    auto reader = gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes.data(), s32(bytes.size())));
    u_archive_ptr archive = create_u_archive_stream(reader);
    ASSERT_TRUE(archive);
    into.load(*archive);
}

// Saves with the same options the file was written with, because the result is compared byte for
// byte with that file.
vfx::bytes saved_config(const chudmanager& from, u8 options)
{
    return vfx::archive_bytes(options, [&](u_archive& out) { from.save(out); });
}

// Provides the globals the HUD reads: a plain game, a level with a living player, and a clock
// moved by hand. The sounds go to a journal, where tests read their names, flags, owners and
// volumes.
class hit_feedback : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_game = &game;
        // The level gets a raw pointer. The fixture's player member holds the reference that keeps
        // the object alive for the whole test.
        level.the_player = player.get();
        // Puts the level in its running state, without which HUD sounds are not started. One test
        // lowers it to 4 to show this.
        level.frames = 5;
        g_level = &level;
    }
    void TearDown() override
    {
        // The globals point at members of the fixture, so they are cleared before those members
        // are destroyed.
        g_level = nullptr;
        g_game = nullptr;
    }

    // Moves the clock on in frames of at most 200 ms (the timing's limit).
    void pass(u32 ms)
    {
        // A pass of 501 becomes frames of 200, 200 and 101. A single advance of 501 would run into
        // the limit and leave the engine's time behind.
        for (; ms > 200; ms -= 200)
            clock.advance(200);
        clock.advance(ms);
    }

    level_test::manual_clock clock;
    support::journal_sounds sounds;
    support::plain_game game;
    gtl::intrusive_ptr<standing_object> player{new standing_object};
    support::player_level level;
};

// ---- the fade envelope ---------------------------------------------------------------

TEST_F(hit_feedback, the_fader_restarts_resumes_holds_and_ends)
{
    // One row of a fader's timeline. Rows that activate only do that, and their opacity and state
    // are not compared. In the other rows the state is 1 while fading in, 2 while held, 3 while
    // fading out and 0 when over.
    struct step {
        u32 advance;
        bool activate;
        float opacity;
        u8 state;
    };
    struct envelope_case {
        const char* what;
        u32 falloff;
        bool keep;
        std::vector<step> steps;
    };
    // appearance 100, hold 200, fall-off as given.
    const envelope_case cases[] = {
        {"activating while appearing restarts the fade-in", 100, false,
         {{0, true, 0, 0}, {50, false, 0.5f, 1}, {0, true, 0, 1}, {25, false, 0.25f, 1}}},
        {"activating at 25 % of the fade-out resumes the fade-in at 25 %", 100, false,
         {{0, true, 0, 0}, {200, false, 1, 2}, {125, false, 0.75f, 3}, {0, true, 0.75f, 3}, {0, false, 0.25f, 1}}},
        {"keep holds after the hold while drawn", 100, true,
         {{0, true, 0, 0}, {150, false, 1, 2}, {150, false, 1, 2}, {150, false, 1, 2}}},
        {"a fall-off of 0 ends the fade at once", 0, false, {{0, true, 0, 0}, {299, false, 1, 2}, {2, false, 0, 0}}},
    };
    // Times add up along a case. In the second, the check at 325 ms is 25 ms into the fade-out
    // that starts at 100 + 200 = 300, so the opacity is 0.75. Activating then continues the
    // fade-in from 25 %, and the next update gives 0.25.
    for (const envelope_case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new fader for each case, so no state or start time carries over from the case before.
        ui_fader fader;
        fader.appearance = 100;
        fader.show_delay = 200;
        fader.falloff = c.falloff;
        for (const step& s : c.steps) {
            pass(s.advance);
            if (s.activate) {
                fader.activate(c.keep);
                continue;
            }
            // update() comes before get_state(), so the state compared belongs to the time just
            // passed. The tolerance covers one millisecond of a 100 ms fade, which is 0.01.
            EXPECT_NEAR(fader.update(), s.opacity, 0.011f);
            EXPECT_EQ(fader.get_state(), s.state);
        }
    }
}

TEST_F(hit_feedback, a_kept_fader_fades_out_one_hold_after_deactivate)
{
    ui_fader fader;
    fader.appearance = 100;
    fader.show_delay = 200;
    fader.falloff = 100;
    fader.activate(true);
    pass(150);
    EXPECT_EQ(fader.update(), 1.0f);
    // 300 ms after activation an ordinary fader would reach the end of its hold. This one was
    // activated with keep and stays at full opacity.
    pass(150);
    EXPECT_EQ(fader.update(), 1.0f);
    // The hold starts again here, at 300 ms, and lasts until 500. The check at 450 still sees full
    // opacity, and the one at 550 is halfway through the fall-off of 100.
    fader.deactivate(false);
    pass(150);
    EXPECT_EQ(fader.update(), 1.0f) << "still within the hold";
    pass(100);
    EXPECT_NEAR(fader.update(), 0.5f, 0.011f);
}

TEST_F(hit_feedback, the_icons_numbers_show_signed_changes)
{
    cui_base_game_icon icon;
    struct numbers_case {
        int base, amount;
        const char* value;
        const char* line;
    };
    // The value shows the base alone, 12 and not 7 or 17. The change has its own line with an
    // explicit sign, which stays empty for 0.
    for (const numbers_case& c : {numbers_case{0, 0, "0", ""}, numbers_case{12, -5, "12", "-5"},
                                  numbers_case{12, 5, "12", "+5"}}) {
        icon.set_value_base(c.base);
        icon.set_value_amount(c.amount);
        EXPECT_EQ(icon.value_text(), c.value);
        EXPECT_EQ(icon.amount_line(), c.line);
    }
}

TEST_F(hit_feedback, the_arrow_icon_jumps_to_full_opacity_while_running_and_a_zero_falloff_has_no_fade)
{
    ui_element element;
    element.appearance = 1000;
    // The fall-off times the fade-in as well: after 100 of 200 ms the opacity is 0.5, although
    // appearance, the length of the whole run, is 1000.
    element.falloff = 200;
    element.activate(7);
    clock.advance(100);
    EXPECT_NEAR(element.opacity(), 0.5f, 0.01f);
    // Activating an element that is already running skips the fade-in, so a repeated event does
    // not make the arrow flicker.
    element.activate();
    EXPECT_EQ(element.opacity(), 1.0f) << "no second fade-in";
    pass(1000);
    EXPECT_EQ(element.opacity(), 0.0f);
    EXPECT_FALSE(element.active());

    ui_element sudden;
    sudden.appearance = 500;
    // A fall-off of 0 must not be divided by. The element is fully visible from the first moment
    // and gone once its 500 ms are over.
    sudden.falloff = 0;
    sudden.activate(1);
    EXPECT_EQ(sudden.opacity(), 1.0f);
    pass(501);
    EXPECT_EQ(sudden.opacity(), 0.0f);
    EXPECT_FALSE(sudden.active());
}

// ---- the sound table -----------------------------------------------------------------

TEST_F(hit_feedback, a_variant_is_picked_modulo_one_less_than_the_count)
{
    chudmanager hud;
    load_config(hud, vfx::hud_config_file(hit_config(), 0));
    chud_sounds& table = hud.hud_sounds();
    ASSERT_EQ(table.table().size(), 6u);
    // The seed changes when a random number is drawn, so comparing it shows whether a call drew
    // one, even where no sound results.
    const u32 seed = table.seed();
    table.play_hud_sound(str_shared("take_object"), 1.0f, {}, false);
    EXPECT_EQ(table.seed(), seed) << "one variant: no draw";
    table.play_hud_sound(str_shared("missing"), 1.0f, {}, false);
    table.play_hud_sound(str_shared("silent"), 1.0f, {}, false);
    EXPECT_EQ(table.seed(), seed) << "an id not there, or without variants, plays nothing and draws nothing";
    for (int i = 0; i < 40; ++i) {
        // Ends the sounds still running, so none of the forty plays can be affected by the one
        // before it.
        sounds.finish_all();
        table.play_hud_sound(str_shared("hit"), 1.0f, {}, false);
    }
    int first = 0, second = 0, third = 0;
    for (const std::string& name : sounds.names()) {
        // The comparison adds 1 for a match and 0 otherwise. The single "take" played earlier is
        // also in the journal and matches none of the three.
        first += name == "hit_a";
        second += name == "hit_b";
        third += name == "hit_c";
    }
    EXPECT_GT(first, 0);
    EXPECT_GT(second, 0);
    // With three variants the draw is taken modulo 2, giving index 0 or 1, so index 2 cannot come
    // up. The test pins this behaviour down: changing the modulus changes which sounds are heard.
    EXPECT_EQ(third, 0) << "the last of three is never heard";
    // One "take" and forty hits. The missing and the silent id left no entry.
    EXPECT_EQ(sounds.journal.size(), 41u);
}

TEST_F(hit_feedback, sounds_wait_for_the_running_level_and_lamps_play_at_their_owner)
{
    chudmanager hud;
    load_config(hud, vfx::hud_config_file(hit_config(), 0));
    // One below the running state, so the request is dropped. The journal stays empty even after
    // the level runs, which shows that it was not queued.
    level.frames = 4;
    hud.hud_sounds().play(chud_sounds::take_object, 1.0f);
    EXPECT_TRUE(sounds.journal.empty()) << "before state 5";
    level.frames = 5;
    gtl::intrusive_ptr<standing_object> lamp(new standing_object);
    hud.hud_sounds().play_lamp(true, gtl::weak_ptr<uobject>(lamp.get()));
    // The same call with the player as owner takes the other branch: the sound gets no owner and
    // is not placed in the world.
    hud.hud_sounds().play_lamp(true, gtl::weak_ptr<uobject>(player.get()));
    ASSERT_EQ(sounds.names(), (strings{"lamp", "lamp"}));
    EXPECT_EQ(sounds.journal[0].params.flags, 0x824u) << "bound to the lamp";
    EXPECT_EQ(sounds.journal[0].params.owner, lamp.get());
    EXPECT_EQ(sounds.journal[1].params.flags, 0x26u) << "the player's own lamp is an interface sound";
    EXPECT_EQ(sounds.journal[1].params.owner, nullptr);
    EXPECT_TRUE(hud.hud_sounds().hud_sound_playing(str_shared("lamp_on")));
    sounds.finish_all();
    EXPECT_FALSE(hud.hud_sounds().hud_sound_playing(str_shared("lamp_on")));
}

// ---- hit marks ------------------------------------------------------------------------

TEST_F(hit_feedback, hits_of_the_first_frame_add_up_and_the_table_reaches_full_power)
{
    chudmanager hud;
    load_config(hud, vfx::hud_config_file(hit_config(), 0));
    cui_crosshitmark& mark = hud.crosshitmark();
    mark.activate(0.3f);
    // No engine frame runs between the two calls, so the powers are summed: 0.3 + 0.3 = 0.6.
    mark.activate(0.3f);
    EXPECT_NEAR(mark.power(), 0.6f, 1e-6f);
    // Two activations added just one border. Once the table reaches 1.0 it is not extended again,
    // otherwise it would grow with each hit.
    ASSERT_EQ(mark.borders.size(), 3u) << "a copy of the 0.8 border at 1.0";
    EXPECT_EQ(mark.borders[2].power, 1.0f);
    EXPECT_EQ(mark.borders[2].color, 0xFFFF0000u);
    // Moves the engine past the frame of the first hits. The next hit then sets the power to 0.2
    // and does not add up to 0.8.
    engine.run_serial();
    engine.run_serial();
    mark.activate(0.2f);
    EXPECT_NEAR(mark.power(), 0.2f, 1e-6f) << "a later hit replaces the power";
    // A negative power stands for full power, and is not held to 0.
    mark.activate(-1.0f);
    EXPECT_EQ(mark.power(), 1.0f);
    mark.activate(5.0f);
    EXPECT_EQ(mark.power(), 1.0f) << "held to 1";
}

TEST_F(hit_feedback, the_marks_colour_blends_between_its_borders)
{
    struct border_case {
        const char* what;
        std::vector<vfx::hud_power_border> borders;
        float power;
        u32 colour;
    };
    const vfx::hud_ui_item icon = ready_item("ui\\cross", 0xFFFFFFFF);
    // In the first case each channel is halfway between 0 and 255, 127.5, which rounds to 0x80.
    // Two borders at the same power leave a span of 0, so the blend is taken as 0 and the first of
    // the two is shown.
    const border_case cases[] = {
        {"half way", {{0, 0xFF000000, icon}, {1, 0xFFFFFFFF, icon}}, 0.5f, 0xFF808080},
        {"at the second border", {{0, 0xFF000000, icon}, {0.5f, 0xFF00FF00, icon}, {1, 0xFF0000FF, icon}}, 0.5f,
         0xFF00FF00},
        {"an empty table keeps the icon's own colour", {}, 0.5f, 0xFF123456},
        {"equal powers blend with 0", {{0.5f, 0xFF0000FF, icon}, {0.5f, 0xFFFF0000, icon}}, 0.5f, 0xFF0000FF},
        {"one border shows it", {{0.7f, 0xFFFF0000, icon}}, 0.5f, 0xFFFF0000},
        {"below the first border shows the first", {{0.7f, 0xFFFF0000, icon}, {1, 0xFF00FF00, icon}}, 0.5f,
         0xFFFF0000},
    };
    for (const border_case& c : cases) {
        SCOPED_TRACE(c.what);
        vfx::hud_config config = hit_config();
        config.cross_hitmark.borders = c.borders;
        chudmanager hud;
        load_config(hud, vfx::hud_config_file(config, 0));
        cui_crosshitmark& mark = hud.crosshitmark();
        engine.run_serial();
        mark.activate(c.power);
        clock.advance(100);
        // The blended colour is written into the icon while drawing, so it can be read only after
        // this call.
        mark.draw(1.0f, 10.0f);
        EXPECT_EQ(mark.icon.color, c.colour);
        // Extending the table to full power copies its last border. An empty table has none to
        // copy and must stay empty.
        if (c.borders.empty()) {
            EXPECT_TRUE(mark.borders.empty()) << "nothing to copy";
        }
    }
}

TEST_F(hit_feedback, the_hit_sound_waits_out_its_cooldown_and_kinds_choose_the_mark)
{
    chudmanager hud;
    load_config(hud, vfx::hud_config_file(hit_config(), 0));
    hud.show_hitmark(1, 20.0f, 0.5f);
    ASSERT_EQ(sounds.journal.size(), 1u);
    EXPECT_EQ(sounds.journal[0].params.flags, 0x26u);
    EXPECT_EQ(sounds.journal[0].feedback->volume(), 1.0f) << "far: the volume above";
    const u32 first = engine.timing().engine_time();
    EXPECT_EQ(hud.hit_sound_due(), first + 500);
    sounds.finish_all();
    clock.advance(200);
    hud.show_hitmark(1, 2.0f, 0.5f);
    EXPECT_EQ(sounds.journal.size(), 1u) << "within the cooldown";
    // A silenced hit still moves the due time: it fell at first + 200, so the sound is now due at
    // first + 700. Steady fire faster than the cooldown therefore keeps the sound quiet.
    EXPECT_EQ(hud.hit_sound_due(), first + 700);
    // Brings the time to first + 701, just past the moved due time.
    pass(501);
    hud.show_hitmark(1, 2.0f, 0.5f);
    ASSERT_EQ(sounds.journal.size(), 2u);
    EXPECT_EQ(sounds.journal[1].feedback->volume(), 0.25f) << "near: the volume below";
    // The kinds are bits: 1 shows the cross, 2 the friend mark and 4 the attach mark. So 3 shows
    // cross and friend, and 5 shows cross and attach. When bits are combined one sound plays, that
    // of the friend or attach mark and not the plain "hit".
    struct kinds_case {
        int kinds;
        const char* sound;
        bool cross, attach, friendly;
    };
    for (const kinds_case& c : {kinds_case{3, "friend", true, false, true}, kinds_case{5, "attach", true, true, false},
                                kinds_case{4, "attach", false, true, false}}) {
        SCOPED_TRACE(c.kinds);
        // A new manager for each case has no cooldown running and no marks left visible from the
        // case before.
        chudmanager fresh;
        load_config(fresh, vfx::hud_config_file(hit_config(), 0));
        sounds.finish_all();
        sounds.journal.clear();
        fresh.show_hitmark(c.kinds, 2.0f, 0.5f);
        ASSERT_EQ(sounds.names(), strings{c.sound});
        // A mark starts its fade-in at opacity 0, so some time must pass before an activated one
        // can be told from one that was never activated.
        pass(50);
        EXPECT_EQ(fresh.crosshitmark().update() > 0, c.cross);
        EXPECT_EQ(fresh.attachhitmark().update() > 0, c.attach);
        EXPECT_EQ(fresh.friendhitmark().update() > 0, c.friendly);
    }
}

// ---- direction markers ----------------------------------------------------------------

TEST_F(hit_feedback, markers_merge_by_source_or_by_point_and_live_by_the_sources_life)
{
    chudmanager hud;
    load_config(hud, vfx::hud_config_file(hit_config(), 0));
    cui_hitmarker& marker = hud.hitmarker();
    gtl::intrusive_ptr<standing_object> attacker(new standing_object);
    // The source has a position of its own, while the two groups below pass an empty pointer and
    // can be matched by their point alone.
    attacker->at = {0, 0, 5, 1};
    marker.hit(gtl::weak_ptr<uobject>(attacker.get()), attacker->at);
    marker.hit(gtl::weak_ptr<uobject>(attacker.get()), attacker->at);
    EXPECT_EQ(marker.count(), 1u) << "the same living source restarts its marker";
    marker.hit({}, {3, 0, 3, 1});
    marker.hit({}, {3.05f, 0, 3, 1});
    EXPECT_EQ(marker.count(), 2u) << "5 cm apart share one";
    // Compared with the marker at x = 3 the distance is 0.5, too far to share it, so a third
    // marker appears.
    marker.hit({}, {3.5f, 0, 3, 1});
    EXPECT_EQ(marker.count(), 3u) << "50 cm apart make two";
    gtl::intrusive_ptr<standing_object> dead(new standing_object);
    dead->alive = false;
    marker.hit(gtl::weak_ptr<uobject>(dead.get()), dead->at);
    EXPECT_EQ(marker.count(), 4u);
    // Just past the shortened life of 1000 * 0.5 = 500 ms. The two markers without a source and
    // the dead one's end, and the living attacker's remains.
    pass(501);
    marker.draw(engine.camera());
    EXPECT_EQ(marker.count(), 1u) << "a dead source's marker, or one without a source, lives half the lifetime";
    // 1001 ms in all, past the full lifetime. The count is again read after a draw, where markers
    // that have run out are removed.
    pass(500);
    marker.draw(engine.camera());
    EXPECT_EQ(marker.count(), 0u) << "a living one the whole lifetime";
    hud.full_reset();
    EXPECT_EQ(marker.count(), 0u);
}

TEST_F(hit_feedback, a_marker_turns_toward_its_source_and_draws_its_own_colour_without_animation)
{
    chudmanager hud;
    load_config(hud, vfx::hud_config_file(hit_config(), 0));
    cui_hitmarker& marker = hud.hitmarker();
    engine_camera camera;
    camera.position = {0, 0, 0, 1};
    // The camera looks along +z, so a source ahead is at angle 0, one at +x at a quarter turn, and
    // one at -x at the same angle with a minus sign.
    camera.direction = {0, 0, 1, 0};
    struct turn_case {
        _vector at;
        float angle;
    };
    for (const turn_case& c : {turn_case{{0, 0, 5, 1}, 0.0f}, turn_case{{5, 0, 0, 1}, 1.5707964f},
                               turn_case{{-5, 0, 0, 1}, -1.5707964f}, turn_case{{0, 0, -5, 1}, 3.1415927f}}) {
        // Without this the markers of earlier points would still be alive, since the clock stands
        // still in this loop, and more than one would be drawn.
        marker.clear();
        marker.hit({}, c.at);
        marker.draw(camera);
        ASSERT_EQ(marker.last_drawn().size(), 1u);
        // Straight behind, plus and minus pi are the same direction and either may come out, so
        // the sign is checked only for the other angles.
        EXPECT_NEAR(std::fabs(marker.last_drawn()[0].angle), std::fabs(c.angle), 1e-5f);
        if (c.angle != 3.1415927f) {
            EXPECT_NEAR(marker.last_drawn()[0].angle, c.angle, 1e-5f);
        }
        EXPECT_EQ(marker.last_drawn()[0].color, 0xFF00FF00u);
        EXPECT_EQ(marker.last_drawn()[0].opacity, 1.0f);
    }
    // The last marker has no source and lives 500 ms. After 250 it is halfway, so its opacity is
    // 0.5.
    pass(250);
    marker.draw(camera);
    ASSERT_EQ(marker.last_drawn().size(), 1u);
    EXPECT_NEAR(marker.last_drawn()[0].opacity, 0.5f, 1e-3f) << "fading over its life (half the lifetime without a source)";

    vfx::hud_config instant = hit_config();
    // The opacity is a share of the lifetime, so 0 has to end the marker before that share is
    // computed.
    instant.hitmarker.lifetime = 0;
    chudmanager gone;
    load_config(gone, vfx::hud_config_file(instant, 0));
    gone.hitmarker().hit({}, {0, 0, 5, 1});
    gone.hitmarker().draw(camera);
    EXPECT_EQ(gone.hitmarker().count(), 0u) << "a lifetime of 0 ends the marker at once";
}

TEST_F(hit_feedback, a_marker_points_at_its_source_as_the_spatial_database_last_placed_it)
{
    // The draw runs on the main thread while the source's update moves its
    // transform: the marker follows the placed sphere, the copy every
    // thread may read, and an unplaced source's marker its hit's point.
    chudmanager hud;
    load_config(hud, vfx::hud_config_file(hit_config(), 0));
    cui_hitmarker& marker = hud.hitmarker();
    engine_camera camera;
    camera.position = {0, 0, 0, 1};
    camera.direction = {0, 0, 1, 0};
    gtl::intrusive_ptr<standing_object> unplaced(new standing_object);
    unplaced->at = {-5, 0, 0, 1};
    // The database is a global, so the previous one is kept and put back at the end for the tests
    // that follow.
    uSpatialDB* previous = g_spatial_space;
    g_spatial_space = database_create();
    gtl::intrusive_ptr<standing_object> source(new standing_object);
    uspatial::entity& entry = *source;
    entry.db = g_spatial_space;
    // Three places are kept apart so that the angle shows which one was used: the placed sphere at
    // +x gives a quarter turn, the object's own centre at -x the opposite one, and the hit's point
    // ahead 0.
    entry.center = {5, 0, 0};
    entry.radius = 1;
    source->spatial_entity::spatial_register();
    // The placement is committed before the marker is drawn, and the object is moved after that,
    // so the database and the object now disagree.
    g_spatial_space->commit();
    source->at = {-5, 0, 0, 1};  // moved since, not placed again

    marker.hit(gtl::weak_ptr<uobject>(source.get()), {0, 0, 5, 1});
    marker.draw(camera);
    ASSERT_EQ(marker.last_drawn().size(), 1u);
    EXPECT_NEAR(marker.last_drawn()[0].angle, 1.5707964f, 1e-5f) << "toward the placed sphere at +x";

    marker.clear();
    // This source was never registered and its own centre is at -x. The expected angle of 0 shows
    // that the marker falls back to the hit's point and does not ask the object.
    marker.hit(gtl::weak_ptr<uobject>(unplaced.get()), {0, 0, 5, 1});
    marker.draw(camera);
    ASSERT_EQ(marker.last_drawn().size(), 1u);
    EXPECT_NEAR(marker.last_drawn()[0].angle, 0.0f, 1e-5f) << "toward the hit's point ahead";

    // The entity leaves the database, and the change is committed, before the database is
    // destroyed. Clearing its pointer afterwards keeps the source, which lives until the end of
    // the test, from referring to a destroyed database.
    source->uspatial::entity::spatial_unregister(0);
    g_spatial_space->commit();
    entry.db = nullptr;
    database_destroy(&g_spatial_space);
    g_spatial_space = previous;
}

// ---- the sections ---------------------------------------------------------------------

TEST_F(hit_feedback, the_hit_sections_are_read_and_written_back_the_same)
{
    for (u8 options : {u8(0), u8(archive_def::debug_info), u8(archive_def::inline_sections)}) {
        SCOPED_TRACE(int(options));
        const vfx::bytes file = vfx::hud_config_file(hit_config(), options);
        support::log_capture log;
        chudmanager loaded;
        load_config(loaded, file);
        EXPECT_TRUE(log.lines().empty());
        EXPECT_EQ(loaded.hitmarker().lifetime, 1000u);
        EXPECT_EQ(loaded.hitmarker().texture, str_shared("ui\\marker"));
        EXPECT_EQ(loaded.milestone().icon.texture, str_shared("ui\\milestone"));
        // The size is converted on reading: 24 / 768 = 0.03125. Saving has to convert it back to
        // 24, or the final comparison fails.
        EXPECT_EQ(loaded.milestone().font_size, 24.0f / 768.0f);
        // Written as 2.0 and 0.25 seconds, held as whole milliseconds.
        EXPECT_EQ(loaded.helsing_arrow().appearance, 2000u);
        EXPECT_EQ(loaded.helsing_arrow().falloff, 250u);
        // Still the two borders of the file. The extra one at 1.0 is added on activation, not on
        // loading, so it does not get into this save.
        EXPECT_EQ(loaded.crosshitmark().borders.size(), 2u);
        EXPECT_EQ(loaded.hud_sounds().table()[0].variants.size(), 3u);
        // The strongest check: any field of the file that is lost, reordered or rounded
        // differently changes the bytes.
        EXPECT_EQ(saved_config(loaded, options), file);
    }
}

TEST_F(hit_feedback, the_milestone_fades_in_and_out_on_refresh)
{
    chudmanager hud;
    load_config(hud, vfx::hud_config_file(hit_config(), 0));
    // The refresh starts a fade-in of 300 ms: 150 ms later the opacity is 0.5, and after 300 it is
    // 1. By 750 ms hold and fade-out are over and the fader is idle again.
    hud.on_milestone_refresh();
    clock.advance(150);
    EXPECT_NEAR(hud.milestone().update(), 0.5f, 0.01f);
    clock.advance(150);
    EXPECT_EQ(hud.milestone().update(), 1.0f);
    pass(450);
    EXPECT_EQ(hud.milestone().update(), 0.0f);
    EXPECT_EQ(hud.milestone().get_state(), ui_fader::idle);
}

} // namespace
