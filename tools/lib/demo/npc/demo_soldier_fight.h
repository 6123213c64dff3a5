#pragma once
// Soldier B of the demo level (tools/lib/level/level_writer.h) fights the
// player: the player is placed before it, within its view and range but
// off its forward axis, and frames run until its human brain holds the
// player as its enemy and has come to the danger state; then until its
// common combat task has turned it to the player and fired its rifle
// ("demo_soldier_b_ak74") in bursts until the magazine ran empty and the
// brain reloaded it (the rifle comes into its hands empty: the reload
// counted is the one after the first burst), and then on until one of its
// bullets hurt the player, within a bound of bursts (the player's fly-by
// draw lets a share of them by). A burst ends where the rifle sets its
// next burst's time; a hit is a frame in which the player's health fell.
// The player is kept alive meanwhile (its health is put back after every
// frame: a health put back below a quarter let a burst kill it), so that
// the fight runs to the reload. The player holds the level's control (and
// view) for the fight, as at the window, so that the HUD marks the hits it
// takes; the puppet gets them back after. The level's
// player has no body: it wears the soldier's ("demo_soldier") for the
// fight, whose collision form the bullets meet, and puts it off at the
// fight's end (the later steps are laid out for a player without). Bullets
// hurt the player only in this fight: keep_player_bulletproof(true) makes
// them fly through him (the script's make-invulnerable flag, which turns
// the monsters' bites away too) for the demo's other steps, where soldier B
// sees him across the hall and shots at the crates may cross him; the
// fight lifts it and sets it again at its end.
//
// Tools code: the game thread of a running engine whose level has loaded.

#include <string>

#include "core/types.h"

class cplayer;

namespace vfx {


struct demo_soldier_fight {
    // Empty when the soldier, its rifle and the player are there; else what
    // was missing.
    std::string missing;
    bool saw_player = false;
    bool danger = false;
    // How far the body turned (rad) toward the player from his placement,
    // to the nearest it came to facing him while it fought.
    float turned = 0;
    u32 bursts = 0;
    u32 hits = 0;
    // The most direction markers of hits the HUD drew in a frame the
    // player was hit in (it marks hits on the level's control entity: the
    // player has the control for the fight).
    u32 hit_marks = 0;
    // Reloads the brain started since its first burst, and whether the
    // magazine its bursts emptied was loaded again.
    u32 reloads = 0;
    bool reloaded = false;
    // The player's health as the earlier steps left it (the fight starts
    // with it whole), the soldier's then, and whether the player lived on.
    float player_health = 0;
    float soldier_health = 0;
    bool player_alive = false;
    // The cartridges in the rifle as the player was placed: a rifle the
    // earlier steps loaded may fire before the body has turned.
    u32 ammo_at_meeting = 0;
    // For a fight whose bullets never hurt the player: whether the player
    // wore no model before the fight (so that it put the soldier's on),
    // whether its collision form was built then, and how far (m) the
    // centre its spatial entry was last placed at lay from him at the end.
    bool body_put_on = false;
    bool form_built = false;
    float entry_off = 0;
    // At the fight's end, for one that did not come: the cartridges in
    // the rifle, whether the brain reloaded, held the player and ran its
    // common combat task, its mental state, and how far (rad) it faced off
    // the player.
    u32 ammo_loaded = 0;
    bool reloading = false;
    bool held_at_end = false;
    bool combat_task = false;
    u32 mental_state = 0;
    float off_player = 0;
};

// The script's make-invulnerable flag on the level's player (on) or off:
// bullets fly through him, and no other hit (a blast, a bite) is taken.
void keep_player_bulletproof(bool on);
// The same flag on soldier B, until meet_demo_soldier_b takes it off: the
// blasts, throws and fights of the earlier steps reach across the hall,
// and a soldier fighting the player in the open walks into them.
void keep_soldier_b_unhurt(bool on);
// The soldier's body ("demo_soldier") on the level's player, which has
// none: its collision form is what NPC bullets meet (its model is not
// drawn while the player looks through its eyes). put_off_soldier_body
// takes model and form off again.
void put_on_soldier_body(cplayer& player);
void put_off_soldier_body(cplayer& player);
demo_soldier_fight meet_demo_soldier_b(void (*frame)(), int frame_limit);
// "demo_combat: demo_soldier_b saw the player and came to danger", then
// "demo_combat: demo_soldier_b turned to the player, fired N bursts and
// reloaded once" and, when its bullets hurt the player, "demo_combat:
// demo_soldier_b saw the player and fired N bursts (M hits), reloaded once"
// and "demo_combat: the HUD marked soldier B's hits on the player (K
// direction markers at most)" (true when K is not 0); else lines saying how far it came ("demo_combat:
// demo_soldier_b's bullets never hurt the player in N bursts (...)", with
// what the player's body and its collision form were).
bool print_demo_soldier_fight(const demo_soldier_fight& fight);

} // namespace vfx
