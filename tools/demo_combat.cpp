// Fires a burst at the demo level's row of crates in the real engine, in
// this process: the start ("-map 000" by default), frames until the level
// runs; soldier B walks its round by the far wall for 5 s ("demo_combat:
// demo_soldier_b stepped N times on concrete, M step sounds started,
// walked D m", and the mark on its head's locator, tools/lib/demo/npc/
// demo_soldier_steps.h); soldier B plays its gesture through the logic graph's play-motion
// block ("demo_combat: demo_soldier_b played its gesture 'hit' on 'upper'
// through its locomotion layer, which held its end after N frames and
// faded on 'deactivate'",
// tools/lib/demo/npc/demo_soldier_gesture.h); the player's rifle shoots
// the armed soldier "demo_soldier_a", once the level graph's goto-target
// block walked it into the row's far cover ("demo_combat: demo_soldier_a's
// goto-target block echoed 'demo: soldier a reached the cover' x1"), until
// it dies ("demo_combat: demo_soldier_a took N hits, played its hit gesture
// and died into its ragdoll", tools/lib/demo/npc/demo_soldiers.h), which
// the level's kill-zone trigger reports once ("demo_combat: the kill zone
// reported the soldier's death once: killer outside, victim outside" and
// kin: where the two stood against the demo zone); the rifle pushes the
// physics crate "demo_crate_1", whose velocity trigger in the level graph
// hears it move and rest ("demo_combat: the player's shot pushed
// 'demo_crate_1' ..."); a signal has the graph put the crate
// "demo_prop_viewed" at the view camera's pose ("demo_combat: the level
// graph put 'demo_prop_viewed' at the view camera's pose ..."); another
// has it send the simple NPC to the nearer cover and cap its health, which
// stays at the cap through the rifle's hits until a third signal lifts it
// ("demo_combat: the level graph sent the simple NPC to cover 0 ...",
// "demo_combat: the level graph capped the simple NPC's health at 50 ...",
// tools/lib/demo/npc/demo_soldiers.h, tools/lib/demo/world/
// demo_view_crate.h); the simple NPC and the
// player are put inside the demo zone and the rifle kills the NPC there
// ("demo_combat: inside the demo zone the player's rifle killed the simple
// NPC ..."), which the kill zone reports once as "killer inside, victim
// inside"; then the
// level's firearm fires two bullets at each crate from the
// object the level controls, through the level's bullet server
// (tools/lib/demo/demo_combat.h); a line a crate says how often it was hit, and
// "demo_combat: the burst hit the crates" that every crate was; then the
// firearm fires six tracer shots past the view through its own shot, and
// "demo_combat: the burst flashed and showed tracers" says that its muzzle
// light shone and the level drew their tracers; then the
// placed explosion "demo_blast" beside them is set off by a script action
// and "demo_combat: the blast hit N objects" says what it reached; then the
// player stands before soldier B, whose brain takes it as its enemy and
// comes to danger ("demo_combat: demo_soldier_b saw the player and came to
// danger"), which turns to it, fires bursts and reloads ("demo_combat:
// demo_soldier_b turned to the player, fired N bursts and reloaded once")
// and whose bullets hurt him ("demo_combat: demo_soldier_b saw the player
// and fired N bursts (M hits), reloaded once": the player wears the
// soldier's body for it, and bullets fly through him outside that fight), tools/lib/demo/npc/demo_soldier_fight.h;
// then the player stands 8 m before soldier B in the open, where its
// common combat task runs its scripts ("demo_combat: open combat ran N
// scripts (scr_cc_..., ...)", tools/lib/demo/npc/demo_open_combat.h), its
// brain's turns to alert or worse having reached the level graph's
// mental-state trigger on it ("demo_combat: demo_soldier_b's mental-state
// trigger echoed 'demo: soldier b is alert' xN", tools/lib/demo/world/
// demo_refs.h); then soldier B, hit by the player's rifle beyond the row
// of crates, runs to the cover its threaded search found at the row's end
// and fires from it ("demo_combat: demo_soldier_b took cover N and fired
// from it", tools/lib/demo/npc/demo_soldier_takes_cover.h); then the player throws a hand
// grenade by the statue ("demo_combat: the grenade exploded and hit
// N objects") and its remote charge, which sticks and is set off ("demo_combat:
// the remote charge stuck and was set off"), tools/lib/demo/throwables/demo_throws.h;
// then the player throws a knife at the hall's wall and picks it up again
// ("demo_combat: the knife stuck in the wall and came back",
// tools/lib/game_data/dagger_demo.h); then the player sets its trip mine
// down before the crates and shoots it ("demo_combat: the mine blew N
// pellets", tools/lib/demo/throwables/demo_claymore.h); then the player takes the rifle and
// an empty box of its ammunition and uses the bundle beside the start
// ("demo_combat: the bundle gave N cartridges",
// tools/lib/demo/throwables/demo_loot.h); then the player mans the level's
// mounted gun through its graph's mode block and holds fire until it
// overheats, its shots counted by the block's echoes ("demo_combat: the mounted
// gun fired 4 shots and overheated", tools/lib/demo/throwables/demo_kulemet.h); then the player
// takes the double-barrelled shotgun, fires its barrels and reloads it, and
// reloads the drum shotgun shell by shell and fires it ("demo_combat: the
// duplet fired left, right and both and reloaded 2 shells", "demo_combat:
// the drum shotgun loaded 3 shells one by one and fired",
// tools/lib/demo/demo_shotguns.h); the level graph's weapon triggers heard
// the player's grenade blasts and the shells' low magazines all along
// ("demo_combat: the player's throws and shots echoed 'demo: player
// fired' xN and 'demo: low ammo' xM", tools/lib/level/demo/
// demo_equipment_triggers.h); the level graph's threshold on the simple
// NPC echoed once on the shot that took it to half health or below
// ("demo_combat: the simple NPC's threshold echoed 'demo: simple NPC at
// half health' x1", tools/lib/demo/world/demo_refs.h); then, the ziruvers
// before it held, the
// hall's monster "demo_dark" wakes
// at the sight of the player, chases it over the navigation mesh and bites
// ("demo_combat: the monster ran scr_monster_wake_angry,
// scr_monster_chase_enemy", "demo_combat: demo_dark came X m and bit the
// player N times (health fell N times, M hit markers)",
// tools/lib/demo/monsters/demo_monster_wake.h, demo_monster_bites.h); then
// the player shoots it with the rifle until it falls ("demo_combat: the
// monster fell after N hits (head x3)",
// tools/lib/demo/monsters/demo_monster_fight.h); then
// the hall's two ziruvers, let go, form their pack, hold the player with one
// aggressor at a time and fall into crits to the rifle until both die
// ("demo_combat: the ziruver pack hunted the player, demo_ziruver_N its
// aggressor, then demo_ziruver_M", "demo_combat: 2 ziruvers fell into crits
// N times and died after M hits", tools/lib/demo/monsters/demo_ziruver_pack.h),
// and the monsters that bit and died are counted ("demo_combat: 3 monsters
// bit the player M times and died"); the hall's three watchmen, held in
// their corner until then, circle the player with one attacker at a time,
// and two shot dead put the pack in fear ("demo_combat: the watchman pack
// went from model 1 to fear (3)", tools/lib/demo/monsters/
// demo_watchman_pack.h); the survivor, killed by the pack's grenade at
// once (left standing, it wandered into the later fire and throws), dies
// its hard death of the upper body ("demo_combat: the watchman died
// (die_hard_upper_body)", then how its body lies); the player stares the hall's librarian down
// through its displays and looks away, and it attacks ("demo_combat: the
// librarian went Alerted, Angry, Attack", tools/lib/demo/monsters/
// demo_librarian_stare.h); last the level changes to the second demo level,
// whose harpy leaps from perch to perch over the perches'
// links until it is killed and falls ("demo_combat: the harpy leapt
// between covers N times and fell when killed",
// tools/lib/demo/monsters/demo_harpy_flight.h), and whose small aqua male
// takes water crits and hides until it is killed ("demo_combat: the small
// aqua male hid N times and was killed",
// tools/lib/demo/monsters/demo_aqua_male_hide.h); then the yard's ziruver
// female, hit by the player, jumps from her wall cover to another ("demo_combat:
// the ziruver female jumped to cover N (c2c_...)",
// tools/lib/demo/monsters/demo_ziruver_female_jump.h), and her ultrasound
// cone hits the player placed before her and slows him for her record's
// time ("demo_combat: ultrasound slowed the player to 0.50 for 3000 ms",
// tools/lib/demo/monsters/demo_ziruver_female_shot.h); the yard's woman
// has walked her patrol path to its end and its dark child turns to face
// the player placed beside it ("demo_combat: the yard's woman walked her
// patrol path to its end ...", "demo_combat: the yard's dark child turned
// to face the player ...", tools/lib/demo/npc/demo_yard_walks.h); the
// yard's large biomass, ordered to strike at two crates once one is pushed
// into its window, strikes it from the side ("demo_combat: the biomass
// struck left", tools/lib/demo/monsters/demo_biomass.h); the yard's
// ameba, made hostile with the player before it, takes him as its enemy,
// closes in, fires its bursts at him and explodes on a script's order
// ("demo_combat: the ameba fired N bursts at the player", "demo_combat:
// the ameba exploded and left the level", tools/lib/demo/monsters/
// demo_ameba.h); the yard's two arahinds stand in one arahind squad and,
// lit as a script's fake light lights them, one climbs its light states
// until the light kills it and the other, lit at half the timeouts, takes
// cover and stands at ease once its light goes out ("demo_combat: the lit
// arahind went through light states 1 2 3 4 and died of the light",
// tools/lib/demo/monsters/demo_arahinds.h); "quit".
// The exit status is 0 when it was so.
//
// Run from a working folder of its own, with a fresh user data folder, as
// scripts/run.sh does:  demo_combat <folder of the demo packages>
// Only "!" lines of the log are shown; DEMO_COMBAT_LOG=1 in the environment
// shows every line.
#include <atomic>
#include <cstdio>
#include <cstring>

