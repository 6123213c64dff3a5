// The player's vitals: the health restore by band, pause and boost state,
// the medkit's and the script's boosts, the slow motion of low health and
// its way back after death, and the light level with its meter level.

#include <gtest/gtest.h>

#include <cmath>

#include "game/player/player_static_params.h"
#include "objects/base/cplayer.h"
#include "vEdiroz/engine/cengine.h"

namespace player_vitals_cases {

class test_player final : public cplayer {};

// Bands [0.5, 0.9) restoring 0.1/s and [0, 0.5) restoring 0.2/s; outside
// them 0.05/s. Every difficulty restores normally at 1x and boosted at 2x.
cplayer::static_params vitals_record()
{
    cplayer::static_params c;
    // The bands go in from the highest threshold down. Each covers the health below its own
    // threshold, down to and including the next one.
    for (float threshold : {0.9f, 0.5f}) {
        cplayer::static_params::health_set_rec& band = c.health_sets.emplace_back();
        band.threshold = threshold;
        band.restore_rate = threshold > 0.6f ? 0.1f : 0.2f;
    }
    // All six sets are alike, so the results do not depend on which difficulty is in force.
    c.balance_sets.resize(6);
    for (auto& set : c.balance_sets) {
        // 128 is the factor 1 and 256 the factor 2; the first scales the normal restore, the
        // second the boosted one.
        set.health_regeneration = 128;
        set.health_restore = 256;
    }
    c.health_critical = 0.25f;
    return c;
}

struct vitals : ::testing::Test {
    vitals()
    {
        // The player reads this record in place: the tests change its fields later and expect the
        // player to follow. The record must therefore outlive the player.
        player.current_params(record);
        player.def_restore_rate = 0.05f;
        player.health = 1;
    }
    // The slow motion belongs to the global engine and not to the player, so a factor left by one
    // test would carry over into the next.
    ~vitals() override { engine.timing().reset_slowmo(1); }

