// The HUD manager without the renderer: its input modes and counters, its
// switches, its configuration file and its saved record, the benchmark's
// frame step and results file.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "level/camera_track_writer.h"
#include "formats/content_writers.h"
#include "core/archive/archive_types.h"
#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "game/hud/chudmanager.h"
#include "game/hud/hud_benchmark.h"
#include "game/items/gasmask.h"
#include "game/items/inventory.h"
#include "game/items/player_map_hud_item.h"
#include "game/cameras/ccamera_track_game.h"
#include "game/weapons/weapon.h"
#include "game_data/hud_config_writer.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "support/plain_game.h"
#include "support/temp_folder.h"
#include "support/test_clock.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/camera_manager.h"
#include "vEdiroz/game/icamera_track.h"
#include "vEdiroz/input/input.h"

namespace {

// Journals what the HUD asks of the input manager.
class journal_input final : public cinput_manager_core {
public:
    // Writes the call down and passes nothing on, so the order in which the HUD releases and
    // re-sends keys can be compared as a list.
    void release_all() override { calls.push_back("release"); }
    void resend_key_press() override { calls.push_back("resend"); }
    // Returns the journal and empties it in one step, so the next check sees what was asked since
    // this one.
    std::vector<std::string> take() { return std::exchange(calls, {}); }
    std::vector<std::string> calls;
};

class journal_game final : public support::plain_game {
public:
    // Records the request and does not switch the HUD in turn. What the HUD does to its own modes
    // and counters is therefore its own doing in these tests.
    void menu_mode(bool on) override { menu_modes.push_back(on); }
    std::vector<bool> menu_modes;
};

using strings = std::vector<std::string>;

// Places a HUD, a game and a journalling input manager behind the globals the HUD uses. The HUD is
// reset by being a new object for each test, but the flags and the benchmark switch are shared and
// have to be set by hand.
class hud_manager : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_input = &input;
        game.hud = &hud;
        g_game = &game;
        // The flags are static and outlive a HUD. Bit 0x1 lets hud items draw and 0x10 lets the
        // crosshair show, as the tests below rely on.
        igame_hud::flags = 0x1 | 0x10;
    }
    void TearDown() override
    {
        g_game = nullptr;
        g_input = nullptr;
        // One test switches the benchmark on; left so, it would change the frame step of later
        // ones.
        g_benchmark = 0;
    }

    // Reads the bytes as the HUD's configuration.
    static void load(chudmanager& into, const vfx::bytes& bytes)
    {
        auto reader = gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes.data(), s32(bytes.size())));
        u_archive_ptr archive = create_u_archive_stream(reader);
        // A fatal check in a helper leaves the helper and not the test. The caller goes on with an
        // unread HUD, and its own checks then fail as well.
        ASSERT_TRUE(archive);
        into.load(*archive);
    }
    static void load_active(chudmanager& into, const vfx::bytes& bytes)
    {
        auto reader = gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(bytes.data(), s32(bytes.size())));
        u_archive_ptr archive = create_u_archive_stream(reader);
        ASSERT_TRUE(archive);
        into.load_active(*archive, 1);
    }
    static vfx::bytes saved_config(const chudmanager& from, u8 options)
    {
        // The options choose the archive's layout, so a saved file can be compared byte for byte
        // only with one written with the same options.
        return vfx::archive_bytes(options, [&](u_archive& out) { from.save(out); });
    }
    static vfx::bytes saved_active(const chudmanager& from)
    {
        return vfx::archive_bytes(0, [&](u_archive& out) { from.save_active(out); });
    }

    journal_input input;
    journal_game game;
    chudmanager hud;
};

// ---- modes and the hud-disabled counter ---------------------------------------------

TEST_F(hud_manager, ui_modes_hold_one_count_each_and_the_counter_never_goes_below_zero)
{
    // One row of a running sequence: each starts from the state the row before left, so rows
    // cannot be moved or dropped alone.
    struct step {
        const char* what;
        int mode;  // -1: ui_mode_restore
        u32 current, last;
        s32 disabled;
        bool cursor;
        strings input;
    };
    // Menu and dialog add one count each, game and none add nothing. Opening the menu over the
    // dialog gives 2, and returning to game takes off the menu's count and leaves the dialog's 1.
    // Input is released and re-sent on the way from 0 to 1 and re-sent on the way back to 0, so
    // the steps between 1 and 2 are silent.
    const step steps[] = {
        {"menu from game", 1, 1, 0, 1, true, {"release", "resend"}},
        {"menu again", 1, 1, 0, 1, true, {}},
        {"restore to game", -1, 0, 3, 0, false, {"resend"}},
        {"a second menu_mode 0", 0, 0, 3, 0, false, {}},
        {"dialog", 2, 2, 0, 1, false, {"release", "resend"}},
        {"menu over the dialog", 1, 1, 2, 2, true, {}},
        {"game", 0, 0, 1, 1, false, {}},
        {"game from game", 0, 0, 1, 1, false, {}},
        {"none records only", 3, 3, 0, 1, false, {}},
    };
    for (const step& s : steps) {
        SCOPED_TRACE(s.what);
        // A restore takes the mode from the remembered one and then sets that to 3, none. A second
        // restore thus has no mode to go back to.
        if (s.mode < 0)
            hud.ui_mode_restore();
        else
            hud.ui_mode(u32(s.mode));
        EXPECT_EQ(hud.current_ui_mode(), s.current);
        EXPECT_EQ(hud.last_ui_mode(), s.last);
        EXPECT_EQ(hud.hud_disabled(), s.disabled);
        EXPECT_EQ(hud.cursor().active(), s.cursor);
        // Also empties the journal, so a row with no expected calls fails if it makes one.
        EXPECT_EQ(input.take(), s.input);
    }
}