#include "demo/throwables/demo_blast.h"
#include "demo/throwables/demo_claymore.h"
#include "demo/demo_combat.h"
#include "demo/demo_frames.h"
#include "demo/monsters/demo_monster_bites.h"
#include "demo/monsters/demo_monster_fight.h"
#include "demo/monsters/demo_monster_wake.h"
#include "demo/monsters/demo_aqua_male_hide.h"
#include "demo/monsters/demo_harpy_flight.h"
#include "demo/monsters/demo_librarian_stare.h"
#include "demo/monsters/demo_watchman_pack.h"
#include "demo/monsters/demo_ziruver_female_jump.h"
#include "demo/monsters/demo_ziruver_female_shot.h"
#include "demo/monsters/demo_ziruver_pack.h"
#include "demo/demo_shotguns.h"
#include "demo/throwables/demo_kulemet.h"
#include "demo/throwables/demo_loot.h"
#include "demo/npc/demo_open_combat.h"
#include "demo/npc/demo_soldier_fight.h"
#include "demo/npc/demo_soldier_gesture.h"
#include "demo/monsters/demo_ameba.h"
#include "demo/monsters/demo_arahinds.h"
#include "demo/monsters/demo_biomass.h"
#include "demo/npc/demo_soldier_steps.h"
#include "demo/npc/demo_soldier_takes_cover.h"
#include "demo/npc/demo_soldiers.h"
#include "demo/npc/demo_yard_walks.h"
#include "demo/throwables/demo_throws.h"
#include "demo/world/demo_refs.h"
#include "demo/world/demo_view_crate.h"
#include "game_data/dagger_demo.h"
#include "level/demo/demo_equipment_triggers.h"
#include "level/level_writer.h"
#include "core/log/log.h"
#include "game/startup/startup.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/level/igame_level.h"

