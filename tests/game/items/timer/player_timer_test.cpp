// The player's timers as carried items: the record read back as written,
// the view model's saved state (the hud item's, then its face's pair), the
// attach locator (the suit's, else the record's, none once unloaded), and
// the light level and time reaching both kinds; the timers as objects of
// the level.

#include <gtest/gtest.h>

#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "formats/content_writers.h"
#include "game/items/player_items.h"
#include "game/items/timer/player_timer.h"
#include "game/items/timer/timer_entities.h"
#include "models/timer_writer.h"
#include "objects/spawning/uobject_t.h"
#include "support/test_clock.h"

namespace player_timer_cases {

// The first tests turn timer records and saved view state into bytes, read them back through an
// archive built here, and compare fields, bytes and leftover data. The later ones drive the timers
// directly: parameters are set first, a manual clock moves, a time goes in with its elapsed
// milliseconds, and the face's shown and filter times are checked. Those two numbers carry the
// wind-up, in which the shown time climbs from the filter time by a share of the gap between
// filter time and target. The archive is built over a pointer and a size, so each caller keeps the
// bytes in a local that outlives it.
u_archive_ptr reader_of(const vfx::bytes& saved)
{
    return create_u_archive_stream(gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(saved.data(), s32(saved.size()))));
}

TEST(player_timer_record, both_kinds_read_back_what_the_writer_wrote)
{
    struct row {
        const char* what;
        bool digital;
    };
    for (const row& r : {row{"digital", true}, row{"analog", false}}) {
        SCOPED_TRACE(r.what);
        vfx::timer_record_fields fields;
        fields.digital = r.digital;
        fields.attach_hud_loc = "wrist";
        fields.light_radius_active = 2.5f;
        const vfx::bytes written = vfx::archive_bytes(0, [&](u_archive& out) { vfx::write_timer_record(out, fields); });
        // Generic, because the two record types share these field names but no common type is
        // named here. The unread count matters as much as the values: a loader that stopped before
        // a trailing field could still match everything compared below.
        const auto check = [&](auto& record, const vfx::bytes& bytes) {
            u_archive_ptr in = reader_of(bytes);
            record.load(*in, 0);
            EXPECT_FALSE(in->failed());
            EXPECT_EQ(in->unread(), 0) << "every field read";
            EXPECT_EQ(record.attach_hud_loc, str_shared("wrist"));
            EXPECT_EQ(record.view.face.light_bone, str_shared("light_bone"));
            EXPECT_FLOAT_EQ(record.view.light.light_radius_active, 2.5f);
            EXPECT_TRUE(record.hud.disable_hud_anim);
        };
        // The record comes in by value, so loading it leaves the caller's object as it was.
        // Comparing whole byte strings also covers the fields that no expectation names, and the
        // fresh record then shows that the saved bytes alone are enough.
        const auto round_trip = [&](auto record) {
            check(record, written);
            const vfx::bytes saved = vfx::archive_bytes(0, [&](u_archive& out) { record.save(out); });
            EXPECT_EQ(saved, written) << "saved as read";
            decltype(record) again;
            check(again, saved);
        };
        if (r.digital) {
            player_timer::static_params record;
            round_trip(record);
            // The round trip filled its own copy, so this record is still at its defaults and has
            // to be loaded before the font and locators are checked.
            u_archive_ptr in = reader_of(written);
            record.load(*in, 0);
            EXPECT_EQ(record.view.face.font_name, str_shared("console"));
            EXPECT_EQ(record.view.face.locators[3], str_shared("locator3"));
        } else {
            round_trip(player_timer_Oska::static_params{});
        }
    }
}

