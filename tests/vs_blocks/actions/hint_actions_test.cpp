// The screen-text record in its stored widths and packed colours, the
// independent text block's outputs and finish, the hint action with the
// quick-hint and ranger gates, the subtitle manager's one hint (ranger
// keys, default width, fade-out, the switch), the hints switch's finish
// and the game-news block's start and end on the HUD.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "../trigger_world.h"
#include "block_round_trip.h"
#include "support/null_hud.h"
#include "support/test_clock.h"
#include "uRender/fonts/subtitle_manager.h"
#include "vs_blocks/actions/vs_hint_actions.h"
#include "vs_blocks/call_targets.h"
#include "vs_blocks/refs/entity_refs.h"

namespace {

using strings = std::vector<std::string>;
using trigger_test::bytes;
using trigger_test::loaded;

// Goes into an icon position and a colour channel below, and both rows expect it to be stored as
// 0. No expectation compares against it directly, since NaN equals nothing, itself included.
constexpr float not_a_number = std::numeric_limits<float>::quiet_NaN();

// A difficulty the hints read, and the game's interface switch.
struct difficulty_context final : subtitle_manager::hint_context {
    // With level 0 and the interface on, a freshly made context lets a hint through under its own
    // key. One test relies on that when it assigns a new context over the installed one.
    u8 level = 0;
    bool ui = true;
    u8 difficulty() const override { return level; }
    bool game_ui_enabled() const override { return ui; }
};

// A game whose ranger mode a test switches.
struct ranger_game : support::game_double {
    bool ranger = false;
    bool is_ranger_mode_active() const override { return ranger; }
};

// A HUD that notes the game news it is asked for.
class news_hud final : public support::null_hud {
public:
    void start_game_news(gtl::weak_ptr<uobject> object) override
    {
        // The weak pointer is resolved at the moment of the call, so an object that has already
        // gone is noted as "start ?" instead of being dereferenced.
        const uobject* found = object.get();
        journal.push_back(std::string("start ") + (found ? found->name().c_str() : "?"));
    }
    void end_game_news() override { journal.push_back("end"); }
    strings journal;
};

// Fixture for the hint blocks. The shown hint, the hints switch and g_quick_hints are global and
// outlive a test, so they are put back to "nothing shown, hints on" both before and after each
// one.
class hint_actions : public trigger_test::trigger_world {
protected:
    void SetUp() override
    {
        trigger_world::SetUp();
        subtitle_manager::hints_available(true);
        subtitle_manager::clear_hint();
        g_quick_hints = 1;
    }
    void TearDown() override
    {
        // A test installs a context that is a local of its own body and is already destroyed by
        // the time TearDown runs. It is therefore uninstalled before the other calls into the
        // manager.
        subtitle_manager::install_hint_context(nullptr);
        subtitle_manager::hints_available(true);
        subtitle_manager::clear_hint();
        g_quick_hints = 1;
        trigger_world::TearDown();
    }
    // Pins are not given an object directly: an entity_ref block carrying the id joins the graph
    // and the pin is linked to it. The id is resolved through the registry, so the object has to
    // be registered under the same number.
    void aim(vs::pin_output& target, u16 id)
    {
        auto& ref = add(graph(), new vs::entity_ref);
        ref.e_set_target(id);
        link(target, ref);
    }
    // Builds the block from level data, so the flags and the rectangle pass through the real load
    // path. In flags0, bit 0 asks for a background and bit 1 for showing always: 0x3 means both.
    // The graph is run again on each call, also when earlier hint blocks are already in it.
    vs::action_hint& hint_action(const char* key, u8 flags0, const _vec4<float>& rect = {300, 200, 400, 100})
    {
        auto& made = add(graph(), loaded<vs::action_hint>(vfx::hint_block(key, flags0, rect)));
        run(graph());
        return made;
    }
    // Folds "nothing shown" into an empty string, so one comparison checks both the visibility and
    // the key.
    static std::string shown_key()
    {
        const subtitle_manager::hint_view hint = subtitle_manager::current_hint();
        return hint.shown ? hint.key.c_str() : "";
    }
};

// The record's own writer. Its bytes are compared with those of written_record, which come from a
// separate writer in the test support, so an error in the field order or width of one of them
// shows up as a difference.
bytes saved_record(const vs::iaction_text_hud& record)
{
    return vfx::archive_bytes(0, [&](u_archive& out) { record.save_text_hud(out); });
}

bytes written_record(const vfx::text_hud_settings& settings)
{
    return vfx::archive_bytes(0, [&](u_archive& out) { vfx::write_text_hud_settings(out, settings); });
}

TEST_F(hint_actions, screen_text_record_keeps_each_field_in_its_stored_width)
{
    // One case in three parts: change edits the settings that get stored, kept inspects the record
    // loaded from them, and written gives the settings whose bytes the record must produce when
    // saved again. The last differs from the first wherever a value was narrowed.
    struct row {
        const char* what;
        void (*change)(vfx::text_hud_settings&);
        bool (*kept)(const vs::iaction_text_hud&);
        void (*written)(vfx::text_hud_settings&);
    };
    // Narrowing keeps the low bits instead of clamping. For s16, 40000 - 65536 = -25536; for 10
    // bits, 1500 - 1024 = 476 and 1024 becomes 0; for 15 bits, 40000 - 32768 = 7232. Colours do
    // clamp: 1.2 gives FF, -0.1 gives 00, 0.5 * 255 = 127.5 rounds to 80 hex, and the NaN alpha
    // gives 00, packed as alpha, red, green, blue into 0x00FF0080.
    const row rows[] = {
        {"positions truncate toward zero", [](vfx::text_hud_settings& s) { s.position = {100.7f, -3.9f}; },
         [](const vs::iaction_text_hud& r) { return r.position.x == 100 && r.position.y == -3; },
         [](vfx::text_hud_settings& s) { s.position = {100, -3}; }},
        {"a position past s16 keeps its low bits", [](vfx::text_hud_settings& s) { s.size = {40000, -40000}; },
         [](const vs::iaction_text_hud& r) { return r.size.x == -25536 && r.size.y == 25536; },
         [](vfx::text_hud_settings& s) { s.size = {-25536, 25536}; }},
        {"NaN and huge positions are no undefined conversion",
         [](vfx::text_hud_settings& s) { s.icon_position = {not_a_number, 1e30f}; },
         [](const vs::iaction_text_hud& r) { return r.icon_position.x == 0 && r.icon_position.y == 0; },
         [](vfx::text_hud_settings& s) { s.icon_position = {0, 0}; }},
        {"times keep 10 and 15 bits",
         [](vfx::text_hud_settings& s) { s.appearance_time = 1500, s.ttl = 40000, s.falloff_time = 1024; },
         [](const vs::iaction_text_hud& r) { return r.appearance_time == 476 && r.ttl == 7232 && r.falloff_time == 0; },
         [](vfx::text_hud_settings& s) { s.appearance_time = 476, s.ttl = 7232, s.falloff_time = 0; }},
        {"colours clamp and round", [](vfx::text_hud_settings& s) { s.color = {1.2f, -0.1f, 0.5f, not_a_number}; },
         [](const vs::iaction_text_hud& r) { return r.color == 0x00FF0080u; },
         [](vfx::text_hud_settings& s) { s.color = {1, 0, 128 / 255.0f, 0}; }},
        {"small fields keep their bits",
         [](vfx::text_hud_settings& s) {
             // Each value has a bit just above what is kept: 7 loses bit 2 and becomes 3, 69 loses
             // bit 6 and becomes 5, 6 loses bit 2 and becomes 2, 3 loses bit 1 and becomes 1, 17
             // loses bit 4 and becomes 1.
             s.type = 7, s.icon_type = 64 + 5, s.alignments[0] = 6, s.nick_position = 3, s.nick_space_count = 17;
         },
         [](const vs::iaction_text_hud& r) {
             // The first entry of alignments in the settings arrives as h_alignment in the record.
             return r.type == 3 && r.icon_type == 5 && r.h_alignment == 2 && r.nick_position == 1 &&
                    r.nick_space_count == 1;
         },
         [](vfx::text_hud_settings& s) {
             s.type = 3, s.icon_type = 5, s.alignments[0] = 2, s.nick_position = 1, s.nick_space_count = 1;
         }},
        {"icon size: x u16, y 15 bits", [](vfx::text_hud_settings& s) { s.icon_size = {70000.5f, 40000}; },
         [](const vs::iaction_text_hud& r) { return r.icon_size_x == 4464 && r.icon_size_y == 7232; },
         [](vfx::text_hud_settings& s) { s.icon_size = {4464, 7232}; }},
        {"flags drop bit 7", [](vfx::text_hud_settings& s) { s.flags = 0xFF; },
         [](const vs::iaction_text_hud& r) { return r.flags == 0x7F; },
         [](vfx::text_hud_settings& s) { s.flags = 0x7F; }},
        {"only flag 5 stays as it is", [](vfx::text_hud_settings& s) { s.flags = 0x20; },
         [](const vs::iaction_text_hud& r) { return r.flags == 0x20; }, [](vfx::text_hud_settings&) {}},
        {"text and group", [](vfx::text_hud_settings& s) { s.text = "demo_hint", s.group_id = "g1"; },
         [](const vs::iaction_text_hud& r) {
             // The key survives loading although no text was found for it, so saving can write the
             // same key back.
             return r.text.key == str_shared("demo_hint") && !r.text.found && r.group_id == str_shared("g1");
         },
         [](vfx::text_hud_settings& s) { s.text = "demo_hint", s.group_id = "g1"; }},
    };
    // Each row starts from default settings and a new record, so a failure points at the fields
    // that row changed. The row with flags 0x20 leaves its expected settings untouched, which
    // means its record must save the same bytes as the defaults.
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        vfx::text_hud_settings stored;
        r.change(stored);
        vs::iaction_text_hud record;
        // Fatal on purpose: after a failed load the record holds its defaults, and the two checks
        // below would only report confusing follow-up differences.
        ASSERT_TRUE(record.load_text_hud(*ref_test::reader_of(written_record(stored))));
        EXPECT_TRUE(r.kept(record));
        vfx::text_hud_settings expected;
        r.written(expected);
        // Comparing whole records also catches a narrowed field spilling into its neighbours,
        // which the check on single fields above would miss.
        EXPECT_EQ(saved_record(record), written_record(expected));
    }