namespace {

// The level's kill-zone trigger on the demo zone echoes one of its four
// lines per kill by the player (any thread): counted, the last one kept.
constexpr const char* kill_zone_lines[] = {
    "demo: killer outside, victim inside", "demo: killer inside, victim inside",
    "demo: killer inside, victim outside", "demo: killer outside, victim outside"};
std::atomic<int> s_kill_reports{0}, s_kill_line{-1};

void count_kill_zone_lines(const char* line)
{
    for (int i = 0; i < 4; ++i)
        if (std::strstr(line, kill_zone_lines[i])) {
            s_kill_line = i;
            ++s_kill_reports;
        }
}

// What the kill-zone trigger said of the death of `whom`; the count starts
// again for the next.
void print_kill_zone_report(const char* whom)
{
    vfx::demo_frames_until([] { return s_kill_reports.load() > 0; }, 60);
    const int line = s_kill_line.load();
    if (s_kill_reports.load() == 1 && line >= 0)
        std::printf("demo_combat: the kill zone reported %s death once: %s\n", whom, kill_zone_lines[line] + 6);
    else
        std::printf("demo_combat: the kill zone reported %s death %d time(s)\n", whom, s_kill_reports.load());
    s_kill_reports = 0;
    s_kill_line = -1;
}

// The logic graph's weapon triggers echo at the player's throws and shots
// (any thread): counted over the steps.
std::atomic<int> s_fired_echoes{0}, s_low_ammo_echoes{0};

void count_weapon_echoes(const char* line)
{
    if (std::strstr(line, vfx::demo_player_fired_line))
        ++s_fired_echoes;
    else if (std::strstr(line, vfx::demo_low_ammo_line))
        ++s_low_ammo_echoes;
}

// The logic graph's falling threshold on the simple NPC echoes on the shot
// that takes it to half health or below (any thread).
std::atomic<int> s_half_health_echoes{0};

void count_half_health_echoes(const char* line)
{
    if (std::strstr(line, vfx::demo_simple_half_line))
        ++s_half_health_echoes;
}

// The logic graph's mental-state trigger on soldier B echoes each time its
// brain turns alert or worse (the game thread's callbacks).
std::atomic<int> s_alert_echoes{0};

void count_alert_echoes(const char* line)
{
    if (std::strstr(line, vfx::demo_soldier_alert_line))
        ++s_alert_echoes;
}

// The logic graph's goto-target block echoes once soldier A stands in the
// far cover it was sent to, or that its walk failed.
std::atomic<int> s_reached_echoes{0};
std::atomic<int> s_not_reached_echoes{0};

void count_reached_echoes(const char* line)
{
    if (std::strstr(line, vfx::demo_soldier_a_reached))
        ++s_reached_echoes;
    if (std::strstr(line, vfx::demo_soldier_a_not_reached))
        ++s_not_reached_echoes;
}

// Soldier A is shot where it stands: once its walk into the far cover
// ended (the walk starts vfx::demo_soldier_a_walk_ms after the level's).
void await_soldier_a_in_cover(int frame_limit)
{
    const bool ended = vfx::demo_frames_until(
        [] { return s_reached_echoes.load() + s_not_reached_echoes.load() > 0; }, frame_limit);
    if (ended && s_not_reached_echoes.load() == 0)
        std::printf("demo_combat: demo_soldier_a's goto-target block echoed '%s' x%d\n", vfx::demo_soldier_a_reached,
                    s_reached_echoes.load());
    else
        std::printf("demo_combat: demo_soldier_a's goto-target block %s\n",
                    ended ? "reported its walk failed" : "did not end its walk");
}

bool level_running()
{
    return g_level && engine.state() == cengine::state_running && g_level->frames > 30;
}

int run()
{
    vediroz_initialize();
    if (!vfx::demo_frames_until(level_running, 20000)) {
        std::printf("demo_combat: the demo level did not start\n");
        return 1;
    }
    // Bullets hurt the player only in soldier B's fight below.
    vfx::keep_player_bulletproof(true);
    vfx::keep_soldier_b_unhurt(true);
    // The watchmen stand in their corner until their hunt.
    vfx::hold_demo_watchmen(true);
    log_add_callback(count_alert_echoes);
    log_add_callback(count_reached_echoes);
    // Soldier B walks its round by the far wall from the level's start.
    (void)vfx::print_demo_soldier_steps(vfx::count_demo_soldier_steps(vfx::demo_frame, 5000, 3000));
    // First, while the soldier and the monster stand as the level placed
    // them: the throws and blasts below reach across the hall, and where
    // they land changes from run to run.
    (void)vfx::print_demo_soldier_gesture(vfx::play_demo_soldier_gesture(vfx::demo_frame, 600));
    log_add_callback(count_kill_zone_lines);
    log_add_callback(count_weapon_echoes);
    await_soldier_a_in_cover(3000);
    log_rem_callback(count_reached_echoes);
    (void)vfx::print_demo_soldier_shot(vfx::shoot_demo_soldier(vfx::demo_frame, 3000));
    print_kill_zone_report("the soldier's");
    (void)vfx::print_demo_crate_push(vfx::push_demo_crate(vfx::demo_frame, 1200));
    (void)vfx::print_demo_view_crate(vfx::move_demo_crate_to_view(vfx::demo_frame, 60));
    log_add_callback(count_half_health_echoes);
    (void)vfx::print_demo_npc_cover_cap(vfx::cover_and_cap_demo_simple(vfx::demo_frame, 600));
    (void)vfx::print_demo_zone_kill(vfx::shoot_demo_simple_in_zone(vfx::demo_frame, 3000));
    log_rem_callback(count_half_health_echoes);
    std::printf("demo_combat: the simple NPC's threshold echoed '%s' x%d\n", vfx::demo_simple_half_line,
                s_half_health_echoes.load());
    print_kill_zone_report("the simple NPC's");
    log_rem_callback(count_kill_zone_lines);
    // The make-invulnerable flag turns every hit away, the monsters' bites
    // too: it is off while they fight the player.
    vfx::keep_player_bulletproof(false);
    // The ziruvers stand before the dark: held while it fights, let go for their hunt.
    vfx::hold_demo_pack(true);
    (void)vfx::print_demo_monster_wake(vfx::wake_demo_monster(vfx::demo_frame, 1200));
    (void)vfx::print_demo_monster_bites("demo_dark", vfx::await_monster_bites(vfx::demo_frame, "demo_dark", 3, 1200));
    (void)vfx::print_demo_monster_fight(vfx::shoot_demo_monster(vfx::demo_frame, 60, 600));
    (void)vfx::print_demo_pack_hunt(vfx::hunt_with_demo_pack(vfx::demo_frame, 1200));
    static const char* const biters[] = {"demo_dark", "demo_ziruver_0", "demo_ziruver_1", nullptr};
    (void)vfx::print_demo_bites_summary(biters);
    vfx::keep_player_bulletproof(true);
    (void)vfx::print_demo_watchman_hunt(vfx::hunt_with_demo_watchmen(vfx::demo_frame, 1200));
    // The survivor dies to the pack's grenade at once: left standing, it
    // wandered into the fire at the crates or died to the throws below.
    (void)vfx::print_demo_watchman_blast(vfx::blast_demo_watchman(vfx::demo_frame, 300));
    (void)vfx::print_demo_librarian_stare(vfx::stare_at_demo_librarian(vfx::demo_frame, 1200));
    std::printf("demo_combat: level '%s' runs, firing at the crates\n", g_level->name().c_str());
    const bool hit = vfx::print_demo_burst(vfx::fire_demo_burst(vfx::demo_frame, 600));
    const bool shown = vfx::print_demo_tracer_burst(vfx::fire_demo_tracer_burst(vfx::demo_frame, 6, 600));
    const vfx::demo_blast_result blast = vfx::set_off_demo_blast(vfx::demo_frame, 600);
    if (blast.missing.empty())
        std::printf("demo_combat: the blast hit %u objects\n", blast.hits);
    else
        std::printf("demo_combat: the level has no %s\n", blast.missing.c_str());
    // The player is placed before soldier B while it lives: the throws
    // and blasts below may kill it.
    (void)vfx::print_demo_soldier_fight(vfx::meet_demo_soldier_b(vfx::demo_frame, 600));
    (void)vfx::print_demo_open_combat(vfx::fight_demo_soldier_b_in_the_open(vfx::demo_frame, 300));
    log_rem_callback(count_alert_echoes);
    std::printf("demo_combat: demo_soldier_b's mental-state trigger echoed '%s' x%d\n", vfx::demo_soldier_alert_line,
                s_alert_echoes.load());
    (void)vfx::print_demo_take_cover(vfx::demo_soldier_b_takes_cover(vfx::demo_frame, 900));
    (void)vfx::print_demo_throws(vfx::demo_throws(vfx::demo_frame, 600));
    (void)vfx::print_demo_knife_throw(vfx::demo_knife_throw(vfx::demo_frame, 600));
    // The trip mine.
    (void)vfx::print_demo_claymore(vfx::demo_claymore_blast(vfx::demo_frame, 600));
    // After the knife's step: the bundle's knives join the carried ones.
    (void)vfx::print_demo_loot(vfx::demo_loot(vfx::demo_frame, 120));
    (void)vfx::print_demo_kulemet(vfx::fire_demo_kulemet(vfx::demo_frame, 600));
    (void)vfx::print_demo_shotguns(vfx::demo_shotguns(vfx::demo_frame, 600));
    std::printf("demo_combat: the player's throws and shots echoed '%s' x%d and '%s' x%d\n",
                vfx::demo_player_fired_line, s_fired_echoes.load(), vfx::demo_low_ammo_line, s_low_ammo_echoes.load());
    vfx::listen_for_demo_yard_patrol();
    (void)vfx::print_demo_harpy_flight(vfx::fly_demo_harpy(vfx::demo_frame, 4, 3000));
    (void)vfx::print_demo_aqua_male_hides(vfx::hide_demo_aqua_male(vfx::demo_frame, 3, 600));
    (void)vfx::print_demo_female_jump(vfx::demo_ziruver_female_jump(vfx::demo_frame, 900));
    (void)vfx::print_demo_ultrasound(vfx::demo_ziruver_female_ultrasound(vfx::demo_frame, 300));
    (void)vfx::print_demo_yard_walks(vfx::watch_demo_yard_walkers(900));
    (void)vfx::print_demo_biomass_strike(vfx::strike_with_demo_biomass(vfx::demo_frame, 300));
    (void)vfx::print_demo_ameba_run(vfx::chase_fire_and_explode_demo_ameba(vfx::demo_frame, 600));
    (void)vfx::print_demo_arahind_run(vfx::light_the_demo_arahinds(vfx::demo_frame, 600));
    console()->execute("quit");
    vfx::demo_frames_until([] { return false; }, 3);
    return hit && shown ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    vfx::demo_main(argc, argv, "demo_combat <folder of the demo packages>", "DEMO_COMBAT_LOG", run);
}
