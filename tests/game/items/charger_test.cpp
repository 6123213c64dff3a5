// The charger and the night vision without the engine, held by a player:
// the records (the clamped voltage and lamp range), the crank stroke with its
// surge, the full battery, the low-battery notice, the long idle, the saved
// voltage; the night vision's switch, its battery thresholds (held-off
// effects, the warning once), the quiet switch through the timer queue, an
// NPC's device and the call targets removed on unload.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "formats/content_writers.h"
#include "game/hud/chudmanager.h"
#include "game/items/battery/charger.h"
#include "game/items/battery/nightvision.h"
#include "game/items/inventory.h"
#include "game/world/torchlight.h"
#include "game_data/device_writer.h"
#include "objects/base/cplayer.h"
#include "objects/base/parent_context.h"
#include "objects/spawning/object_managers.h"
#include "objects/spawning/uobject_t.h"
#include "support/journal_sounds.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "support/plain_game.h"
#include "support/test_clock.h"
#include "uRender/lights/light.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/game/igame_hud.h"

namespace charger_cases {

// The reader gets a bare pointer and length, and the length is narrowed to s32. The bytes must
// outlive the reading: callers hold them in a local or pass a temporary that lives to the end of
// the same full expression.
u_archive_ptr archive_of(const vfx::bytes& data)
{
    return create_u_archive_stream(gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(data.data(), s32(data.size()))));
}

using charger_kind = object_manager_hud<charger, charger_hud_item, 0>;
using charger_object = charger_kind::records::object_type;
using vision_kind = object_manager_hud<nightvision, nightvision_hud_item, 0>;
using vision_object = vision_kind::records::object_type;
// These ids go both to a manager's constructor and into the key of the records loaded through that
// manager's cache, so a call to attach must pair a manager with its own constant.
constexpr u32 charger_class = 0x1C4A2E11u;
constexpr u32 vision_class = 0x1C4A2E12u;

// The charger in slot 12 of the holder's inventory, nothing in the hands.
class charger_slot final : public inventory {
public:
    // The second argument is ignored and any slot but 12 reads as empty. The crank is a borrowed
    // pointer, null until a test sets it, so a fresh pack has nothing in slot 12 either.
    inventory_item* get_item(u32 slot, int) const override { return slot == 12 ? crank : nullptr; }
    inventory_item* crank = nullptr;
};

// A player with health 1 and an inventory that a test can swap. The carried pointer is not owned
// and starts null, so tests that don't set it run with a player who has no inventory.
class holder : public cplayer {
public:
    holder() { health = 1; }
    ::inventory* player_inventory() const override { return carried; }
    ::inventory* carried = nullptr;
};
using holder_object = uobject_t<holder, 0, 25>;

// The same hero is returned as the controlled entity and as the player. A device whose parent is
// some other object therefore belongs to neither, which the NPC test relies on.
class holder_level final : public igame_level {
public:
    const str_shared& name() const override { return str_shared::empty; }
    uobject* controlled_entity() const override { return hero; }
    uobject* player() const override { return hero; }
    dialog_mode& dialog() override { return m_dialog; }
    uobject* hero = nullptr;

private:
    support::quiet_dialog m_dialog;
};


// Members are destroyed in reverse order, so the objects go first, while the hero, the level, the
// managers whose caches hold their records, the sound journal and the clock still exist. A new
// member that devices use must be declared above the objects.
class battery_fixture : public ::testing::Test {
protected:
    battery_fixture() : chargers(charger_class), visions(vision_class) {}

    void SetUp() override
    {
        // The engine and its queue outlive a single test. A call left over from another test would
        // otherwise run at this test's first tick and upset the checks on the queue's size.
        engine.timing().queue().clear();
        level.hero = hero.get();
        previous_level = g_level;
        g_level = &level;
        game.hud = &hud;
        previous_game = g_game;
        g_game = &game;
        // The HUD flags are static, so bit 8 is cleared here and again in TearDown. A test that
        // finds it set then knows its own devices set it.
        igame_hud::flags &= ~0x8u;
    }
    void TearDown() override
    {
        // Queued calls are dropped before the devices lose their parent, and the parents are
        // dropped while g_level and g_game still point at this fixture's doubles. The previous
        // globals come back last.
        engine.timing().queue().clear();
        for (auto& object : objects)
            (void)object->set_parent(gtl::weak_ptr<uobject>(), parent_context{});
        igame_hud::flags &= ~0x8u;
        g_game = previous_game;
        g_level = previous_level;
    }