    vs::iaction_text_hud defaults;
    EXPECT_EQ(saved_record(defaults), written_record(vfx::text_hud_settings{})) << "the defaults as level data";
    const bytes whole = written_record(vfx::text_hud_settings{});
    // Half of a valid record: the reader starts on good data and runs out partway, which is the
    // case where a loader could leave some fields changed and others not.
    const bytes cut(whole.begin(), whole.begin() + long(whole.size() / 2));
    vs::iaction_text_hud damaged;
    // Set by hand before the load, so that a loader writing fields before it knows the record is
    // complete would be noticed.
    damaged.font_size = 40;
    EXPECT_FALSE(damaged.load_text_hud(*ref_test::reader_of(cut)));
    EXPECT_EQ(damaged.font_size, 40) << "a record cut short changes nothing";
}

TEST_F(hint_actions, independent_text_fires_its_outputs_and_finishes_once_until_reactivated_by_a_load)
{
    vfx::text_hud_settings settings;
    settings.text = "demo_hint";
    auto& text = add(graph(), loaded<vs::action_text_hud_ind>(vfx::text_hud_ind_block(settings)));
    EXPECT_EQ(trigger_test::pin_names(text), (strings{"in activate", "in deactivate", "out finish", "out Show text",
                                                      "out Hide text"}));
    // The round trip from block to interface and back must end at the same object. The static_cast
    // is needed because the interface part may lie at another address than the block itself.
    EXPECT_EQ(text.dcast_iaction_text_hud(), static_cast<vs::iaction_text_hud*>(&text));
    EXPECT_EQ(text.dcast_iaction_text_hud()->dcast_action_text_hud(), static_cast<vs::block*>(&text));
    trigger_test::counter& finished = listen(text.finish);
    trigger_test::counter& shown = listen(text.show_text);
    trigger_test::counter& hidden = listen(text.hide_text);
    run(graph());
    // Activation and deactivation are only queued by the calls; active changes when the queue is
    // processed, so it is processed after each. The second round shows that a repeated activation
    // does not fire finish again.
    for (int round = 0; round < 2; ++round) {
        text.activate();
        queue().process();
        EXPECT_TRUE(text.active);
        text.deactivate();
        queue().process();
        EXPECT_FALSE(text.active);
    }
    EXPECT_EQ(finished.count, 1) << "activation leaves finish_sig set";
    // Called directly, as the queued rounds above do not fire the two text outputs. The totals
    // prove both points: one on_start gives exactly 1, two on_finish calls give exactly 2, so a
    // repeated finish signals again and the rounds added nothing.
    text.on_start();
    text.on_finish();
    text.on_finish();
    EXPECT_EQ(shown.count, 1);
    EXPECT_EQ(hidden.count, 2);
    // Saved after the block has been run, signalled and switched, and still equal to the level
    // data it came from: none of that runtime state leaks into the record.
    const bytes saved = vfx::archive_bytes(0, [&](u_archive& out) { text.save_dynamic(out); });
    EXPECT_EQ(saved, ref_test::block_record(vfx::text_hud_ind_block(settings)));
}