TEST_F(hud_manager, leaving_the_dialog_deactivates_it_and_reset_dialog_mode_lowers_the_count)
{
    hud.ui_mode(2);
    hud.dialog().activate(str_shared("asked"), locale{}, locale{}, false);
    // Leaving by way of the mode has to close the dialog too, or it would stay active with no
    // count to match it.
    hud.ui_mode(0);
    EXPECT_FALSE(hud.dialog().active());
    EXPECT_EQ(hud.hud_disabled(), 0);

    hud.ui_mode(2);
    hud.dialog().activate(str_shared("asked"), locale{}, locale{}, false);
    // Drops the calls made on entering the dialog, leaving the re-send of the reset to be seen
    // alone.
    input.take();
    // Lowers the count from 1 to 0, which is the moment keys are sent again.
    hud.reset_dialog_mode();
    EXPECT_EQ(hud.hud_disabled(), 0);
    EXPECT_EQ(input.take(), (strings{"resend"}));
    // The count raised next belongs to the menu. With no dialog active the reset must not take it
    // away.
    hud.dialog().deactivate();
    hud.ui_mode(1);
    input.take();
    hud.reset_dialog_mode();
    EXPECT_EQ(hud.hud_disabled(), 1) << "no dialog: nothing moves";
}

TEST_F(hud_manager, switches_gas_mask_night_vision_and_inventory)
{
    hud.track_particles().play(str_shared("mask_drops"), 254, true, false, 0, nullptr, {});
    hud.track_particles().play(str_shared("blood"), 3, true, false, 0, nullptr, {});
    hud.gas_mask_on(true);
    // Repeated on purpose: switching on what is already on must change neither the flag nor the
    // effects.
    hud.gas_mask_on(true);
    EXPECT_TRUE(hud.gas_mask());
    // The mask state is kept twice, in the manager and as bit 0x4 of the shared flags, and both
    // must agree.
    EXPECT_EQ(igame_hud::flags & 0x4, 0x4u);
    EXPECT_EQ(hud.track_particles().count(), 2u);
    hud.gas_mask_on(false);
    EXPECT_EQ(igame_hud::flags & 0x4, 0u);
    // Without the game's type table no effect is of a controlled type: none
    // is asked to stop (the demo engine's test stops a controlled one).
    for (const ext_particles::item& effect : hud.track_particles().effects())
        EXPECT_EQ(effect.stop, ext_particles::no_stop) << effect.name.c_str();

    hud.nightvision_on(true);
    EXPECT_EQ(igame_hud::flags & 0x8, 0x8u);
    hud.nightvision_on(false);
    EXPECT_EQ(igame_hud::flags & 0x8, 0u);

    // Inventory is refused in one case out of four, when `allow` is 0 and `civil` is set. With
    // both at 0 it is allowed again, so the second row also undoes the first. The civil mode
    // follows its own argument throughout.
    struct row {
        int allow, civil;
        bool allowed, civil_mode;
    };
    for (const row& r : {row{0, 1, false, true}, row{0, 0, true, false}, row{1, 1, true, true}, row{1, 0, true, false}}) {
        hud.allow_inventory(r.allow, r.civil);
        EXPECT_EQ(hud.inventory_allowed(), r.allowed) << r.allow << r.civil;
        EXPECT_EQ(hud.civil_mode(), r.civil_mode) << r.allow << r.civil;
    }
    EXPECT_FALSE(hud.weapon().civil()) << "the weapon widget takes the civil flag only while inventory is allowed";
}

TEST_F(hud_manager, full_reset_clears_modes_counters_and_switches)
{
    // Moves each switch and counter away from its default first, so that the reset has something
    // to clear in every check below.
    hud.ui_mode(1);
    hud.gas_mask_on(true);
    hud.nightvision_on(true);
    hud.allow_inventory(0, 1);
    hud.add_hud_draw_disabled(2);
    // Entering the menu released and re-sent the keys; those calls are dropped so that the reset's
    // own single re-send stands alone.
    input.take();
    hud.full_reset();
    EXPECT_EQ(game.menu_modes, (std::vector<bool>{false})) << "menu mode left through the game";
    EXPECT_EQ(hud.hud_disabled(), 0);
    EXPECT_EQ(hud.hud_draw_disabled(), 0);
    EXPECT_EQ(input.take(), (strings{"resend"}));
    // 0xC joins 0x4 for the gas mask with 0x8 for night vision, so one check covers both.
    EXPECT_EQ(igame_hud::flags & 0xC, 0u);
    EXPECT_TRUE(hud.inventory_allowed());
    EXPECT_FALSE(hud.civil_mode());
    EXPECT_FALSE(hud.hud_items_drawable());
    // The count is 0 already, and without a drop to 0 no keys are sent again.
    hud.full_reset();
    EXPECT_TRUE(input.take().empty()) << "nothing to re-send at 0";
}

TEST_F(hud_manager, the_serial_step_draws_hud_items_only_when_shown_enabled_and_on)
{
    // The first row meets the three conditions and each later row breaks one: not shown, bit 0x1
    // off, or the menu open.
    struct row {
        bool shown;
        u32 flags;
        u32 mode;
        bool drawable;
    };
    for (const row& r : {row{true, 0x1, 0, true}, row{false, 0x1, 0, false}, row{true, 0, 0, false},
                         row{true, 0x1, 1, false}}) {
        // A new manager for each row, as a mode or a shown flag from the row before would
        // otherwise still count.
        chudmanager fresh;
        igame_hud::flags = r.flags;
        fresh.update(r.shown, nullptr, engine.camera());
        fresh.ui_mode(r.mode);
        // Must come last: the serial step works out whether items can be drawn from what update
        // and ui_mode have just stored.
        fresh.on_serial();
        EXPECT_EQ(fresh.hud_items_drawable(), r.drawable) << r.shown << r.flags << r.mode;
    }
}