    // Declared ahead of the player so that it is built first and destroyed last.
    cplayer::static_params record = vitals_record();
    test_player player;
};

TEST_F(vitals, health_restores_by_its_band_its_pause_and_its_boost)
{
    const struct {
        float health;
        // State 0 is the normal restore, 1 a medkit's boost and 2 a script's restore. A boost
        // falls back to 0 when its time has run out, a script's restore when health is full.
        u8 state;
        // The pause and the boost time are in seconds. The factor scales the medkit's boost, but
        // in state 2 it is itself the health restored per second: 0.3 + 0.25 = 0.55.
        float pending, boost_time, boost_factor;
        bool pending_medkit;
        float want_health;
        u8 want_state;
        const char* what;
    } cases[] = {
        {0.6f, 0, 0, 0, 0, false, 0.7f, 0, "the upper band's rate"},
        {0.5f, 0, 0, 0, 0, false, 0.6f, 0, "a threshold belongs to the band above it"},
        {0.3f, 0, 0, 0, 0, false, 0.5f, 0, "the lower band's rate"},
        {0.95f, 0, 0, 0, 0, false, 1.0f, 0, "outside every band: the default rate, up to full"},
        {0.3f, 0, 2, 0, 0, false, 0.3f, 0, "a hit's pause stops the normal restore"},
        {0.3f, 1, 2, 5, 0.5f, false, 0.5f, 1, "a medkit boost goes on through the pause: 2 x 0.2 x 0.5"},
        {0.3f, 1, 2, 5, 0.5f, true, 0.3f, 1, "unless the class pauses the medkit too"},
        {0.3f, 1, 0, 0.5f, 0.5f, false, 0.5f, 0, "the boost's last frame still restores, then it ends"},
        {0.3f, 2, 0, 0, 0.25f, false, 0.55f, 2, "a script's restore at its own speed"},
        {1.0f, 2, 0, 0, 0.25f, false, 1.0f, 0, "a script's restore ends at full health"},
        {0.0f, 0, 0, 0, 0, false, 0.0f, 0, "the dead restore nothing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        record.health_restore_pending_medkit = c.pending_medkit;
        // The same player serves all rows, so each one sets every value that the restore reads or
        // changes.
        player.health = c.health;
        player.regen_state = c.state;
        player.regen_pending = c.pending;
        player.regen_boost_time = c.boost_time;
        player.regen_boost_factor = c.boost_factor;
        // With a step of one second the gain equals the rate. The step also outlasts the 0.5 s of
        // boost in one row, which still gives the whole 0.2 and not half of it.
        player.health_restore(1.0f);
        EXPECT_NEAR(player.health, c.want_health, 1e-5f);
        EXPECT_EQ(player.regen_state, c.want_state);
        if (c.pending > 0) {
            // The pause is counted down by the step in every state, also while a medkit's boost
            // ignores it.
            EXPECT_FLOAT_EQ(player.regen_pending, c.pending - 1) << "the pause runs down";
        }
    }
}

TEST_F(vitals, leaving_every_band_forgets_its_track_and_particles)
{
    // 0.95 lies above the highest threshold, 0.9, and the short step keeps it there, so no band
    // applies that could supply a track or particles of its own.
    player.health = 0.95f;
    player.health_track = str_shared("hurt");
    player.health_particles[0] = str_shared("blood_top");
    player.health_restore(0.01f);
    EXPECT_EQ(player.health_track.size(), 0u);
    EXPECT_EQ(player.health_particles[0].size(), 0u);
}

TEST_F(vitals, a_medkit_boosts_and_lifts_to_the_critical_health_and_a_script_fills_up)
{
    player.health = 0.1f;
    player.boost_regeneration(3, 0.5f);
    EXPECT_EQ(player.regen_state, 1);
    EXPECT_EQ(player.regen_boost_time, 3.0f);
    EXPECT_EQ(player.regen_boost_factor, 0.5f);
    EXPECT_EQ(player.health, 0.25f) << "raised to the critical health at once";
    player.health = 0.6f;
    player.boost_regeneration(1, 1);
    // The lift is a floor and not an addition: 0.1 becomes 0.25, while 0.6 is left as it is.
    EXPECT_EQ(player.health, 0.6f) << "above the critical health nothing is added";

    const struct {
        float health;
        // The time asked for is turned into a speed, the missing health divided by the seconds: (1
        // - 0.5) / 2 = 0.25. The two other rows set no state, since there is nothing left to do
        // over time.
        u32 ms;
        float want_health, want_factor;
        u8 want_state;
        const char* what;
    } scripts[] = {
        {0.5f, 2000, 0.5f, 0.25f, 2, "half missing over 2 s: 0.25 a second"},
        {0.5f, 100, 1.0f, 0, 0, "100 ms or less heals at once"},
        {0.9995f, 2000, 0.9995f, 0, 0, "less than 0.001 missing: nothing"},
    };
    for (const auto& s : scripts) {
        SCOPED_TRACE(s.what);
        player.health = s.health;
        // Clears what the medkit calls above or the row before left behind; otherwise the zeros
        // expected in the last two rows would not hold.
        player.regen_state = 0;
        player.regen_boost_factor = 0;
        player.vs_regen_state(s.ms);
        EXPECT_FLOAT_EQ(player.health, s.want_health);
        EXPECT_FLOAT_EQ(player.regen_boost_factor, s.want_factor);
        EXPECT_EQ(player.regen_state, s.want_state);
    }
    player.health = 0;
    player.boost_regeneration(3, 1);
    // 50 ms is in the range that heals at once, so this would bring a dead player to full health
    // if death were not checked first.
    player.vs_regen_state(50);
    EXPECT_EQ(player.health, 0.0f) << "the dead take no boost";
}

TEST_F(vitals, low_health_slows_the_game_and_death_lets_it_come_back)
{
    const struct {
        // While alive the factor is (health / slowmo_health) to the power of speed, but not less
        // than least: 0.2 / 0.4 = 0.5, squared 0.25, and 0.01 / 0.4 = 0.025 is raised to 0.2.
        float health, slowmo_health, speed, least;
        // The number of frames a full way back from 0 to 1 takes. With 4, each update adds 0.25,
        // so 0.5 becomes 0.75, and 0.9 stops at 1. With 0 there is no step to take and the factor
        // goes straight to 1.
        u32 after_death;
        float current, want;
        const char* what;
    } cases[] = {
        {0.8f, 0.4f, 1, 0.2f, 0, 1, 1, "above the slow-motion health: normal speed"},
        {0.2f, 0.4f, 1, 0.2f, 0, 1, 0.5f, "half of it: half speed"},
        {0.2f, 0.4f, 2, 0.2f, 0, 1, 0.25f, "the power sharpens it"},
        {0.01f, 0.4f, 1, 0.2f, 0, 1, 0.2f, "never below the least"},
        {0.2f, 0, 1, 0.2f, 0, 1, 1, "no slow-motion health: normal speed (not a division by 0)"},
        {0, 0.4f, 1, 0.2f, 4, 0.5f, 0.75f, "dead: a quarter back a frame"},
        {0, 0.4f, 1, 0.2f, 4, 0.9f, 1, "dead: up to 1"},
        {0, 0.4f, 1, 0.2f, 0, 0.5f, 1, "dead without a way back: at once"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        record.slowmo_health = c.slowmo_health;
        record.slowmo_speed = c.speed;
        record.slowmo_min = c.least;
        record.slowmo_after_death_restore = c.after_death;
        // Only the dead rows build on the current factor. For the living ones the result comes
        // from the health alone.
        engine.timing().slowmo(c.current);
        player.health = c.health;
        player.update_slowmo();
        EXPECT_NEAR(engine.timing().slowmo_factor(), c.want, 1e-5f);
    }
}

TEST_F(vitals, the_light_level_and_its_meter)
{
    record.lightmeter_coeff = 0.5f;
    record.green_border = 0.1f;
    record.yellow_border = 0.3f;
    record.red_border = 0.6f;
    record.fire_luminocity_level = 0.8f;
    // The suit's 2 and the meter's 0.5 cancel out, so in the plain rows the expected level equals
    // the sampled light.
    player.suit_luminocity = 2;
    const u32 now = engine.timing().engine_time();
    const struct {
        float sampled, script;
        // An engine time up to which the shot still lights the player; 0 is already past. While it
        // lasts, the level is the fire level through the meter, 0.8 x 0.5 = 0.4, instead of the
        // dark sample.
        u32 shot_until;
        float want_level;
        u8 want_meter;
        const char* what;
    } cases[] = {
        {0.05f, 1, 0, 0.05f, 0, "dark"},
        {0.1f, 1, 0, 0.1f, 1, "a border belongs to the meter level it starts"},
        {0.4f, 1, 0, 0.4f, 2, "the suit doubles the light, the meter halves it"},
        {0.7f, 1, 0, 0.7f, 3, "bright"},
        {0.4f, 0.5f, 0, 0.2f, 1, "the script's factor"},
        {0.05f, 1, now + 1000, 0.4f, 2, "the player's own shot lights it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        player.light_published(0).luminosity = c.sampled;
        player.vs_luminocity = c.script;
        player.timer_last_shot = c.shot_until;
        // The level is set against the three borders to give the meter 0 to 3: 0.2 lies between
        // 0.1 and 0.3 and gives 1.
        player.update_luminocity();
        EXPECT_NEAR(player.light_level, c.want_level, 1e-5f);
        EXPECT_EQ(player.light_meter, c.want_meter);
    }
    player.light_published(1).luminosity = 0.25f;
    player.timer_last_shot = 0;
    player.vs_luminocity = 1;
    // luminocity applies the suit but not the meter's factor: 0.25 x 2 = 0.5. With the meter it
    // would be 0.25.
    EXPECT_FLOAT_EQ(player.luminocity(1), 0.5f) << "the second sample";
}

TEST_F(vitals, a_player_that_is_not_the_control_entity_plays_no_track)
{
    // This fixture sets up no level, so the player cannot be the control entity. Both forms of
    // start_track must then give null and leave nothing registered as started.
    EXPECT_EQ(player.start_track(str_shared("hurt"), 0, -1), nullptr);
    EXPECT_EQ(player.start_track(str_shared("slow"), true, str_shared("slowmo_effect"), 0.5f), nullptr);
    EXPECT_FALSE(player.is_track_started(str_shared("hurt")));
}

} // namespace player_vitals_cases