TEST_F(hint_actions, hint_shows_through_the_quick_hint_and_ranger_gates_unless_told_to_always_show)
{
    ranger_game ranger;
    // From here on, block activations land in the frame callbacks of this game, so the test
    // processes that list and not queue().
    g_game = &ranger;
    struct row {
        const char* what;
        s32 quick_hints;
        bool ranger_mode;
        u8 flags0;
        bool shown;
    };
    // Either gate alone is enough to stop a hint: quick hints at 0, or ranger mode even with quick
    // hints at 1. Bit 1 of flags0 passes both. The last row uses 0x2 without bit 0, so a shown
    // hint without background is covered too.
    const row rows[] = {
        {"quick hints on", 1, false, 0x1, true},
        {"quick hints off", 0, false, 0x1, false},
        {"quick hints off, always shown", 0, false, 0x3, true},
        {"ranger mode", 1, true, 0x1, false},
        {"ranger mode, always shown", 1, true, 0x2, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // All rows use the same key, so a hint left over from the row before would pass for a new
        // one.
        subtitle_manager::clear_hint();
        g_quick_hints = r.quick_hints;
        ranger.ranger = r.ranger_mode;
        vs::action_hint& hint = hint_action("demo_hint", r.flags0);
        hint.activate();
        EXPECT_EQ(shown_key(), "") << "the activation waits for the frame list";
        ranger.frame_callbacks.process();
        EXPECT_EQ(shown_key(), r.shown ? "demo_hint" : "");
        if (r.shown) {
            // Checked only for shown rows; with no hint up there is no background to speak of.
            EXPECT_EQ(subtitle_manager::current_hint().background, (r.flags0 & 1) != 0);
        }
        ranger.frame_callbacks.clear();
    }
    // The fixture's game goes back in before the local one is destroyed at the end of the test.
    g_game = &game;
}

TEST_F(hint_actions, hint_deactivation_fades_out_the_hint_it_named_and_finish_never_fires)
{
    // The fade depends on elapsed time, so the test moves the clock by hand and calls update after
    // each step. Without the update the alpha would not follow the clock.
    level_test::manual_clock clock;
    vs::action_hint& hint = hint_action("demo_hint", 0x1, {300, 200, 1, 100});
    vs::action_hint& other = hint_action("other_hint", 0x1);
    trigger_test::counter& finished = listen(hint.finish);
    hint.activate();
    queue().process();
    ASSERT_EQ(shown_key(), "demo_hint");
    EXPECT_EQ(subtitle_manager::current_hint().rect.z, subtitle_manager::default_hint_width) << "width 1 or less";
    // Ten steps of 100 carry the hint past its fade-in, so the alpha is exactly 1 and a later drop
    // can only come from a deactivation.
    for (int i = 0; i < 10; ++i) {
        clock.advance(100);
        subtitle_manager::update();
    }
    EXPECT_EQ(subtitle_manager::current_hint().alpha, 1.0f);
    // Deactivation passes on the block's own key, and the manager compares it with the hint on
    // screen. "other_hint" does not match, so "demo_hint" stays at full alpha.
    other.deactivate();
    queue().process();
    clock.advance(100);
    subtitle_manager::update();
    EXPECT_EQ(subtitle_manager::current_hint().alpha, 1.0f) << "another key hides nothing";
    hint.deactivate();
    queue().process();
    clock.advance(100);
    subtitle_manager::update();
    // A single step of 100 after the matching deactivation must land strictly between 0 and 1: the
    // hint neither vanishes at once nor ignores the request.
    const float fading = subtitle_manager::current_hint().alpha;
    EXPECT_GT(fading, 0.0f);
    EXPECT_LT(fading, 1.0f);
    for (int i = 0; i < 10; ++i) {
        clock.advance(100);
        subtitle_manager::update();
    }
    EXPECT_EQ(shown_key(), "") << "cleared once the fade has run out";
    EXPECT_EQ(finished.count, 0);
}

TEST_F(hint_actions, subtitle_manager_shows_ranger_keys_and_nothing_while_hints_or_the_interface_are_off)
{
    difficulty_context context;
    subtitle_manager::install_hint_context(&context);
    const _vec4<float> rect{10, 20, 300, 40};
    // The difficulty picks the key: at 3 the manager looks for a "ranger_" variant and shows
    // nothing when that has no text, while 2 and 5 use the plain key. The last two rows use
    // difficulty 0, so their empty result comes from the switches alone.
    struct row {
        const char* what;
        u8 difficulty;
        bool ui, available;
        const char* shown;
    };
    // No string table: a "ranger_" key has no text.
    const row rows[] = {
        {"difficulty 2 uses the key", 2, true, true, "demo_hint"},
        {"difficulty 3 without the ranger text", 3, true, true, ""},
        {"difficulty 5 uses the key", 5, true, true, "demo_hint"},
        {"interface off", 0, false, true, ""},
        {"hints forbidden", 0, true, false, ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        subtitle_manager::clear_hint();
        context.level = r.difficulty;
        context.ui = r.ui;
        // Must precede show_hint, since a hint asked for while hints are forbidden is dropped.
        subtitle_manager::hints_available(r.available);
        subtitle_manager::show_hint(locale{str_shared("demo_hint")}, rect, false);
        EXPECT_EQ(shown_key(), r.shown);
        subtitle_manager::hints_available(true);
    }
    // Assigns into the installed object, so the manager's pointer stays valid and sees the default
    // values.
    context = difficulty_context{};
    subtitle_manager::show_hint(locale{str_shared("demo_hint")}, rect, true);
    subtitle_manager::show_hint(locale{str_shared("next_hint")}, rect, false);
    EXPECT_EQ(shown_key(), "next_hint") << "a new hint replaces the old";
    subtitle_manager::hints_available(false);
    EXPECT_EQ(shown_key(), "") << "forbidding clears the hint shown";
}

TEST_F(hint_actions, hints_switch_finishes_on_every_activation_and_deactivation)
{
    auto& hints = add(graph(), new vs::action_hints_available);
    trigger_test::counter& finished = listen(hints.finish);
    run(graph());
    EXPECT_EQ(trigger_test::pin_names(hints), (strings{"in activate", "in deactivate", "out target", "out finish"}));
    // Shown first so that the deactivation has something to clear.
    subtitle_manager::show_hint(locale{str_shared("demo_hint")}, {0, 0, 100, 100}, false);
    hints.deactivate();
    queue().process();
    EXPECT_FALSE(subtitle_manager::hints_available());
    EXPECT_EQ(shown_key(), "");
    hints.activate();
    queue().process();
    hints.activate();
    queue().process();
    EXPECT_TRUE(subtitle_manager::hints_available());
    // One deactivation and two activations. The second activation finds hints already on and still
    // fires, so finish reports the signal received and not a change of state.
    EXPECT_EQ(finished.count, 3);
}

TEST_F(hint_actions, game_news_starts_on_a_living_first_target_and_ends_on_deactivation_and_unlink)
{
    news_hud hud;
    game.hud = &hud;
    gtl::intrusive_ptr<ref_test::object> screen(new ref_test::object);
    // The HUD journal notes objects by name, so this name is what identifies the target in the
    // expectations.
    screen->name(str_shared("screen"));
    ASSERT_TRUE(registry->e_register(screen.get(), 330));

    auto& news = add(graph(), new vs::action_game_news);
    auto& empty = add(graph(), new vs::action_game_news);
    aim(news.target, 330);
    trigger_test::counter& finished = listen(news.finish);
    run(graph());
    // Drops whatever running the graph made the blocks tell the HUD, so the journal holds just the
    // entries caused below.
    hud.journal.clear();
    EXPECT_EQ(trigger_test::pin_names(news), (strings{"in activate", "out target", "out finish"}));
    empty.activate();
    queue().process();
    EXPECT_TRUE(hud.journal.empty()) << "no target, no news";
    news.activate();
    queue().process();
    EXPECT_EQ(hud.journal, (strings{"start screen"}));
    // Unlinking ends the running news straight away, without the queue being processed. A block
    // removed in the middle of the news therefore does not leave it on the HUD.
    news.unlink();
    EXPECT_EQ(hud.journal, (strings{"start screen", "end"}));
    EXPECT_EQ(finished.count, 0);
    // The HUD is a local of this test, so the game must let go of it before the fixture is torn
    // down.
    game.hud = nullptr;
}

} // namespace

namespace {

using action_test::reads_back;

TEST(hint_blocks, level_data_reads_back_to_the_same_bytes_with_and_without_field_tags)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const vfx::text_hud_settings text = vfx::odd_text_hud_settings();
    {
        SCOPED_TRACE("text");
        reads_back<vs::action_text_hud_ind>(vfx::text_hud_ind_block(text));
    }
    {
        SCOPED_TRACE("hint");
        // All flag bits set and NaN in the rectangle. Comparing bytes makes this possible, as a
        // NaN field would never compare equal as a float.
        reads_back<vs::action_hint>(vfx::hint_block("demo_screen_hint", 0xFF, {nan, 100, nan, -5}));
    }
}

} // namespace