    template <class Object, class Kind>
    Object* attach(Kind& kind, u32 class_id, const vfx::bytes& data, uobject* to)
    {
        // Each instantiation of this template keeps its own counter, and the class id is part of
        // the key. Every object made here thus gets a record under a key of its own, and one test
        // row can't pick up the record of another.
        static u32 next_id = 1;
        static_params_base* params = kind.cache().load_static_data({class_id, next_id++}, archive_of(data));
        // The cast is unchecked: Object must be the object type of the manager passed as Kind, as
        // the two callers below make sure.
        Object* made = static_cast<Object*>(kind.set_static_data(kind.cache().create_object(), params));
        made->health = 1;
        (void)made->set_parent(gtl::weak_ptr<uobject>(to), parent_context{});
        // The fixture's list holds a counted reference, so the raw pointer returned stays usable
        // for the whole test, even after the device is deactivated or unloaded.
        objects.push_back(made);
        return made;
    }
    charger_object* make_charger(const vfx::charger_record& r = {})
    {
        return attach<charger_object>(chargers, charger_class, vfx::charger_static_data(r, false), hero.get());
    }
    // A null parent means the hero. The default record names the low-battery sound that
    // lowbat_plays counts, so a test that builds its own record must start from lowbat_record if
    // it checks warnings.
    vision_object* make_vision(const vfx::nightvision_record& r = lowbat_record(), uobject* to = nullptr)
    {
        return attach<vision_object>(visions, vision_class, vfx::nightvision_static_data(r, false),
                                     to ? to : static_cast<uobject*>(hero.get()));
    }
    static vfx::nightvision_record lowbat_record()
    {
        vfx::nightvision_record r;
        r.snd_lowbat = "nv_lowbat";
        r.light_offset[1] = 0.5f;
        return r;
    }
    // Taken into the hands: the dress motion ends.
    static void take(charger& c)
    {
        // No view model plays the motion here, so its end is reported by hand under the motion's
        // name. A failed ASSERT leaves this helper and not the calling test, which then carries on
        // with a charger that is not in the hands.
        ASSERT_TRUE(c.activate());
        c.on_animation_end(str_shared("dress"), -1);
        ASSERT_EQ(c.current_state(), device::state_activated);
    }
    // Worn and switched on without the switch motion (the quiet road).
    void wear_switched_on(nightvision& v)
    {
        // The quiet road puts its work in the timer queue, so the state and the switch are checked
        // after a tick and not straight after the call.
        v.realy_activate_silent();
        tick();
        ASSERT_EQ(v.current_state(), device::state_activated);
        ASSERT_TRUE(v.switched());
    }
    // The timer queue's next tick: what was queued for 1 ms on runs.
    void tick()
    {
        // The clock moves only when a test moves it, so queued calls wait until this is called.
        // The step of 5 passes the 1 ms delay with room to spare, and the queue is then run up to
        // the new engine time.
        clock.advance(5);
        engine.timing().queue().execute(engine.timing().engine_time());
    }
    static int lowbat_plays(const support::journal_sounds& sounds)
    {
        // The count covers the whole journal since the test began. Tables that compare against it
        // hold running totals, not the plays of a single step.
        int n = 0;
        for (const auto& played : sounds.journal)
            n += played.name == "nv_lowbat";
        return n;
    }

    level_test::manual_clock clock;
    support::journal_sounds sounds;
    charger_kind chargers;
    vision_kind visions;
    holder_level level;
    chudmanager hud;
    support::plain_game game;
    igame_level* previous_level = nullptr;
    igame* previous_game = nullptr;
    gtl::intrusive_ptr<holder_object> hero = new holder_object;
    std::vector<gtl::intrusive_ptr<uobject>> objects;
};

// ---- the charger's record ----