TEST(player_timer_view, a_saved_view_model_keeps_its_hud_item_state_then_its_shown_and_filter_times)
{
    level_test::manual_clock clock;
    static const player_timer_hud_item::static_params params;
    gtl::intrusive_ptr<player_timer_hud_item> view = new player_timer_hud_item(nullptr, params);
    // Forcing the time sets both the shown and the filter time to 40, giving the wind-up a known
    // start. The gap to 100 is 60, and 100 ms covers about a tenth of it, so the face ends near
    // 46.
    view->force_filter_time(40);
    clock.advance(100);
    view->set_time(100, 0, 100, 0, timer_filter);
    ASSERT_GT(view->shown_time, 40u) << "winding up";
    ASSERT_LT(view->shown_time, 100u);
    const u32 shown = view->shown_time;
    // The three coordinates differ, so a swapped axis would show. The flags are set as well,
    // because the hud item's part has to come back along with the face's times.
    view->transform.c = {1, 2, 3, 1};
    view->inertia = false;
    view->chud_item::active = true;
    const vfx::bytes saved = vfx::archive_bytes(0, [&](u_archive& out) { view->save_active(out); });

    // The layout: a hud item's record, then "_filter_time" and "_adj_time",
    // nothing after.
    chud_item plain(nullptr);
    u_archive_ptr fields = reader_of(saved);
    // The plain hud item reads just its own part and leaves the archive at the start of the face's
    // pair. The reads below depend on that position and on the filter time coming before the shown
    // time.
    plain.load_active(*fields, 0);
    EXPECT_FLOAT_EQ(plain.transform.c.y, 2);
    EXPECT_FALSE(plain.inertia);
    EXPECT_TRUE(plain.active);
    EXPECT_EQ(fields->r_u32(0, "_filter_time"), 40u);
    EXPECT_EQ(fields->r_u32(0, "_adj_time"), shown);
    EXPECT_FALSE(fields->failed());
    EXPECT_EQ(fields->unread(), 0);

    gtl::intrusive_ptr<player_timer_hud_item> loaded = new player_timer_hud_item(nullptr, params);
    u_archive_ptr in = reader_of(saved);
    loaded->load_active(*in, 0);
    EXPECT_FALSE(in->failed());
    EXPECT_EQ(loaded->shown_time, shown);
    EXPECT_EQ(loaded->filter_time, 40u) << "the wind-up's start";
    EXPECT_FLOAT_EQ(loaded->transform.c.z, 3);
    EXPECT_TRUE(loaded->chud_item::active);
    EXPECT_FALSE(loaded->update_lightmeter(3)) << "no model: no light bone to change";

    // A record cut inside the hud item's part fails and leaves the face's
    // times as they were.
    const vfx::bytes cut(saved.begin(), saved.begin() + std::ptrdiff_t(saved.size() / 2));
    gtl::intrusive_ptr<player_timer_hud_item> damaged = new player_timer_hud_item(nullptr, params);
    // Here 7 is a marker that differs from the saved 40 and from the shown time above it, so a
    // partly applied load would be noticed in either field.
    damaged->force_filter_time(7);
    u_archive_ptr short_in = reader_of(cut);
    damaged->load_active(*short_in, 0);
    EXPECT_TRUE(short_in->failed());
    EXPECT_EQ(damaged->shown_time, 7u);
    EXPECT_EQ(damaged->filter_time, 7u);
}

TEST(player_timer_item, the_locator_is_the_suits_else_the_records_and_none_once_unloaded)
{
    player_timer::static_params record;
    record.attach_hud_loc = str_shared("attach_hud_loc");
    player_timer timer;
    EXPECT_TRUE(timer.is_hidden()) << "not worn, no model";
    // The locator comes from these parameters until a suit names its own, so they have to be set
    // before the first lookup.
    timer.current_params(record);
    EXPECT_EQ(timer.locator(), str_shared("attach_hud_loc"));
    timer.reset_timer_loc(str_shared("suit_watch"));
    EXPECT_EQ(timer.locator(), str_shared("suit_watch"));
    // An empty name takes the suit's locator away again, and the lookup falls back to the record's
    // instead of returning the empty name.
    timer.reset_timer_loc(str_shared());
    EXPECT_EQ(timer.locator(), str_shared("attach_hud_loc")) << "a suit without a timer locator";
    EXPECT_FALSE(timer.action(33, 1, 0)) << "the timers take no input";
    // The record still names a locator at this point, so the empty result below comes from the
    // unloading and not from a lack of names.
    timer.unload_dynamic();
    EXPECT_FALSE(timer.loaded());
    EXPECT_TRUE(timer.is_hidden());
    EXPECT_EQ(timer.locator(), str_shared()) << "off for good";
}