// The game thread counts the level's frames while the main thread draws:
// the benchmark overlay draws the copy the serial step took (the game
// thread waits meanwhile), not the count of the moment.
TEST_F(hud_manager, the_serial_step_copies_the_levels_frame_count_for_the_draw)
{
    support::frame_level level;
    // The level is local, so the global is cleared before the test ends; the null level is then
    // used for the final check.
    g_level = &level;
    level.frames = 3;
    hud.on_serial();
    EXPECT_EQ(hud.drawn_load_state(), 3);
    level.frames = 9;
    EXPECT_EQ(hud.drawn_load_state(), 3) << "counted on during the draw: the frame's copy stands";
    hud.on_serial();
    EXPECT_EQ(hud.drawn_load_state(), 9);
    g_level = nullptr;
    hud.on_serial();
    EXPECT_EQ(hud.drawn_load_state(), 0) << "no level";
}

TEST_F(hud_manager, the_frame_step_does_nothing_once_the_frame_is_done)
{
    ASSERT_TRUE(engine.frame_halves_met()) << "outside a frame";
    // With the benchmark on, a step that went ahead would raise the disabled count, so a count of
    // 0 shows that it returned early.
    g_benchmark = 1;
    hud.on_frame();
    EXPECT_EQ(hud.hud_disabled(), 0) << "the benchmark's disabling waits for a frame";
    EXPECT_TRUE(input.take().empty());
}

// ---- the configuration file -------------------------------------------------------------

vfx::hud_config demo_config()
{
    // Fills the sections with values that differ from the defaults, so a key that is not read
    // shows up as a default in the result.
    vfx::hud_config c;
    c.disp_limit = {0.02f, 0.3f};
    c.disp_speed = 2.5f;
    c.single_hit_sound = true;
    c.hit_sound_cooldown = 250;
    c.ammo_show_delay = 1500;
    c.nightvision.texture = "ui\\nv";
    // 0 means stretched, the one value this frame keeps after reading. Another value would not be
    // written back the same and the byte comparison would fail.
    c.nightvision.scale = 0;
    c.nightvision.wnd_rect = {0, 0, 1024, 768};
    c.nightvision_lowbat.texture = "ui\\nv_lowbat";
    c.icon_position = {900, 80};
    c.nv_background.texture = "ui\\nv_bg";
    c.nv_icon_lighted.texture = "ui\\nv_on";
    c.nv_icon_not_lighted.texture = "ui\\nv_off";
    c.nv_icon_lighted.wnd_rect = {0, 0, 40, 20};
    // 512 by 384 is the middle of a 1024 by 768 screen. The HUD keeps the offset from there, so
    // both coordinates read back as 0.
    c.pause_x = 512;
    c.pause_y = 384;
    // Given as red, green, blue and alpha bytes. The HUD packs alpha on top, so these become
    // 0x40102030.
    c.pause_color = {0x10, 0x20, 0x30, 0x40};
    c.pause_text_key = "$paused";
    // The cursor's place is the screen's middle once read.
    c.cursor_icon.texture = "ui\\cursor";
    c.cursor_icon.wnd_rect = {512, 384, 32, 32};
    c.cursor_hotspot = {3, 4};
    // In draw order: the background saves its items sorted.
    vfx::hud_background_item frame;
    frame.item.texture = "ui\\frame";
    // Starts as two equal items; the second then gets its own texture, tile flag and the higher
    // draw order, which keeps it behind the first after sorting.
    c.weapon_background = {frame, frame};
    c.weapon_background[1].item.texture = "ui\\band";
    c.weapon_background[1].tile_flag = 2;
    c.weapon_background[1].draw_order = 1;
    return c;
}

TEST_F(hud_manager, the_configuration_is_read_in_file_order_and_written_back_the_same)
{
    // The same content in three layouts: plain, with debug information and with inline sections.
    // Reading must give the same HUD from each.
    for (u8 options : {u8(0), u8(archive_def::debug_info), u8(archive_def::inline_sections)}) {
        SCOPED_TRACE(int(options));
        const vfx::bytes file = vfx::hud_config_file(demo_config(), options);
        support::log_capture log;
        chudmanager loaded;
        load(loaded, file);
        EXPECT_TRUE(log.lines().empty());
        // Compared exactly and not nearly, since the floats are stored and read without any
        // arithmetic in between.
        EXPECT_EQ(loaded.dispersion_limits().x, 0.02f);
        EXPECT_EQ(loaded.dispersion_limits().y, 0.3f);
        EXPECT_EQ(loaded.dispersion(), 0.02f) << "the lower limit";
        // The target is not part of the file. It stays 0 until an update with a player sets it,
        // unlike the shown value, which starts at the lower limit.
        EXPECT_EQ(loaded.target_dispersion(), 0.0f);
        EXPECT_EQ(loaded.crosshair_alpha(), 0.0f);
        EXPECT_EQ(loaded.ammo_show_delay(), 1500u) << "the root keys after the crosshair's section";
        EXPECT_EQ(loaded.nightvision().texture, str_shared("ui\\nv"));
        EXPECT_EQ(loaded.light_indicator().icon_position.x, 900.0f);
        EXPECT_EQ(loaded.light_indicator().icon_lighted.texture, str_shared("ui\\nv_on"));
        EXPECT_EQ(loaded.pause().position.x, 0.0f) << "512 is the middle";
        EXPECT_EQ(loaded.pause().position.y, 0.0f);
        EXPECT_EQ(loaded.pause().color, 0x40102030u);
        EXPECT_EQ(loaded.get_hotspot_offset().y, 4.0f);
        EXPECT_EQ(loaded.get_cursor_pos_i().x, 512.0f);
        EXPECT_EQ(loaded.cursor().icon().texture, str_shared("ui\\cursor"));
        ASSERT_EQ(loaded.weapon_background().items().size(), 2u);
        EXPECT_EQ(loaded.weapon_background().items()[1].tile_flag, 2);
        // Comparing whole files also catches what the checks above do not name, such as a key
        // written out of order or one that was read but not saved.
        EXPECT_EQ(saved_config(loaded, options), file);
    }
}