TEST(charger_record, reads_to_its_end_and_clamps_the_static_voltage_with_one_line)
{
    // The rows are a value in range, one above, one below and a NaN. 2 is kept as 1, while -1 and
    // NaN become 0, and each corrected value logs one line. The NaN row matters because a plain
    // pair of less-than and greater-than checks would let it through.
    const struct {
        float written, kept;
        int lines;
    } cases[] = {{0.5f, 0.5f, 0}, {2.0f, 1.0f, 1}, {-1.0f, 0.0f, 1}, {std::nanf(""), 0.0f, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        vfx::charger_record r;
        r.voltage = c.written;
        r.camera_track_pump_fast = "charger\\pump_fast";
        r.anim_time_idle = "time_idle";
        const vfx::bytes data = vfx::charger_static_data(r, false);
        u_archive_ptr in = archive_of(data);
        // The order of reads is the order of the record: the version, then the item's part, then
        // the view's part from the same archive. Both loads take that version, and the view also
        // needs the model name the first load has just read.
        const u16 version = in->r_u16(0, "version");
        support::log_capture log;
        charger::static_params params;
        params.load(*in, version);
        charger_hud_item::static_params view;
        view.load(*in, params.hud_model, version);
        EXPECT_FALSE(in->failed());
        // Nothing left over and no failed read together show that the writer and the two loads
        // agree on the fields. A field added on one side alone would show up here.
        EXPECT_EQ(in->unread(), 0);
        EXPECT_EQ(params.voltage, c.kept);
        EXPECT_EQ(log.count("!"), c.lines);
        EXPECT_EQ(params.charge_step_ex, 1.0f);
        EXPECT_STREQ(params.anim_pumping.c_str(), "pump");
        EXPECT_STREQ(view.camera_track_pump_fast.c_str(), "charger\\pump_fast");
        EXPECT_STREQ(view.anim_time_idle.c_str(), "time_idle");
    }
}

// ---- strokes ----

TEST_F(battery_fixture, a_stroke_adds_a_tenth_of_the_step_and_the_surge_grows_then_fades)
{
    vfx::charger_record r;
    r.charge_step_ex = 2;
    r.voltage = 0.5f;
    charger* c = make_charger(r);
    // The dynamic archive is empty, so the voltage can't come from it and has to be the record's
    // 0.5.
    c->load_dynamic(*archive_of(vfx::bytes{}), 1);
    EXPECT_EQ(c->voltage(), 0.5f) << "a level's charger starts with the record's voltage";
    take(*c);

    EXPECT_TRUE(c->action(operable_item::fire_action, 1, 0));
    EXPECT_EQ(c->current_state(), charger::state_pumping);
    // 10 ms at 0.0005 a ms gives a surge of 0.005, and charge() is the voltage plus the surge: 0.5
    // + 0.005 = 0.505. The 1000 ms further down would add 0.5, so it runs into the cap of 0.1.
    c->update_state(10);
    EXPECT_NEAR(c->surge, 0.005f, 1e-6f) << "0.0005 a ms";
    EXPECT_NEAR(c->charge(), 0.505f, 1e-6f) << "the consumers see the surge";
    EXPECT_TRUE(c->action(operable_item::fire_action, 1, 0)) << "a press during the stroke";
    c->update_state(1000);
    EXPECT_EQ(c->surge, charger::surge_max) << "never above 0.1";

    // The voltage rises when the motion ends: 0.5 + 2 / 10 = 0.7. The second press was accepted
    // during the stroke but adds no step of its own, or this would read 0.9. The surge then turns
    // to falling.
    c->on_animation_end(str_shared("pump"), -1);
    EXPECT_EQ(c->current_state(), device::state_activated);
    EXPECT_NEAR(c->voltage(), 0.7f, 1e-6f);
    EXPECT_EQ(c->surge_rate, charger::surge_fall);
    c->update_state(100000);
    EXPECT_EQ(c->surge, 0.0f) << "never below 0";
}

TEST_F(battery_fixture, a_full_battery_refuses_the_press_and_a_stroke_to_full_sets_pumping)
{
    vfx::charger_record r;
    r.charge_step_ex = 1;
    charger* c = make_charger(r);
    c->update_voltage(0.9f);
    take(*c);
    EXPECT_FALSE(c->can_pump()) << "0.9 + 0 is not below 1 - 0.1";
    EXPECT_FALSE(c->action(operable_item::fire_action, 1, 0));
    EXPECT_EQ(c->current_state(), device::state_activated);

    const struct {
        float before, after;
        bool full;
    } strokes[] = {{0.85f, 0.95f, false}, {0.8999999f, 0.9999999f, true}};
    // 0.85 + 0.1 = 0.95 is short of full, so pumping keeps its 0.3. 0.8999999 is just under the
    // limit that refused 0.9 above, and its stroke ends at 0.9999999, near enough to full to set
    // pumping to 1.
    for (const auto& s : strokes) {
        SCOPED_TRACE(s.before);
        c->update_voltage(s.before);
        c->surge = 0;
        // 0.3 is a marker that neither outcome produces, so the check below can tell a stroke that
        // left pumping alone from one that wrote it.
        c->pumping = 0.3f;
        ASSERT_TRUE(c->action(operable_item::fire_action, 1, 0));
        c->on_animation_end(str_shared("pump"), -1);
        EXPECT_NEAR(c->voltage(), s.after, 1e-7f);
        EXPECT_EQ(c->pumping, s.full ? 1.0f : 0.3f) << "within 1e-5 of full";
        EXPECT_EQ(c->current_state(), device::state_activated);
    }
}

// The player's input goes to the charger while it is in the hands: the fire
// button cranks it and the charger key's release puts it away; before it is
// taken and while it is put away the presses pass it by.
TEST_F(battery_fixture, the_players_fire_press_cranks_the_charger_in_the_hands_and_the_key_let_go_puts_it_away)
{
    charger* c = make_charger();
    c->update_voltage(0.5f);
    charger_slot pack;
    pack.crank = c;
    hero->carried = &pack;
    constexpr u32 press = cplayer::input_press, release = cplayer::input_release;
    constexpr int fire = int(operable_item::fire_action), charger_key = int(charger::charger_action);

    EXPECT_EQ(hero->charger_in_hands(), nullptr) << "carried, not taken";
    EXPECT_FALSE(hero->input_connect_point(fire, press, 0));
    EXPECT_EQ(c->current_state(), charger::no_state);

    ASSERT_TRUE(c->activate());
    EXPECT_EQ(hero->charger_in_hands(), c) << "dressing is in the hands";
    c->on_animation_end(str_shared("dress"), -1);
    ASSERT_EQ(c->current_state(), device::state_activated);
    EXPECT_TRUE(hero->input_connect_point(fire, press, 0));
    EXPECT_EQ(c->current_state(), charger::state_pumping);
    (void)hero->input_connect_point(fire, release, 0);
    c->on_animation_end(str_shared("pump"), -1);
    EXPECT_GT(c->voltage(), 0.5f);

    // It is the release of the charger key that starts the removal. The state is already
    // state_removing when the call returns, and from then on charger_in_hands gives null, before
    // any motion has ended.
    EXPECT_TRUE(hero->input_connect_point(charger_key, release, 0));
    EXPECT_EQ(c->current_state(), device::state_removing);
    EXPECT_EQ(hero->charger_in_hands(), nullptr) << "put away, it takes no more presses";
    EXPECT_FALSE(hero->input_connect_point(fire, press, 0));
    // The pack is a local and the hero outlives it, so the borrowed pointer is taken back before
    // the pack goes and TearDown detaches the charger.
    hero->carried = nullptr;
}

TEST_F(battery_fixture, the_low_battery_notice_is_sent_once_per_crossing)
{
    vfx::charger_record r;
    r.low_battery_border = 0.2f;
    r.charge_step_ex = 2;
    charger* c = make_charger(r);
    c->update_voltage(0.3f);
    int notices = 0;
    // A notice is the flag's rise: sent, it stays set while below.
    const auto draw = [&](float amount, uobject* drawer) {
        // The flag is read before and after the draw and only a change from clear to set is
        // counted. A draw that finds it already set adds nothing.
        const bool before = c->low_battery;
        c->consume_voltage(amount, 1.0f, drawer);
        notices += !before && c->low_battery;
    };
    // Five draws of 0.05 take 0.3 down to 0.05 and pass the border of 0.2 once. The later draws
    // stay below it, so the count must remain 1.
    for (int i = 0; i < 5; ++i)
        draw(0.05f, hero.get());
    EXPECT_NEAR(c->voltage(), 0.05f, 1e-6f);
    EXPECT_EQ(notices, 1) << "once, not each draw below the border";

    take(*c);
    // A step of 2 adds 0.2 a stroke, so two strokes lift 0.05 to 0.25 and then 0.45. Being above
    // 0.2 clears the flag, and the next draw of 0.3 lands at 0.15 and raises it a second time.
    ASSERT_TRUE(c->action(operable_item::fire_action, 1, 0));
    c->on_animation_end(str_shared("pump"), -1);
    ASSERT_TRUE(c->action(operable_item::fire_action, 1, 0));
    c->on_animation_end(str_shared("pump"), -1);
    EXPECT_NEAR(c->voltage(), 0.45f, 1e-6f);
    EXPECT_FALSE(c->low_battery) << "a stroke above the border starts a new period";
    draw(0.3f, hero.get());
    EXPECT_EQ(notices, 2);
    draw(0.3f, nullptr);
    EXPECT_NEAR(c->voltage(), 0.15f, 1e-6f) << "no drawer: nothing";
}

TEST_F(battery_fixture, the_saved_voltage_is_clamped_with_a_line_and_a_low_one_sends_no_notice)
{
    const struct {
        float saved, kept;
        int lines;
    } cases[] = {{0.1f, 0.1f, 0}, {-1.0f, 0.0f, 1}, {2.0f, 1.0f, 1}, {std::nanf(""), 0.0f, 1}};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.saved);
        charger* c = make_charger();
        // The value is written straight into the saved slot, so a voltage out of range reaches the
        // archive as it stands and it is the load that has to correct it.
        c->active_fp32[0] = each.saved;
        const vfx::bytes saved = vfx::archive_bytes(0, [&](u_archive& out) { c->save_active(out); });
        charger* loaded = make_charger();
        // The capture starts after the save and after both chargers are made, so the lines counted
        // come from the load alone.
        support::log_capture log;
        loaded->load_active(*archive_of(saved), 1);
        EXPECT_EQ(loaded->voltage(), each.kept);
        EXPECT_EQ(log.count("!"), each.lines);
        EXPECT_EQ(loaded->low_battery, each.kept < 0.2f) << "below the border: the notice counts as sent";
    }
}

