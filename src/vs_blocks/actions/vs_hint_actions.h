#pragma once
// The blocks that put words on the player's screen or switch screen
// messages on and off.
//
//   "actions/engine/text_hud_ind"  action_text_hud_ind: carries one screen
//       text record (text_hud_record.h) for itself. Active from its
//       activation (which leaves finish_sig as it is) to its deactivation
//       (which ends it, so "finish" fires on the first deactivation after
//       a load only). A display's on_start fires "Show text", on_finish
//       "Hide text". Outputs "finish", "Show text", "Hide text".
//   "actions/hint"  action_hint: shows the localized "hint" in the design
//       rectangle "x", "y", "width", "height" through the subtitle manager,
//       with its background frame when flag 0 is set. Unless flag 1 is set
//       nothing shows while quick hints are off ("g_quick_hints" 0) or the
//       game's ranger mode is on. Deactivation hides that hint. Never
//       finishes. Level data "hint" ("choose"), "flags0" (bool8, bits 0 to
//       2), then the four fp32.
//   "actions/engine/hints available"  action_hints_available: activation
//       allows hints, deactivation forbids them (clearing the hint shown);
//       both fire "finish" each time.
//   "actions/engine/game news"  action_game_news: activation starts the
//       HUD's game news on the first target when it lives; deactivation,
//       and the graph letting go, end it. Never finishes.
//
// Damaged level data keeps the defaults, with one "!G" line. Game thread.

#include "core/math/vector.h"
#include "objects/vs/vs_action.h"
#include "vEdiroz/services/locale.h"
#include "vs_blocks/actions/text_hud_record.h"

namespace vs {

// Whether quick hints are on ("g_quick_hints" non-zero).
bool is_quick_hints_enabled();

class action_text_hud_ind : public base_action, public iaction_text_hud {
public:
    pin_output show_text;
    pin_output hide_text;
    bool active = false;

    action_text_hud_ind() { has_deactivate = true; }

    void enumerate_output_pins(output_enumerator each) override;
    iaction_text_hud* dcast_iaction_text_hud() override { return this; }
    block* dcast_action_text_hud() override { return this; }

    void on_activate() override { active = true; }
    void on_deactivate() override;
    void on_start() override { show_text.signal(); }
    void on_finish() override { hide_text.signal(); }

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

class action_hint : public action {
public:
    // (x, y, width, height) in the 1024 by 768 design space.
    _vec4<float> rect{256, 100, 512, 300};
    locale hint;
    // Flag 0 background frame, flag 1 shown whatever the switches, flag 2
    // kept only.
    u8 flags = 0x1;

    action_hint() : action(true) {}

    void on_activate() override;
    void on_deactivate() override;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

private:
    bool allowed() const;
};

class action_hints_available : public action {
public:
    action_hints_available() : action(true) {}

    void on_activate() override;
    void on_deactivate() override;
};

class action_game_news : public action {
public:
    void on_activate() override;
    void on_deactivate() override;
    void unlink() override;
};

} // namespace vs