TEST_F(hud_manager, the_night_vision_frame_is_always_stretched)
{
    vfx::hud_config c = demo_config();
    c.nightvision.scale = 2;
    chudmanager loaded;
    load(loaded, vfx::hud_config_file(c, 0));
    // The fit is held in three bits above flag_fit_shift, so the shift and the mask of 7 isolate
    // it. The 2 from the file has been replaced by 0, stretched.
    EXPECT_EQ((loaded.nightvision().flags >> ui_item::flag_fit_shift) & 7, 0);
}

TEST_F(hud_manager, a_damaged_configuration_keeps_the_defaults_from_the_failed_step_on)
{
    const vfx::bytes whole = vfx::hud_config_file(demo_config(), 0);
    // The first cut that leaves the crosshair's section whole but not the
    // root keys after it.
    vfx::bytes in_root_keys;
    // Tries longer and longer beginnings of the file and takes the first that fits. Searching by
    // result in place of using a fixed offset keeps the test valid when a section changes its
    // length.
    for (size_t length = 1; length < whole.size() && in_root_keys.empty(); ++length) {
        // Nearly each of these short files is refused with a message; the capture keeps them out
        // of the test's output.
        support::log_capture quiet;
        chudmanager probe;
        load(probe, vfx::bytes(whole.begin(), whole.begin() + length));
        // An upper limit of 0.3 shows that the crosshair's section was read, and a delay still at
        // its default of 1000 shows that the root keys were not.
        if (probe.dispersion_limits().y == 0.3f && probe.ammo_show_delay() == 1000)
            in_root_keys.assign(whole.begin(), whole.begin() + length);
    }
    ASSERT_FALSE(in_root_keys.empty());
    vfx::hud_config without_light = demo_config();
    // The section is missing while the ones after it are present, unlike a cut file, where the
    // rest is gone as well.
    without_light.left_out = "ui.ui_nv_light_indicator";
    struct damaged {
        const char* what;
        vfx::bytes bytes;
        const char* named;
        bool root_keys, nightvision;
    };
    // The last two columns tell how far reading got. Night vision comes before the light
    // indicator, so it survives when that section is left out, but not when the file is cut in the
    // root keys.
    const damaged cases[] = {
        {"options byte only", vfx::bytes(whole.begin(), whole.begin() + 1), "'ui.ui_crosshair'", false, false},
        {"cut in the root keys", in_root_keys, "'single_hit_sound'", false, false},
        {"a section left out", vfx::hud_config_file(without_light, 0), "'ui.ui_nv_light_indicator'", true, true},
        {"cut near the end", vfx::bytes(whole.begin(), whole.end() - 3), "'ui.ui_money_icon'", true, true},
    };
    for (const damaged& c : cases) {
        SCOPED_TRACE(c.what);
        support::log_capture log;
        chudmanager loaded;
        load(loaded, c.bytes);
        // Exactly one message for a file: reading ends at the first failed step and does not go on
        // to report the ones after it.
        EXPECT_EQ(log.count("! HUD configuration"), 1);
        EXPECT_TRUE(log.has(c.named));
        EXPECT_EQ(loaded.ammo_show_delay(), c.root_keys ? 1500u : 1000u);
        EXPECT_EQ(loaded.nightvision().texture == str_shared("ui\\nv"), c.nightvision);
        if (!c.root_keys) {
            EXPECT_EQ(loaded.light_indicator().icon_position.x, 0.0f) << "defaults after the failed step";
        }
    }
}

// ---- the saved record -------------------------------------------------------------------

TEST_F(hud_manager, the_saved_record_round_trips_and_reapplies_the_inventory_switch)
{
    // Holds engine time still, so that timers saved as time left give the same bytes in both
    // saves.
    level_test::manual_clock clock;
    hud.ui_mode(1);
    hud.add_floating(2);
    hud.add_hud_draw_disabled(1);
    hud.gas_mask_on(true);
    // Stores a refused inventory along with the civil mode, the pair that has to be applied again
    // on loading and not just copied.
    hud.allow_inventory(0, 1);
    const vfx::bytes bytes = saved_active(hud);

    chudmanager loaded;
    load_active(loaded, bytes);
    EXPECT_EQ(loaded.current_ui_mode(), 1u);
    EXPECT_EQ(loaded.last_ui_mode(), 0u);
    EXPECT_EQ(loaded.hud_disabled(), 1);
    EXPECT_EQ(loaded.floating(), 2);
    EXPECT_EQ(loaded.hud_draw_disabled(), 1);
    EXPECT_TRUE(loaded.gas_mask());
    EXPECT_FALSE(loaded.inventory_allowed());
    EXPECT_TRUE(loaded.civil_mode());
    // A second save must match the first byte for byte, which also covers fields without a check
    // of their own.
    EXPECT_EQ(saved_active(loaded), bytes);
}

