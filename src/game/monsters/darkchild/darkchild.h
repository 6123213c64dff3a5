#pragma once
// darkchild: the dark child ("DARKCHILD"), a woman (game/npc/woman/woman.h)
// that idles in one of two styles, drawn at random when its level data is
// read and again at each "idle2walk" signal, and shown through its
// skeleton's animation parameter "mode" (0 for the first style, 1 for the
// second; a skeleton without the parameter shows nothing, the style is
// drawn and saved all the same). It thinks with darkchild_brain_unit
// (darkchild_brain_unit.h), made before the woman's construction step.
//
// Save state: the body's, then "_idle_mode" (bool). Level data: the body's.
//
// Threads: the thread that updates the body.

#include "game/npc/woman/woman.h"

class darkchild : public woman {
public:
    iconstructable* _construct() override;
    void load_dynamic(u_archive& in, u16 version) override;
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;
    void on_signal(const str_shared& signal) override;

    // Which idle style a draw of the game's generator gives: the first
    // (true) when bit 16 of its new state, the draw's lowest bit, is 0.
    static bool idle_mode_of(u32 draw) { return (draw & 1u) == 0; }
    // Draws the idle style and shows it.
    void draw_idle_mode();

    // The skeleton's "mode" parameter (0xFFFF: none), found with the level
    // data.
    u16 mode_param = 0xFFFF;
    bool idle_mode = true;
};