TEST(player_timer_item, both_kinds_keep_time_and_take_the_forced_filter_time_whether_worn_or_not)
{
    level_test::manual_clock clock;
    player_items items(nullptr);
    items.timer_Oska().worn = true;
    clock.advance(33);
    // The digital face takes a countdown at once and shows 90. The analog dial still winds: 90 *
    // 500 / 1000 gives 45. The step uses the 500 ms passed in here, not the 33 ms the clock moved.
    items.set_time(90, false, 500, timer_countdown);
    EXPECT_EQ(items.timer().view()->face().shown_time, 90u) << "the digital timer, not worn";
    EXPECT_EQ(items.timer_Oska().view()->face().shown_time, 45u) << "the analog one winds up from 0";
    items.timer().force_filter_time(12);
    items.timer_Oska().force_filter_time(12);
    EXPECT_EQ(items.timer().view()->face().filter_time, 12u);
    EXPECT_EQ(items.timer_Oska().view()->face().shown_time, 12u);
    items.unload_dynamic();
    // A countdown of 30 would make a live digital face jump to 30, so the 12 that stays proves
    // that the call was ignored.
    items.set_time(30, false, 500, timer_countdown);
    EXPECT_EQ(items.timer().view()->face().shown_time, 12u) << "no updates once unloaded";
}

// A timer object without a parent keeps its face's time, yet draws nothing,
// switches no light bone and asks for no update of its own; the digital
// one shows the countdown's digits, the analog one keeps no active record.
TEST(player_timer_object, off_its_parent_it_keeps_time_and_switches_nothing)
{
    level_test::manual_clock clock;
    using digital = uobject_t<player_timer_entity, 1, 25>;
    using analog = uobject_t<player_timer_Oska_entity, 1, 25>;
    static const player_timer_entity::static_params digital_params;
    static const player_timer_Oska_entity::static_params analog_params;
    gtl::intrusive_ptr<digital> face(new digital);
    // The parameters are attached before the static data is loaded. They are static, so they
    // outlive the objects that point to them.
    face->params = &digital_params;
    face->on_load_static_data();
    ASSERT_EQ(face->dcast_player_timer_entity_base(), static_cast<player_timer_entity_base*>(face.get()));
    clock.advance(600);
    face->set_time(90, false, 500, timer_countdown);
    const auto captions = face->captions();
    EXPECT_EQ(std::string(captions[0].c_str()) + captions[1].c_str() + ":" + captions[2].c_str() +
                  captions[3].c_str(),
              "01:30");
    EXPECT_EQ(face->shown_time, 90u);
    EXPECT_FALSE(face->update_lightmeter(3)) << "no parent";
    EXPECT_EQ(face->update_type() & 0x100, 0u) << "no parent to update with";

    gtl::intrusive_ptr<analog> hands(new analog);
    hands->params = &analog_params;
    hands->on_load_static_data();
    // From 0 towards 120, 500 ms covers half the gap, which gives 60.
    hands->set_time(120, true, 500, timer_filter);
    EXPECT_EQ(hands->shown_time, 60u) << "winds up from 0";
    EXPECT_FALSE(hands->update_lightmeter(0));
    EXPECT_FLOAT_EQ(hands->parameter(analog_parameters::timer), 0.0f) << "a model without the dial";
    const vfx::bytes saved = vfx::archive_bytes(0, [&](u_archive& out) { hands->save_active(out); });
    // The comparison is with an archive into which nothing was written, so the test needs no
    // knowledge of what an empty archive's bytes look like.
    EXPECT_EQ(saved, vfx::archive_bytes(0, [](u_archive&) {})) << "no active record";
}

} // namespace player_timer_cases