TEST_F(battery_fixture, a_long_idle_needs_a_full_battery_and_a_still_unturned_holder)
{
    vfx::charger_record r;
    r.time_before_long_idle = 1;
    charger* c = make_charger(r);
    // Without a view model there is no long idle to play.
    take(*c);
    c->update_state(5000);
    EXPECT_FALSE(c->long_idle_playing);
    // At 0.5 the battery has room for a stroke, so 5000 ms of standing still leave the idle time
    // at 0 although the wait in the record is 1.
    c->update_voltage(0.5f);
    c->update_state(5000);
    EXPECT_EQ(c->idle_time, 0.0f) << "a battery that can take charge never waits";
}

TEST_F(battery_fixture, the_watch_comes_up_only_from_idle_and_goes_down_only_when_shown)
{
    charger* c = make_charger();
    take(*c);
    c->time_end();
    EXPECT_EQ(c->current_state(), device::state_activated);
    c->time_start();
    EXPECT_EQ(c->current_state(), charger::state_time_in);
    EXPECT_TRUE(c->is_time());
    // A second call while the watch is still coming up changes nothing. The state moves on to the
    // watch when the time_in motion ends, though is_time() is already true before that.
    c->time_start();
    EXPECT_EQ(c->current_state(), charger::state_time_in);
    c->on_animation_end(str_shared("time_in"), -1);
    EXPECT_EQ(c->current_state(), charger::state_watch);
    c->time_end();
    EXPECT_EQ(c->current_state(), charger::state_time_out);
    c->on_animation_end(str_shared("time_out"), -1);
    EXPECT_EQ(c->current_state(), device::state_activated);
    EXPECT_TRUE(c->action(charger::charger_action, operable_item::released, 0));
    EXPECT_EQ(c->current_state(), device::state_removing);
}