TEST_F(hud_manager, bad_saved_counters_and_modes_become_safe_values)
{
    // Four fields out of range. Negative counters become 0, a bad mode becomes 0 for game and a
    // bad last mode becomes 3 for none, with one message for each field.
    vfx::hud_saved r;
    r.hud_disabled = -1;
    r.floating = -5;
    r.ui_mode = 7;
    r.ui_mode_last = 9;
    support::log_capture log;
    chudmanager loaded;
    load_active(loaded, vfx::hud_saved_record(r, 0));
    EXPECT_EQ(loaded.hud_disabled(), 0);
    EXPECT_EQ(loaded.floating(), 0);
    EXPECT_EQ(loaded.current_ui_mode(), 0u);
    EXPECT_EQ(loaded.last_ui_mode(), 3u);
    EXPECT_EQ(log.count("! HUD save"), 4);

    // Two bytes short, so the failure comes at the very end. The menu mode set beforehand survives
    // because the values are applied after the whole record has been read.
    const vfx::bytes whole = vfx::hud_saved_record(vfx::hud_saved{}, 0);
    chudmanager kept;
    kept.ui_mode(1);
    load_active(kept, vfx::bytes(whole.begin(), whole.end() - 2));
    EXPECT_EQ(kept.current_ui_mode(), 1u) << "a cut record changes nothing";
}

TEST_F(hud_manager, the_hit_sound_timer_is_saved_as_time_left)
{
    level_test::manual_clock clock;
    // The manual clock does not move by itself, so the due times below can be given exactly as
    // this plus the time left.
    const u32 now = engine.timing().engine_time();
    const auto record = [](u32 stored) {
        vfx::hud_saved saved;
        saved.timer_hit_sound = stored;
        return vfx::hud_saved_record(saved, 0);
    };
    chudmanager running;
    load_active(running, record(300));
    EXPECT_EQ(running.hit_sound_due(), now + 300) << "300 ms after the load";
    // Both 0 and all ones stand for no time left. Loading them does not clear a cooldown that is
    // already running, so the same manager can be used for both.
    for (u32 stored : {0u, 0xFFFFFFFFu}) {
        load_active(running, record(stored));
        EXPECT_EQ(running.hit_sound_due(), now + 300) << stored << " leaves a running cooldown";
    }

    chudmanager due;
    load_active(due, record(10));
    // The sound was due after 10 ms and 20 have passed. A plain difference would go below zero in
    // an unsigned number, so the save must treat a time in the past separately.
    clock.advance(20);
    const vfx::bytes bytes = saved_active(due);
    chudmanager reread;
    load_active(reread, bytes);
    EXPECT_EQ(reread.hit_sound_due(), 0u) << "passed: saved as all ones, which leaves the timer unset";
}

// ---- what the level's player carries -------------------------------------------------------

// A weapon in the hands with a set spread and crosshair wish.
class aiming_weapon final : public weapon {
public:
    // Ignores its argument and returns the set spread, so the tests can tell the HUD's clamping
    // apart from the weapon's own calculations.
    float fire_dispersion(float) const override { return spread; }
    bool need_crosshair() const override { return wants; }
    chud_item* do_create_hud_item() override { return nullptr; }
    void do_destroy_hud_item() override {}
    const str_shared& debug_name() const override { return str_shared::empty; }
    float spread = 0;
    bool wants = false;
};

// An ammunition item of a set type and count.
class ammo_item final : public inventory_item {
public:
    ammo_item(u32 type, u32 count, bool money) : m_type(type), m_count(count), m_money(money) {}
    bool can_take() const override { return true; }
    u32 units() const override { return m_count; }
    u32 ammo_type() const override { return m_type; }
    bool is_money() const override { return m_money; }

private:
    u32 m_type, m_count;
    bool m_money;
};

// The weapon in the hands and the gas mask in slot 4.
class carried_items final : public inventory {
public:
    // Returns the same weapon whichever hand is asked for; null stands for empty hands.
    weapon* active_weapon(int) const override { return held; }
    // Slot 4 is the gas mask's. The others read as empty, so a lookup in the wrong slot finds no
    // mask and the blink test fails.
    inventory_item* get_item(u32 slot, int) const override { return slot == 4 ? worn : nullptr; }
    // Plain pointers that own nothing: a test that puts in a local object has to keep it alive and
    // take it out before it ends.
    weapon* held = nullptr;
    inventory_item* worn = nullptr;
};

class carrying_player final : public cplayer {
public:
    ::inventory* player_inventory() const override { return const_cast<carried_items*>(&items); }
    // The last link of the money path, from the HUD to the player's listeners, is caught here as a
    // list of the values sent.
    void notify_money(u32 value) override { money.push_back(value); }
    carried_items items;
    std::vector<u32> money;
};

// Gives a game camera track for any key, so that loaded tracks can be played without the game's
// class factory.
iconstructable* make_game_track(const u32*, const u32*)
{
    return (new ccamera_track_game)->_construct();
}

// Runs _destruct before freeing the memory, the reverse of how make_game_track builds the track.
void destroy_made(iconstructable* object)
{
    object->_destruct();
    delete object;
}

// The HUD over a running level whose player carries `player.items`.
class hud_player : public hud_manager {
protected:
    void SetUp() override
    {
        hud_manager::SetUp();
        // A health above 0 makes the player count as living, which the pick-up notices require.
        player->health = 1;
        level.the_player = player.get();
        // 5 is a running level; at 4 it is still starting, a difference several tests below switch
        // between.
        level.frames = 5;
        g_level = &level;
    }
    void TearDown() override
    {
        // The level is a member of this fixture, so the global is cleared before the base is taken
        // down and the members die.
        g_level = nullptr;
        hud_manager::TearDown();
    }

    gtl::intrusive_ptr<carrying_player> player{new carrying_player};
    support::player_level level;
};

