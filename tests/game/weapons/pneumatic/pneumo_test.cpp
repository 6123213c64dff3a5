// The pneumatic rifle through its registration, without a level: its
// record in file order (both layouts, both key versions, saved back byte
// for byte, the sound table grown to 29), the shot factor and hiss
// fraction by table (zero divisors from data included), the shot's gates,
// dry shots and clicks with their sounds, the pump cycle through the state
// machine and the timer queue from empty to full, the over-pump leak and
// hiss, the target filter, and the level and saved data.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/archive/u_archive.h"
#include "formats/content_writers.h"
#include "game/weapons/pneumatic/weapon_tihar.h"
#include "game/weapons/weapons_kinds.h"
#include "game_data/weapon_data_writer.h"
#include "objects/base/cplayer.h"
#include "objects/spawning/clsid.h"
#include "objects/spawning/object_managers.h"
#include "sound/sound_manager.h"
#include "support/recording_sound.h"
#include "pneumatic_records.h"
#include "support/level_doubles.h"
#include "support/log_capture.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"
#include "vEdiroz/engine/timer_queue.h"

namespace pneumo_test {

using manager = object_manager_hud<weapon_tihar_kind, weapon_tihar_hud_item_kind, 0>;
using record = manager::object_hud::static_params;
using namespace pneumo_data;

using pneumatic_records::reader_of;

// Sets the values the cases name and leaves the rest to the writer's defaults. The cases count on
// those too: a minimal share of 0.2, a limit of 3.0, 2.0 raised per second of pumping and a delay
// of 200. A changed default moves the numbers of nearly the whole suite.
vfx::firearm_fields tihar_fields()
{
    vfx::firearm_fields fields;
    fields.ammo_class = 0xA110;
    fields.ammo_class_name = "ammo_air";
    fields.cartridge = {.k_power = 2};
    fields.mag_size = 10;
    fields.pneumo.snd_pump_ai_type = 7;
    fields.pneumo.snd_ssss_max_volume = 0.8f;
    fields.pneumo_hud = {"pump_in_kick", "pump_idle_sway", "pumping_kick", "pump_out_kick"};
    return fields;
}

vfx::bytes written(u16 version, u8 options, const vfx::firearm_fields& fields = tihar_fields())
{
    return pneumatic_records::record_of("WEAPON_TIHAR", version, options, fields);
}

// Writes the u16 version in front, since the record's own save starts after it, then the rifle's
// part and the view model's. The result can go straight back through reader_of and load.
vfx::bytes saved(const record& r, u16 version, u8 options)
{
    return vfx::archive_bytes(options, [&](u_archive& out) {
        out.w_u16(0, "version", "u16", version);
        static_cast<const weapon_tihar::static_params&>(r).save(out);
        r.hud.save(out, r.hud_model);
    });
}

TEST(pneumo, its_record_reads_in_file_order_grows_the_sound_table_and_saves_back)
{
    for (u16 version : {u16(26), u16(30)})
        for (u8 options : {u8(0), u8(1)}) {
            SCOPED_TRACE(testing::Message() << "version " << version << ", layout " << int(options));
            record r;
            u_archive_ptr in = reader_of(written(version, options));
            r.load(*in, in->r_u16(0, "version"));
            ASSERT_FALSE(in->failed());
            EXPECT_EQ(in->unread(), 0) << "every field read";
            EXPECT_EQ(r.mag_size, 10u);
            EXPECT_EQ(r.event_pumpout_ready, str_shared("pumpout_ready"));
            EXPECT_EQ(r.anim_pump_in, str_shared("pump_in"));
            EXPECT_EQ(r.anim_pump_idle, str_shared("pump_idle"));
            EXPECT_EQ(r.snd_pump_ai_type, 7u);
            EXPECT_FLOAT_EQ(r.snd_ssss_max_volume, 0.8f);
            ASSERT_EQ(r.sounds.size(), sound_count);
            EXPECT_FLOAT_EQ(r.pressure_minimal, 0.2f);
            EXPECT_FLOAT_EQ(r.pressure_max, 3.0f);
            EXPECT_FLOAT_EQ(r.pressure_pump_raise, 2.0f);
            EXPECT_EQ(r.pump_delay, 200u);
            EXPECT_EQ(r.hud.pump_in_track, str_shared("pump_in_kick"));
            EXPECT_EQ(r.hud.pump_out_track, str_shared("pump_out_kick"));
            // Keys are written another way up to version 26, so the direct comparison with the
            // input is made for the newer version. The older one is covered by the second round
            // trip below.
            if (version > 26) {
                EXPECT_EQ(saved(r, version, options), written(version, options)) << "saved back byte for byte";
            }
            record again;
            // Saved as version 30, loaded and saved again, the bytes must not change. This catches
            // a field that is read but written differently, also for a record that came in as
            // version 26.
            const vfx::bytes once = saved(r, 30, options);
            u_archive_ptr back = reader_of(once);
            again.load(*back, back->r_u16(0, "version"));
            ASSERT_FALSE(back->failed());
            EXPECT_EQ(saved(again, 30, options), once);
        }
}

TEST(pneumo, a_record_cut_inside_the_pneumatic_keys_fails_its_archive)
{
    const vfx::bytes whole = written(30, 0);
    // The cuts are counted from the end of the record, so reading runs out at three different
    // depths. The archive has to report that through failed(), which a caller of load must ask.
    for (size_t cut : {size_t(20), size_t(60), size_t(120)}) {
        const vfx::bytes part(whole.begin(), whole.end() - std::ptrdiff_t(cut));
        record r;
        u_archive_ptr in = reader_of(part);
        r.load(*in, in->r_u16(0, "version"));
        EXPECT_TRUE(in->failed()) << cut;
    }
}

// Names the five pressures that a table row gives by position; the remaining members keep their
// defaults. The cases call pneumo_math with this record directly, without a rifle.
weapon_pneumo_static_params pressures(float minimal, float low, float normal, float max, float boost)
{
    weapon_pneumo_static_params r;
    r.pressure_minimal = minimal;
    r.pressure_low = low;
    r.pressure_normal = normal;
    r.pressure_max = max;
    r.pressure_overpump_boost = boost;
    return r;
}

TEST(pneumo, the_shot_factor_and_the_hiss_fraction_never_divide_by_a_zero_from_data)
{
    struct row {
        const char* what;
        float p, minimal, low, normal, max, boost;
        float k, fraction;
    };
    // In the weak zone the factor is minimal + (1 - minimal) * (p / low) cubed: 0.2 + 0.8 * 0.125
    // = 0.3 at 0.5. The fraction is (p - normal) / (max - normal), so 0.5 gives (0.5 - 2) / 1 =
    // -1.5, negative below normal, and 2.5 gives 0.5. Where low is not above 0, or max is not
    // above normal, the division is skipped and the row expects 1 or 0.
    const row rows[] = {
        {"the weak zone's cube", 0.5f, 0.2f, 1, 2, 3, 1.5f, 0.3f, -1.5f},
        {"at zero the minimal share", 0, 0.2f, 1, 2, 3, 1.5f, 0.2f, -2},
        {"at pressure_low exactly 1", 1, 0.2f, 1, 2, 3, 1.5f, 1, -1},
        {"at pressure_normal exactly 1", 2, 0.2f, 1, 2, 3, 1.5f, 1, 0},
        {"over-pumped: the boost", 2.5f, 0.2f, 1, 2, 3, 1.5f, 1.5f, 0.5f},
        {"pressure_low 0: no weak zone", 0, 0.2f, 0, 2, 3, 1.5f, 1, -2},
        {"pressure_low negative: no weak zone", 0, 0.2f, -1, 2, 3, 1.5f, 1, -2},
        {"pressure_max equal to normal: no hiss", 2.5f, 0.2f, 1, 2, 2, 1.5f, 1.5f, 0},
        {"pressure_max below normal: no hiss", 2.5f, 0.2f, 1, 2, 1, 1.5f, 1.5f, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        const weapon_pneumo_static_params data = pressures(r.minimal, r.low, r.normal, r.max, r.boost);
        const float k = pneumo_math::shot_factor(r.p, data);
        const float f = pneumo_math::overpump_fraction(r.p, data);
        EXPECT_TRUE(std::isfinite(k) && std::isfinite(f));
        EXPECT_NEAR(k, r.k, 1e-6f);
        EXPECT_NEAR(f, r.fraction, 1e-6f);
    }
}

// Plays every bound sound as a recorded playback.
class recorded_feedback final : public usound::play_feedback {
public:
    explicit recorded_feedback(const usound::play_params& params) : play_feedback(params) {}
};
// Notes a played sound by the address of its definition and gives the handle a feedback. The hiss
// case needs that feedback: the rifle sets its volume while it plays and asks it to stop.
class sound_double final : public support::recording_sound {
public:
    void play(usound::sound& sound, const usound::play_params& params) override
    {
        plays.push_back(sound.definition.get());
        gtl::intrusive_ptr<recorded_feedback> feedback(new recorded_feedback(params));
        sound.feedback = feedback;
    }
    std::vector<const usound::handle_def*> plays;
};

// Each case has its own manager, record and rifle. The rifle starts at rest with 5 rounds loaded;
// the pressure is left for the case to set. r is the cached record the rifle reads, which is why
// the sound slots bound through it are the ones it plays.
class pneumo_rifle : public ::testing::Test {
protected:
    void SetUp() override
    {
        r = managers.cache().load_static_data({CLSID_WEAPON_TIHAR, 1}, reader_of(written(30, 0)));
        ASSERT_NE(r, nullptr);
        gun = static_cast<weapon_tihar*>(static_cast<uobject*>(managers.object_instance(1)));
        ASSERT_NE(gun, nullptr);
        ASSERT_NE(gun->dcast_weapon_magazined()->dcast_weapon_pneumo(), nullptr);
        (void)gun->sounds.resize(sound_count);
        // Each slot gets a definition of its own, so played() can turn the address of what was
        // heard back into a slot number. Two slots sharing a definition would be reported twice.
        for (u32 entry = 0; entry < sound_count; ++entry) {
            definitions[entry] = new usound::handle_def;
            r->sounds[entry].definition = definitions[entry].get();
        }
        kept_sound = g_sound;
        // The global sound manager points at a member of this fixture from here on. TearDown must
        // put the kept one back, or the global would outlive the object it names.
        g_sound = &sounds;
        gun->ammo_loaded(5);
        gun->do_hack_state(0);
        gun->input_state(0, false);
        gun->update_target_state();
    }
    void TearDown() override
    {
        g_sound = kept_sound;
        for (usound::sound& slot : gun->sounds)
            slot.feedback.reset();
        // A pump delay may still have an entry naming this rifle. The queue is emptied before the
        // rifle is destroyed, so no later frame calls into it.
        engine.timing().queue().clear();
        factory_destroy(gun);
    }

    // The entries played since the last call, in order.
    std::vector<u32> played()
    {
        std::vector<u32> entries;
        for (const usound::handle_def* definition : sounds.plays)
            for (u32 entry = 0; entry < sound_count; ++entry)
                if (definitions[entry].get() == definition)
                    entries.push_back(entry);
        sounds.plays.clear();
        return entries;
    }
    bool act(u32 kind, u32 flags) { return gun->action(kind, flags, 0); }
    // The frames a stroke lasts, then its motion's end.
    void stroke(u32 ms)
    {
        ASSERT_EQ(gun->current_state(), pumping_state);
        // The raise comes from the time passed here: 400 ms at 2.0 a second is 0.8. The motion's
        // end follows, because the choice between waiting for another stroke and putting the pump
        // away is made from the raised pressure.
        gun->update_state(ms);
        gun->on_animation_end(r->anim_pumping, -1);
    }

    manager managers{CLSID_WEAPON_TIHAR};
    record* r = nullptr;
    weapon_tihar* gun = nullptr;
    gtl::intrusive_ptr<usound::handle_def> definitions[sound_count];
    sound_double sounds;
    usound::manager* kept_sound = nullptr;
};

constexpr u32 press = 1, release = 2, fire = 29, aim = 30, pumping = weapon_pneumo::pumping_action;

TEST_F(pneumo_rifle, sp_can_fire_needs_strictly_more_than_one_shots_drop)
{
    // One shot takes 0.25, so exactly 0.25 is refused and 0.26 fires. The other rows have plenty
    // of pressure and fail one gate each: no round loaded, the pump's delay, and a state other
    // than rest.
    const struct {
        float pressure;
        u32 loaded;
        u8 state;
        bool fires;
    } rows[] = {
        {0.25f, 5, 0, false}, {0.26f, 5, 0, true}, {3, 0, 0, false}, {3, 5, pump_delay_state, false},
        {3, 5, 1, false},
    };
    for (const auto& row : rows) {
        gun->pressure = row.pressure;
        gun->ammo_loaded(row.loaded);
        gun->do_hack_state(row.state);
        EXPECT_EQ(gun->sp_can_fire(), row.fires) << row.pressure << " " << row.loaded << " " << int(row.state);
    }
}

TEST_F(pneumo_rifle, without_a_shots_pressure_a_trigger_pull_clicks_once)
{
    gun->pressure = 0.25f;
    // Setting the stage to 0 arms the click again, as a new trigger pull would. The second
    // on_empty_click finds the stage used and stays silent.
    gun->first_empty_click(0);
    gun->on_empty_click();
    gun->on_empty_click();
    EXPECT_EQ(played(), std::vector<u32>{nopressure_sound}) << "heard once until the stage is reset";
    EXPECT_FLOAT_EQ(gun->pressure, 0.25f) << "a click spends nothing";
}

TEST_F(pneumo_rifle, a_dry_shot_spends_one_drop_and_never_goes_below_zero)
{
    gun->ammo_loaded(0);
    gun->pressure = 1;
    gun->empty_event();
    // The last sound tells whether a full drop was there. From 1 the shot takes 0.25 and leaves
    // 0.75; from 0.1 there is less than one drop, so the no-pressure sound is heard and the
    // pressure ends at 0, not at -0.15.
    EXPECT_EQ(played(), (std::vector<u32>{7, empty_sound, empty_shot_sound}));
    EXPECT_FLOAT_EQ(gun->pressure, 0.75f);
    gun->pressure = 0.1f;
    gun->empty_event();
    EXPECT_EQ(played(), (std::vector<u32>{7, empty_sound, nopressure_sound}));
    EXPECT_EQ(gun->pressure, 0.0f) << "floored at 0";
}

TEST_F(pneumo_rifle, a_shot_drops_one_shots_pressure_with_the_overpump_sound_above_normal)
{
    gun->pressure = 2.5f;
    // The sound is chosen from the pressure as it stands, so it has to be asked before on_shot
    // lowers it: 2.5 is above normal (2) and gives the over-pump sound, then 2.5 - 0.25 leaves
    // 2.25.
    EXPECT_EQ(gun->get_shot_sound(), u32(overpump_shot_sound));
    EXPECT_EQ(gun->get_shot_sound_id(), 1u);
    gun->on_shot(1, 1);
    EXPECT_FLOAT_EQ(gun->pressure, 2.25f);
    gun->pressure = 2;
    EXPECT_EQ(gun->get_shot_sound(), 1u) << "at pressure_normal exactly the ordinary shot";
}

TEST_F(pneumo_rifle, the_shot_parameters_follow_the_pressure_factor)
{
    weapon_params plain;
    // The base class's answer for the same rifle is the yardstick, so the case checks the factor
    // without knowing the record's numbers. 0.5 gives the weak zone's 0.3, 1.5 lies between low
    // and normal and gives 1, 2.5 gives the boost of 1.5.
    gun->weapon_magazined::on_get_shot_params(plain);
    for (const auto& [p, k] : {std::pair{0.5f, 0.3f}, std::pair{1.5f, 1.0f}, std::pair{2.5f, 1.5f}}) {
        gun->pressure = p;
        weapon_params shot;
        gun->on_get_shot_params(shot);
        EXPECT_NEAR(shot.power, plain.power * k, 1e-5f) << p;
        EXPECT_NEAR(shot.impulse, plain.impulse * k, 1e-5f) << p;
        EXPECT_NEAR(shot.speed, plain.speed * k, 1e-3f) << p;
        EXPECT_NEAR(shot.fire_distance, plain.fire_distance * k, 1e-3f) << p;
        EXPECT_EQ(shot.head_coef, plain.head_coef) << "the other values as they are";
    }
}

TEST_F(pneumo_rifle, pumped_from_empty_through_the_state_machine_and_timer_queue)
{
    gun->pressure = 0;
    EXPECT_TRUE(act(pumping, press));
    // The key sets what the rifle wants; the current state moves at the next update_fsm. Requests
    // in this case are therefore followed by one before the state is read.
    gun->update_fsm();
    ASSERT_EQ(gun->current_state(), pump_in_state);
    EXPECT_EQ(played(), std::vector<u32>{pump_in_sound});
    EXPECT_FALSE(gun->need_crosshair());
    EXPECT_FALSE(gun->sp_can_switch_fire());
    gun->on_animation_end(r->anim_pump_in, -1);
    ASSERT_EQ(gun->current_state(), pump_idle_state) << "the pump still wished: it waits for strokes";
    EXPECT_TRUE(act(aim, press)) << "aiming is ignored while the pump is up";
    EXPECT_EQ(gun->current_state(), pump_idle_state);

    // Each stroke of 400 ms raises 0.8; the stroke's sound by where it
    // starts: low below 1, normal below 2, high above.
    const u32 expected_sounds[] = {pump_low_sound, pump_low_sound, pump_normal_sound, pump_high_sound};
    for (u32 i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(act(fire, press));
        gun->update_fsm();
        EXPECT_EQ(played(), std::vector<u32>{expected_sounds[i]});
        stroke(400);
        if (i < 3) {
            EXPECT_EQ(gun->current_state(), pump_idle_state);
            EXPECT_EQ(gun->target_state(), pump_idle_state) << "every stroke needs a fresh fire action";
        }
    }
    // 3.2 asked, 3 the limit: the last stroke puts the pump away itself.
    EXPECT_FLOAT_EQ(gun->pressure, 3.0f);
    ASSERT_EQ(gun->current_state(), pump_out_state);
    EXPECT_EQ(played(), (std::vector<u32>{overpump_drop_sound, pump_out_sound})) << "over-pumped: the hiss";
    gun->on_animation_end(r->anim_pump_out, -1);
    ASSERT_EQ(gun->current_state(), pump_delay_state);
    EXPECT_FALSE(gun->sp_can_fire()) << "not during the delay";
    timer_queue& timers = engine.timing().queue();
    const u32 now = engine.timing().engine_time();
    // The entry runs once the time is past its due moment, not on it: at now + 200 the rifle still
    // waits, at now + 201 the delay is over. No frame runs in between, so now is still the time
    // the delay was armed at.
    timers.execute(now + r->pump_delay);
    EXPECT_EQ(gun->current_state(), pump_delay_state);
    timers.execute(now + r->pump_delay + 1);
    EXPECT_EQ(gun->current_state(), 0) << "\"weapon_pneumo:on_delay_pump\" ends the delay";
    EXPECT_TRUE(gun->sp_can_fire());
}

TEST_F(pneumo_rifle, at_full_pressure_no_stroke_starts_and_the_pump_key_is_refused)
{
    gun->pressure = 2.995f;
    EXPECT_FALSE(gun->can_pump()) << "within 0.01 of pressure_max is full";
    EXPECT_TRUE(act(pumping, press));
    gun->update_fsm();
    EXPECT_EQ(gun->current_state(), 0);
    // The pump is brought up while there is still room and the pressure raised afterwards. The
    // refusal then comes from the stroke's own check and not from the pump key's.
    gun->pressure = 2.5f;
    gun->do_hack_state(pump_idle_state);
    gun->pressure = 3;
    EXPECT_TRUE(act(fire, press));
    EXPECT_NE(gun->target_state(), pumping_state) << "full: no stroke asked";
    for (u8 state : {pump_out_state, pump_delay_state}) {
        // With an empty tank the pressure would allow pumping, so a refusal in these two rounds
        // can only come from the state.
        gun->pressure = 0;
        gun->do_hack_state(state);
        gun->input_state(0, false);
        gun->update_target_state();
        EXPECT_TRUE(act(pumping, press));
        EXPECT_NE(gun->target_state(), pump_idle_state) << int(state);
    }
}

TEST_F(pneumo_rifle, a_fire_request_during_pump_out_is_dropped)
{
    gun->pressure = 1;
    gun->do_hack_state(pump_out_state);
    gun->target_state(0);
    gun->input_state(5, false);
    gun->update_target_state();
    // The request is used up and not kept, so no shot is left over to start by itself once the
    // pump is away.
    EXPECT_EQ(gun->input_state(), operable_item::no_state);
    EXPECT_EQ(gun->target_state(), 0) << "the target left unchanged";
}

TEST_F(pneumo_rifle, an_overpumped_weapon_leaks_to_normal_but_not_while_the_pump_is_up)
{
    gun->pressure = 2.8f;
    gun->do_hack_state(pump_idle_state);
    gun->target_state(pump_idle_state);
    gun->update_state(1000);
    EXPECT_FLOAT_EQ(gun->pressure, 2.8f) << "the pump is up";
    gun->do_hack_state(0);
    gun->target_state(0);
    gun->update_state(1000);
    EXPECT_NEAR(gun->pressure, 2.3f, 1e-5f) << "0.5 a second";
    // The second step would take 2.3 to 1.8; it stops at normal, 2.0, and the third step leaves it
    // there.
    gun->update_state(1000);
    EXPECT_FLOAT_EQ(gun->pressure, 2.0f) << "never below pressure_normal";
    gun->update_state(1000);
    EXPECT_FLOAT_EQ(gun->pressure, 2.0f);
}

TEST_F(pneumo_rifle, the_hiss_plays_above_a_hundredth_of_the_overpump_at_its_fraction)
{
    gun->do_hack_state(0);
    gun->pressure = 2.5f;
    gun->update_ssss();
    ASSERT_EQ(played(), std::vector<u32>{overpump_drop_sound});
    usound::sound& hiss = gun->sounds[overpump_drop_sound];
    ASSERT_TRUE(hiss.feedback);
    // The handle drops its feedback when it stops it: the case keeps its own.
    const usound::feedback_ref playing = hiss.feedback;
    // The volume is the over-pump fraction times the record's greatest volume: (2.5 - 2) / (3 - 2)
    // = 0.5, times 0.8. At 2.01 the fraction is 0.01, which no longer counts as above the limit.
    EXPECT_FLOAT_EQ(hiss.feedback->volume(), 0.5f * 0.8f);
    gun->pressure = 2.2f;
    gun->update_ssss();
    EXPECT_TRUE(played().empty()) << "kept playing, not restarted";
    EXPECT_FLOAT_EQ(hiss.feedback->volume(), 0.2f * 0.8f);
    gun->pressure = 2.01f;
    gun->update_ssss();
    EXPECT_EQ(playing->request(), usound::play_feedback::request_stop) << "0.01 or less: stopped";
    EXPECT_FALSE(hiss.feedback) << "and dropped by the handle";
}

TEST_F(pneumo_rifle, holding_the_reload_key_brings_the_pump_up_and_its_release_puts_it_away)
{
    gun->pressure = 1;
    // The hold arrives as kind 32 and the release as kind 31: the two ends of one key press come
    // under different kinds, and the pump must react to both.
    EXPECT_TRUE(act(32, press));
    EXPECT_EQ(gun->target_state(), pump_idle_state);
    gun->update_fsm();
    ASSERT_EQ(gun->current_state(), pump_in_state);
    gun->on_animation_end(r->anim_pump_in, -1);
    ASSERT_EQ(gun->current_state(), pump_idle_state);
    EXPECT_TRUE(act(31, release));
    EXPECT_EQ(gun->target_state(), 0);
    gun->update_fsm();
    EXPECT_EQ(gun->current_state(), pump_out_state);
}

TEST_F(pneumo_rifle, drawn_with_more_than_pressure_max_it_is_limited)
{
    // The assignment itself takes any value; the cut to 3 happens when the rifle is drawn.
    gun->pressure = 7;
    (void)gun->activate();
    EXPECT_FLOAT_EQ(gun->pressure, 3.0f);
}

TEST_F(pneumo_rifle, level_data_carries_the_pressure_and_the_two_tanks_and_saves_carry_it_again)
{
    gun->pressure = 2.75f;
    gun->attachments = tihar_data::tank_flag;
    const vfx::bytes level = vfx::archive_bytes(0x10, [&](u_archive& out) { gun->save_dynamic(out); });
    const vfx::bytes active = vfx::archive_bytes(0x10, [&](u_archive& out) { gun->save_active(out); });
    auto* other = static_cast<weapon_tihar*>(static_cast<uobject*>(managers.object_instance(1)));
    ASSERT_NE(other, nullptr);
    // The second rifle starts with the other tank, so loading has to clear that flag as well as
    // set the saved one. A load that merely added flags would leave both.
    other->attachments = tihar_data::tank_2_flag;
    u_archive_ptr in = reader_of(level);
    other->load_dynamic(*in, 30);
    EXPECT_FALSE(in->failed());
    EXPECT_EQ(in->unread(), 0);
    EXPECT_FLOAT_EQ(other->pressure, 2.75f);
    EXPECT_EQ(other->attach_flags() & (tihar_data::tank_flag | tihar_data::tank_2_flag), tihar_data::tank_flag);
    EXPECT_EQ(other->sounds.size(), sound_count) << "the playing-sound table grown too";
    other->pressure = 0;
    u_archive_ptr saved_game = reader_of(active);
    other->load_active(*saved_game, 30);
    EXPECT_FLOAT_EQ(other->pressure, 2.75f) << "\"_pressure\"";
    other->unload_dynamic();
    EXPECT_EQ(other->pressure, 0.0f);
    factory_destroy(other);
}

TEST_F(pneumo_rifle, a_saved_pressure_that_is_not_finite_reads_as_empty_with_a_line)
{
    for (const float bad : {NAN, INFINITY, -INFINITY}) {
        gun->pressure = bad;
        const vfx::bytes active = vfx::archive_bytes(0x10, [&](u_archive& out) { gun->save_active(out); });
        // The bad value goes out through the rifle's own save. Putting 1 back before loading shows
        // that the 0 comes from the load, and a log of its own for each round makes the count of
        // one line hold per value.
        gun->pressure = 1;
        support::log_capture log;
        u_archive_ptr in = reader_of(active);
        gun->load_active(*in, 30);
        EXPECT_FALSE(in->failed());
        EXPECT_EQ(gun->pressure, 0.0f) << bad;
        EXPECT_EQ(log.count("!G pneumo: \"_pressure\" is not a number"), 1) << bad;
        gun->pressure = 2;
        EXPECT_TRUE(std::isfinite(pneumo_math::shot_factor(gun->pressure, *r)));
    }
}

class listening_player final : public cplayer {};

// What the player's pneumatic-weapon listeners heard, in order.
class pneumo_log final : public cplayer::pneumo_listener {
public:
    // The callbacks add a word each to one string, so a single comparison fixes which were called,
    // how often and in what order.
    void trigger() override { heard += "shown "; }
    void on_hide_weapon() override { heard += "hidden "; }
    void railgun_check() override { heard += "railgun "; }
    void check_subj() override { heard += "taken "; }
    std::string heard;
};

TEST_F(pneumo_rifle, showing_and_hiding_tell_the_owner_players_pneumatic_listeners)
{
    gtl::intrusive_ptr<listening_player> player(new listening_player);
    player->health = 1;
    pneumo_log log;
    ASSERT_TRUE(player->pneumo_listeners.push_back(&log));
    gun->parent = uobject::object_ref(player.get());
    gun->pneumo_activated(true);
    gun->pneumo_activated(false);
    EXPECT_EQ(log.heard, "shown hidden ");
    player->notify_pneumo(1, true);
    player->notify_railgun();
    EXPECT_EQ(log.heard, "shown hidden railgun taken ");
    gun->destroy_hud_item();
    gun->parent.reset();
}

TEST_F(pneumo_rifle, it_answers_the_tihar_trigger_bit_only)
{
    EXPECT_TRUE(gun->is_triggered(tihar_data::trigger_bit, 0));
    // Another bit beside the rifle's own does not matter: the argument is tested as a mask, not
    // compared as a number.
    EXPECT_TRUE(gun->is_triggered(tihar_data::trigger_bit | 1, 0));
    EXPECT_FALSE(gun->is_triggered(1 << 5, 0));
}

} // namespace pneumo_test