// ---- the night vision ----

TEST(nightvision_record, reads_to_its_end_and_its_lamp_keeps_a_sane_range)
{
    // An unshadowed lamp is held between 0.01 and 100, and a shadowed one has a higher floor,
    // 0.055. NaN falls to the floor like 0 does.
    const struct {
        float written, kept;
        bool shadowed;
    } cases[] = {{20, 20, false}, {0, 0.01f, false}, {700, 100, false}, {std::nanf(""), 0.01f, false},
                 {0, 0.055f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        vfx::nightvision_record r;
        r.light_range = c.written;
        r.light_shadowed = c.shadowed;
        r.light_brightness = 0.7f;
        r.light_scurve = 3;
        const vfx::bytes data = vfx::nightvision_static_data(r, false);
        u_archive_ptr in = archive_of(data);
        const u16 version = in->r_u16(0, "version");
        gtl::intrusive_ptr<uobject_t<nightvision, 0, 25>> v = new uobject_t<nightvision, 0, 25>;
        nightvision::static_params params;
        params.load(*in, version);
        device_hud_item::static_params view;
        view.load(*in, params.hud_model, version);
        EXPECT_FALSE(in->failed());
        EXPECT_EQ(in->unread(), 0);
        v->params = &params;
        gtl::intrusive_ptr<urender::light> lamp = new urender::light;
        v->set_up_lamp(lamp);
        EXPECT_NEAR(lamp->data.range, c.kept, 1e-6f);
        EXPECT_EQ(lamp->data.type(), c.shadowed ? 5u : 4u);
        EXPECT_EQ(lamp->data.color.x, 0.7f);
        // The curve number is packed into the light's flags, so it is masked and shifted down
        // before it is compared with the 3 written in the record.
        EXPECT_EQ((lamp->data.flags & urender::light_flags::scurve_mask) >> urender::light_flags::scurve_shift, 3u);
        EXPECT_EQ(lamp->data.flags & urender::light_flags::enabled, 0u) << "off until switched on";
        // The device was made without a manager and borrows the params of this loop pass. They are
        // declared after it and so destroyed first, which is why the pointer is cleared before the
        // pass ends.
        v->params = nullptr;
    }
}

TEST_F(battery_fixture, the_toggle_asks_for_the_switch_on_or_off_state)
{
    nightvision* v = make_vision();
    v->toggle_on_off();
    EXPECT_EQ(v->current_state(), nightvision::state_switching_on);
    // The bit is set by hand in place of finishing the motion. The toggle chooses its direction
    // from this bit, so the next call asks for switching off.
    v->switch_bit(true);
    v->toggle_on_off();
    EXPECT_EQ(v->current_state(), nightvision::state_switching_off);
    v->on_animation_end(str_shared("switch_off"), -1);
    EXPECT_EQ(v->current_state(), device::state_activated);
    EXPECT_FALSE(v->switched()) << "a motion without its tag still switches";

    // Put on by the inventory, it is switched on when the dress ends.
    nightvision* dressed = make_vision();
    ASSERT_TRUE(dressed->activate());
    dressed->on_animation_end(str_shared("dress"), -1);
    EXPECT_EQ(dressed->current_state(), device::state_activated);
    EXPECT_TRUE(dressed->switched());

    // Taken off switched on, it lets the wearer's torch go.
    gtl::intrusive_ptr<uobject_t<torchlight, 0, 25>> torch = new uobject_t<torchlight, 0, 25>;
    torch->health = 1;
    torch->light = new urender::light;
    // The torch is linked by hand and suppressed first, with an ASSERT to prove it, so that the
    // later check shows deactivate() lifting the suppression and not a torch that was free all
    // along.
    hero->links[cplayer::torch].object = torch.get();
    hero->nv_civil_torch(1);
    ASSERT_TRUE(hero->torch_nv_suppressed());
    dressed->deactivate();
    EXPECT_FALSE(dressed->switched());
    EXPECT_FALSE(hero->torch_nv_suppressed()) << "the torch is allowed again";
    hero->links[cplayer::torch].object = nullptr;
}

TEST_F(battery_fixture, under_the_off_threshold_the_effects_are_held_off_and_come_back_with_the_charge)
{
    nightvision* v = make_vision();
    gtl::intrusive_ptr<urender::light> lamp = new urender::light;
    v->set_up_lamp(lamp);
    wear_switched_on(*v);
    EXPECT_EQ(igame_hud::flags & 0x8u, 0x8u) << "HUD flag 8";
    EXPECT_NE(lamp->data.flags & urender::light_flags::enabled, 0u);
    EXPECT_NEAR(lamp->data.position.y, 0.5f, 1e-6f) << "at the offset from the view camera";

    // The rows run in order on one device. 0.15 warns, 0.1 does not repeat it, 0.01 holds the
    // effects off and 0.03 is not yet enough to bring them back. 0.3 ends the hold but stays dark
    // until the fade-in ends, and it also rearms the warning, so the next 0.1 brings the total to
    // 2.
    struct step {
        float charge;
        bool held_off, lit;
        int warnings;
    } steps[] = {
        {0.5f, false, true, 0},  {0.15f, false, true, 1}, {0.1f, false, true, 1}, {0.01f, true, false, 1},
        {0.03f, true, false, 1}, {0.3f, false, false, 1}, {0.1f, false, false, 2},
    };
    for (const step& s : steps) {
        SCOPED_TRACE(s.charge);
        v->update_power(s.charge);
        EXPECT_EQ(v->held_off_now(), s.held_off);
        EXPECT_TRUE(v->switched()) << "the switch stays on";
        EXPECT_EQ((igame_hud::flags & 0x8u) != 0, s.lit);
        EXPECT_EQ(lowbat_plays(sounds), s.warnings);
    }
    // The recovery's fade-in track ends (no camera manager plays it here).
    v->on_fade_in_end_silent();
    EXPECT_EQ(igame_hud::flags & 0x8u, 0x8u);
    EXPECT_NE(lamp->data.flags & urender::light_flags::enabled, 0u);
}

// The fade-in track's end comes late (the track ends a frame after the
// off, or was reused by another switch): off stays off, the green view and
// the lamp with it.
TEST_F(battery_fixture, a_fade_in_ending_after_the_switch_off_lights_nothing)
{
    enum class off_road { taken_off, switched_off_quietly, faded_out };
    const std::pair<off_road, const char*> roads[] = {
        {off_road::taken_off, "taken off"},
        {off_road::switched_off_quietly, "switched off quietly"},
        {off_road::faded_out, "faded out"},
    };
    for (const auto& [road, name] : roads) {
        SCOPED_TRACE(name);
        nightvision* v = make_vision();
        gtl::intrusive_ptr<urender::light> lamp = new urender::light;
        v->set_up_lamp(lamp);
        // Put on: the dress's end switches it on and starts the fade-in.
        ASSERT_TRUE(v->activate());
        v->on_animation_end(str_shared("dress"), -1);
        ASSERT_TRUE(v->switched());
        switch (road) {
        case off_road::taken_off: v->deactivate(); break;
        case off_road::switched_off_quietly:
            (void)v->deactivate_silent();
            // The quiet switch-off is a queued call, so the device stays switched on until this
            // tick runs it.
            tick();
            break;
        case off_road::faded_out: v->on_fade_out(0); break;
        }
        ASSERT_FALSE(v->switched());
        // Both forms of the end are called, since either may arrive late. Each has to look at the
        // switch before it lights anything.
        v->on_fade_in_end();
        v->on_fade_in_end_silent();
        EXPECT_FALSE(v->switched());
        EXPECT_EQ(igame_hud::flags & 0x8u, 0u) << "the green view stays off";
        EXPECT_EQ(lamp->data.flags & urender::light_flags::enabled, 0u) << "the lamp stays off";
        igame_hud::flags &= ~0x8u;
    }
    // Still switched on, the same end lights it.
    nightvision* v = make_vision();
    // This is the counterpart to the rows above. Without it they would also pass if the end of a
    // fade-in never lit anything at all.
    gtl::intrusive_ptr<urender::light> lamp = new urender::light;
    v->set_up_lamp(lamp);
    ASSERT_TRUE(v->activate());
    v->on_animation_end(str_shared("dress"), -1);
    v->on_fade_in_end();
    EXPECT_EQ(igame_hud::flags & 0x8u, 0x8u);
    EXPECT_NE(lamp->data.flags & urender::light_flags::enabled, 0u);
}

TEST_F(battery_fixture, without_a_charger_the_charge_is_0_and_nothing_plays_or_divides)
{
    vfx::nightvision_record r = lowbat_record();
    // With zero thresholds a charge of 0 is below neither, so there is no hold and no warning. The
    // zero consumption covers the case where it would be a divisor.
    r.threshold_off = 0;
    r.threshold_warning = 0;
    r.power_consumption = 0;
    nightvision* v = make_vision(r);
    wear_switched_on(*v);
    v->update_power(0.0f);
    EXPECT_FALSE(v->held_off_now()) << "0 is not below a threshold of 0";
    nightvision* held = make_vision();
    wear_switched_on(*held);
    held->update_power(0.0f);
    // A NaN compares false with everything, so it must not pass for a recovered charge: the device
    // stays held off as the 0 before it left it.
    held->update_power(std::nanf(""));
    EXPECT_TRUE(held->held_off_now());
    EXPECT_EQ(lowbat_plays(sounds), 0) << "no warning while held off";
}

TEST_F(battery_fixture, a_quiet_switch_queues_one_call_and_an_unload_removes_every_call)
{
    nightvision* v = make_vision();
    (void)v->activate_silent();
    (void)v->activate_silent();
    EXPECT_EQ(engine.timing().queue().size(), 1u) << "the second queueing replaces the first";
    // One tick runs one toggle, which leaves the device switched on. Two queued toggles would have
    // switched it on and off again.
    tick();
    EXPECT_TRUE(v->switched()) << "the toggle";
    EXPECT_EQ(v->current_state(), device::state_activated);

    (void)v->deactivate_silent();
    // This is a different call from the quiet deactivation, so it does not replace it and the
    // queue holds two. The unload has to remove both.
    v->silent_switcher_state_setting(true);
    EXPECT_EQ(engine.timing().queue().size(), 2u);
    v->unload_dynamic();
    EXPECT_EQ(engine.timing().queue().size(), 0u) << "no call runs on an unloaded night vision";
}

TEST_F(battery_fixture, a_saved_switched_on_night_vision_loads_on_quietly)
{
    nightvision* v = make_vision();
    wear_switched_on(*v);
    const vfx::bytes saved = vfx::archive_bytes(0, [&](u_archive& out) { v->save_active(out); });
    nightvision* loaded = make_vision();
    loaded->load_active(*archive_of(saved), 1);
    EXPECT_TRUE(loaded->switched());
    // The first device set this shared bit when it was put on. It is cleared so that the last
    // check sees the loaded device set it, which happens through the queue and so after the tick.
    igame_hud::flags &= ~0x8u;
    loaded->activate_on_load();
    EXPECT_EQ(loaded->current_state(), device::state_activated);
    tick();
    EXPECT_TRUE(loaded->switched());
    EXPECT_EQ(igame_hud::flags & 0x8u, 0x8u);
    EXPECT_TRUE(sounds.journal.empty()) << "silently";
}

TEST_F(battery_fixture, an_npcs_night_vision_changes_only_its_states_and_flags)
{
    // The wearer is a plain entity and the level still names the hero as player. The device's own
    // switch and hold must work as usual, while the HUD bit and the lamp stay untouched.
    gtl::intrusive_ptr<uobject_t<centity, 0, 25>> npc = new uobject_t<centity, 0, 25>;
    nightvision* v = make_vision(lowbat_record(), npc.get());
    gtl::intrusive_ptr<urender::light> lamp = new urender::light;
    v->set_up_lamp(lamp);
    wear_switched_on(*v);
    EXPECT_EQ(igame_hud::flags & 0x8u, 0u);
    EXPECT_EQ(lamp->data.flags & urender::light_flags::enabled, 0u);
    // 0 holds the device off and 1 releases it again, as for the player, but the recovery here
    // lights nothing on the HUD.
    v->update_power(0.0f);
    EXPECT_TRUE(v->held_off_now());
    v->update_power(1.0f);
    EXPECT_FALSE(v->held_off_now());
    EXPECT_EQ(igame_hud::flags & 0x8u, 0u);
}

} // namespace charger_cases