TEST_F(hud_player, the_crosshair_follows_the_weapon_in_the_hands_then_the_script_within_the_limits)
{
    load(hud, vfx::hud_config_file(vfx::hud_config{}, 0));
    // The rows below depend on these default limits, so the test stops here if they are different.
    ASSERT_EQ(hud.dispersion_limits().x, 0.01f);
    ASSERT_EQ(hud.dispersion_limits().y, 0.2f);
    gtl::intrusive_ptr<aiming_weapon> gun(new aiming_weapon);
    struct row {
        const char* what;
        bool held, wants;
        float spread;
        bool scripted;
        float scripted_spread;
        bool shown;
        float target;
        bool need;
    };
    // The target is held between 0.01 and 0.2: 0.5 becomes 0.2, the script's 0.001 becomes 0.01,
    // and 0.05 passes unchanged. A weapon in the hands outranks the script even when it wants no
    // crosshair, so the third row gives 0.05 and not 0.1. The hidden row keeps the 0.01 of the row
    // before it.
    const row rows[] = {
        {"a weapon within the limits", true, true, 0.05f, false, 0, true, 0.05f, true},
        {"a weapon above the maximum", true, true, 0.5f, false, 0, true, 0.2f, true},
        {"a weapon that wants none", true, false, 0.05f, true, 0.1f, true, 0.05f, false},
        {"the script without a weapon", false, false, 0, true, 0.001f, true, 0.01f, true},
        {"nothing in the hands", false, false, 0, false, 0, true, 0.01f, false},
        {"hidden: the target stays", true, true, 0.15f, false, 0, false, 0.01f, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        gun->spread = r.spread;
        gun->wants = r.wants;
        player->items.held = r.held ? gun.get() : nullptr;
        player->scripted_crosshair = r.scripted;
        player->scripted_dispersion = r.scripted_spread;
        hud.update(r.shown, player.get(), engine.camera());
        EXPECT_FLOAT_EQ(hud.target_dispersion(), r.target);
        EXPECT_EQ(hud.need_crosshair(), r.need);
        EXPECT_EQ(player->need_crosshair(), r.held && r.wants) << "the human asks its weapon";
    }
    // The weapon belongs to this test and is released when it ends, but the player lives on in the
    // fixture with a plain pointer to it.
    player->items.held = nullptr;
}

TEST_F(hud_player, money_ammunition_taken_reaches_the_money_listeners_only_from_a_living_player)
{
    const ammo_item money(5, 40, true), rounds(1, 30, false);
    struct row {
        const char* what;
        const inventory_item* item;
        float health;
        s32 level_frames;
        std::vector<u32> heard;
    };
    // The value heard is the number of units with the top bit set, so 40 arrives as 0x80000028.
    // Each other row breaks one condition and hears nothing.
    const row rows[] = {
        {"money in a running level", &money, 1, 5, {40u | 0x80000000u}},
        {"plain rounds", &rounds, 1, 5, {}},
        {"a dead player", &money, 0, 5, {}},
        {"a level still starting, hud items not drawable", &money, 1, 4, {}},
        {"no item", nullptr, 1, 5, {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        player->health = r.health;
        level.frames = u32(r.level_frames);
        // The call is made twice, once not silent and once silent, to show that silence does not
        // hold back the notice.
        for (bool silent : {false, true})
            hud.on_ammo_taken(gtl::weak_ptr<uobject>(), r.item, 3, silent);
        // Two calls are made for each row, so the expected list is the row's list repeated; an
        // empty one stays empty.
        std::vector<u32> twice = r.heard;
        twice.insert(twice.end(), r.heard.begin(), r.heard.end());
        EXPECT_EQ(std::exchange(player->money, {}), twice) << "silent or not, and whoever the taker is";
    }
}

// Before the level runs (state 4), a money pick-up and a medkit reach the
// player and the notices only while hud items are drawable and one is
// registered (the view model that shows them).
TEST_F(hud_player, before_the_level_runs_pick_ups_wait_for_a_registered_hud_item)
{
    const ammo_item money(5, 40, true);
    chud_item shown_item{gtl::intrusive_ptr<urender::model>()};
    // 4 is the state in which the level is still starting, where the stricter condition applies.
    // At 5 the notice would go through whatever the hud items do.
    level.frames = 4;
    struct row {
        const char* what;
        bool shown;
        bool registered;
        bool heard;
    };
    // Both conditions hold in the first row and one fails in each of the others, so neither is
    // enough alone.
    const row rows[] = {
        {"drawable, one registered", true, true, true},
        {"drawable, none registered", true, false, false},
        {"registered, not drawable", false, true, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        if (r.registered)
            hud.hud_items().add_item(&shown_item);
        hud.update(r.shown, nullptr, engine.camera());
        // Takes over the row's registration and shown state. Without this step the question below
        // would be answered from the copy of the row before.
        hud.on_serial();
        EXPECT_EQ(hud.hud_items_shown(), r.heard);
        hud.on_ammo_taken(gtl::weak_ptr<uobject>(), &money, 3, true);
        EXPECT_EQ(std::exchange(player->money, {}).size(), r.heard ? 1u : 0u);
        // Done after each row, registered or not; removing an item that is not there is allowed.
        hud.hud_items().remove_item(&shown_item);
    }
    // Refreshes the render copy after the last removal, so that it does not keep the local item
    // once this test has ended.
    hud.on_serial();
}

TEST_F(hud_player, a_box_merged_into_the_players_tells_the_hud_through_the_player)
{
    const ammo_item money(5, 12, true);
    // Goes the whole way round: the player tells the HUD, which finds money in a running level and
    // calls the player's notify_money with 12 and the top bit set.
    player->hud_on_ammo_taken(&money, 5);
    EXPECT_EQ(player->money, (std::vector<u32>{12u | 0x80000000u}));
}

TEST_F(hud_player, switching_the_gas_mask_mode_blinks_the_worn_mask)
{
    // The old factory hooks are kept in locals here, as this is the one test of the fixture that
    // needs tracks.
    auto* previous_create = std::exchange(engine.factory_create, &make_game_track);
    auto* previous_destroy = std::exchange(engine.factory_destroy, &destroy_made);
    camera_manager::clear_cache();
    vfx::camera_track_record blink;
    blink.name = "masks\\blink";
    blink.time_end = 45;
    blink.envelopes.resize(38);
    const vfx::bytes tracks = vfx::anims_file({blink}, 0, 1);
    camera_manager::load_tracks(
        gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(tracks.data(), s32(tracks.size()))), "test");
    gtl::intrusive_ptr<gasmask> mask(new gasmask);
    gasmask_hud_item::static_params view;
    view.camera_gasmask_blink = str_shared("masks\\blink");
    // Hands the mask its view's values directly, so it knows which track to blink with although no
    // view model is loaded.
    mask->on_view_params(view);
    player->items.worn = mask.get();
    camera_manager& cameras = *game.cameras;
    const auto blinking = [&] { return cameras.find_track(str_shared("masks\\blink")) != nullptr; };

    struct step {
        const char* what;
        bool on, silent, worn, blinks;
    };
    // A blink needs three things at once: the mode really changes, the mask is not silent, and one
    // is worn. The mode itself changes in every case, as the check on the HUD's state shows.
    const step steps[] = {
        {"on", true, false, true, true},
        {"on again: no change", true, false, true, false},
        {"off", false, false, true, true},
        {"on while silent", true, true, true, false},
        {"off with no mask worn", false, false, false, false},
    };
    for (const step& s : steps) {
        SCOPED_TRACE(s.what);
        mask->silent_mode(s.silent);
        player->items.worn = s.worn ? mask.get() : nullptr;
        hud.gas_mask_on(s.on);
        EXPECT_EQ(hud.gas_mask(), s.on);
        EXPECT_EQ(blinking(), s.blinks);
        // Ends this step's track, so that a blink found in the next step must have been started
        // there.
        cameras.stop_tracks();
    }
    mask->silent_mode(false);
    // A negative start value shows that blink has written the length and not left the variable as
    // it was.
    float length = -1;
    mask->blink(length);
    EXPECT_GT(length, 0.0f) << "the track's length";
    // The track is stopped and the cache cleared before the old hooks return, because what
    // make_game_track built must be released by destroy_made.
    cameras.stop_tracks();
    camera_manager::clear_cache();
    engine.factory_create = previous_create;
    engine.factory_destroy = previous_destroy;
}

TEST_F(hud_player, the_shown_dispersion_and_the_crosshair_fade_advance_with_drawn_frames)
{
    level_test::manual_clock clock;
    load(hud, vfx::hud_config_file(vfx::hud_config{}, 0));
    gtl::intrusive_ptr<aiming_weapon> gun(new aiming_weapon);
    // The target lies 0.1 above the lower limit of 0.01. A tenth of that way is 0.01, so the shown
    // dispersion goes from 0.01 to 0.02.
    gun->spread = 0.11f;
    gun->wants = true;
    player->items.held = gun.get();
    hud.update(true, player.get(), engine.camera());
    // update sets the target and the serial step copies the level's state; the advance below reads
    // both, so neither can be left out.
    hud.on_serial();
    // 100 ms give a frame time of 0.1, and the fade moves by that much in each advance, up or
    // down.
    clock.advance(100);
    ASSERT_FLOAT_EQ(engine.timing().delta(), 0.1f);
    hud.advance_crosshair();
    EXPECT_FLOAT_EQ(hud.dispersion(), 0.01f + 0.1f * 0.1f) << "a tenth of the way at speed 1";
    EXPECT_FLOAT_EQ(hud.crosshair_alpha(), 0.1f);
    // Bit 0x10 allows the crosshair. With it off the weapon still wants one, but the alpha goes
    // down by the same 0.1 and reaches 0.
    igame_hud::flags &= ~0x10u;
    hud.advance_crosshair();
    EXPECT_FLOAT_EQ(hud.crosshair_alpha(), 0.0f) << "a track hiding the crosshair fades it out";
    igame_hud::flags |= 0x10u;
    // Changes the level without a serial step, so the next advance must still see the running
    // level and fade in.
    level.frames = 4;
    hud.advance_crosshair();
    EXPECT_FLOAT_EQ(hud.crosshair_alpha(), 0.1f) << "the draw reads the serial step's copy of the level's state";
    hud.on_serial();
    hud.advance_crosshair();
    EXPECT_FLOAT_EQ(hud.crosshair_alpha(), 0.0f) << "none while the level starts";
    player->items.held = nullptr;
}

// ---- the benchmark's results --------------------------------------------------------------

TEST(hud_benchmark, the_results_file_name_comes_from_the_item_after_the_option)
{
    struct row {
        const char* params;
        bool found;
        const char* name;
    };
    // Longer than the path buffer, so the name has to be refused. A shortened one would send the
    // results to a different file.
    const std::string long_name(300, 'a');
    const std::string too_long = " -output_file " + long_name;
    // The option must match as a whole word, so "-output_filex" is not taken for it. Quotes around
    // the option or the name are skipped, and an option with nothing but spaces after it counts as
    // not found.
    const row rows[] = {
        {" -benchmark 000 -output_file f.txt", true, "f.txt"},
        {" \"-output_file \"res.txt\" -x", true, "res.txt"},
        {" -benchmark 000 -output_file", false, ""},
        {" -output_file  ", false, ""},
        {" -benchmark 000", false, ""},
        {too_long.c_str(), false, ""},
        {" -output_filex f", false, ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.params);
        char path[hud_bench::path_size];
        EXPECT_EQ(hud_bench::results_file(r.params, path), r.found);
        // The buffer is a valid empty string after a failure too, so it can be read without
        // looking at the result first.
        EXPECT_STREQ(path, r.name);
    }
}

TEST(hud_benchmark, a_frame_of_no_time_is_not_measured)
{
    // The statistics are global, so they are cleared at the start and again at the end to keep one
    // test's rates out of the next.
    hud_bench::stats = {};
    // A frame time of 0 would mean a division by zero in the rate, so such a frame leaves the
    // statistics unmeasured.
    hud_bench::measure(0, 10, 1.0f);
    EXPECT_FALSE(hud_bench::stats.measured);
    // The rate is 1000 divided by the milliseconds of the frame: 20 ms give 50 and the 10 ms below
    // give 100.
    hud_bench::measure(20, 0, 1.0f);
    EXPECT_EQ(hud_bench::stats.fps, 50.0f);
    EXPECT_EQ(hud_bench::stats.aver_fps, 50.0f) << "no frames yet: the average is the current rate";
    // The average is taken over rates, (50 + 100) / 2 = 75, and not from the frame count and the
    // time passed, which would give a very different number.
    hud_bench::measure(10, 2, 1.5f);
    EXPECT_EQ(hud_bench::stats.aver_fps, 75.0f);
    EXPECT_EQ(hud_bench::stats.min_fps, 50.0f);
    EXPECT_EQ(hud_bench::stats.max_fps, 100.0f);
    EXPECT_EQ(hud_bench::stats.frames, 2u);
    // Moves the start forward so that what was measured before the pause is kept: 20 - 2 frames
    // gives 18 and 3.0 - 1.5 seconds gives 1.5.
    hud_bench::pause(20, 3.0f);
    EXPECT_EQ(hud_bench::stats.start_frame, 18u);
    EXPECT_EQ(hud_bench::stats.start_time, 1.5f);
    hud_bench::stats = {};
}

TEST(hud_benchmark, the_results_file_holds_six_lines_and_an_unwritable_one_is_refused)
{
    support::temp_folder folder;
    hud_bench::stats = {};
    hud_bench::measure(20, 0, 1.0f);
    // Gives a minimum of 50, a maximum of 100 and a total time of 3.5 seconds, values that are all
    // different, so lines that were swapped would show.
    hud_bench::measure(10, 2, 3.5f);
    const std::string path = folder.path() + "results.txt";
    ASSERT_TRUE(hud_bench::write_results(path.c_str(), 1));
    ASSERT_TRUE(hud_bench::write_results(path.c_str(), 1)) << "rewritten every frame";
    // Opened as text, so the line ends compare as single newlines on platforms that store them
    // differently.
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "min_fps 50.00\nmax_fps 100.00\naver_fps 75.00\ntotal_time 3.50\nframes 2\nruns 1\n");
    // The path treats the results file as if it were a folder, so it cannot be opened for writing;
    // the refusal comes back as a result.
    EXPECT_FALSE(hud_bench::write_results((path + "/under_a_file.txt").c_str(), 1));
    hud_bench::stats = {};
}

// ---- the hud items' own screen content and the maps' texts ------------------------------

// Counts the screen content it is asked to draw, in the pass it names.
class screen_item final : public chud_item {
public:
    explicit screen_item(bool forward) : chud_item(gtl::intrusive_ptr<urender::model>()), forward(forward) {}
    // Takes the camera but ignores it: what is tested is whether the item is asked, not what it
    // would draw.
    void render_wms(const engine_camera&) override { ++drawn; }
    bool forward_rendering() const override { return forward; }

    bool forward;
    int drawn = 0;
};

TEST_F(hud_manager, shown_items_draw_their_screen_content_in_their_own_pass_and_shown_maps_retranslate)
{
    const gtl::intrusive_ptr<screen_item> plain(new screen_item(false)), forward(new screen_item(true)),
        hidden(new screen_item(false));
    const gtl::intrusive_ptr<player_map_hud_item> map(new player_map_hud_item(gtl::intrusive_ptr<urender::model>()));
    const gtl::intrusive_ptr<player_map_hud_item> unshown(
        new player_map_hud_item(gtl::intrusive_ptr<urender::model>()));
    // `hidden` is left inactive but is registered below, and `unshown` is left out of both. That
    // separates an item that is not shown from one the HUD does not know. The casts give the list
    // a single element type.
    for (chud_item* item : {static_cast<chud_item*>(plain.get()), static_cast<chud_item*>(forward.get()),
                            static_cast<chud_item*>(map.get())})
        item->active = true;
    for (chud_item* item : {static_cast<chud_item*>(plain.get()), static_cast<chud_item*>(forward.get()),
                            static_cast<chud_item*>(hidden.get()), static_cast<chud_item*>(map.get())})
        hud.hud_items().add_item(item);
    // Drawing and retranslating go through the render copy, so without this step they would find
    // no items.
    hud.hud_items().serial_copy(true);

    // The second argument names the pass; false is the ordinary one, so the item that asks for
    // forward rendering is skipped.
    hud.render_wms(engine_camera{}, false);
    EXPECT_EQ(plain->drawn, 1);
    EXPECT_EQ(forward->drawn, 0) << "the forward pass's item waits for that pass";
    EXPECT_EQ(hidden->drawn, 0) << "an item not shown draws nothing";

    hud.retranslate();
    EXPECT_EQ(map->text_generation(), 1u) << "the render copy's map";
    // Not registered and therefore out of reach of the HUD, so its texts stay as they were built.
    EXPECT_EQ(unshown->text_generation(), 0u);
    for (chud_item* item : {static_cast<chud_item*>(plain.get()), static_cast<chud_item*>(forward.get()),
                            static_cast<chud_item*>(hidden.get()), static_cast<chud_item*>(map.get())})
        hud.hud_items().remove_item(item);
    // Takes the copy again after the removals, so that the HUD, which outlives these local
    // pointers, no longer lists the items.
    hud.hud_items().serial_copy(true);
}

} // namespace
