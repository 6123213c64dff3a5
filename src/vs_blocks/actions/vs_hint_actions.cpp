/*
 * Turns block activation into calls on the subtitle manager and the HUD, and deactivation into the
 * calls that undo them. Hints go through the subtitle manager after a check of the block's flags
 * and the game's switches, while game news goes to the HUD, when there is one. The screen text
 * block draws nothing here; it holds its record and an active flag and signals its outputs.
 */
#include "vs_blocks/actions/vs_hint_actions.h"

#include <cmath>

#include "core/archive/archive_fields.h"
#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "objects/base/uobject.h"
#include "uRender/fonts/subtitle_manager.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/igame_hud.h"
#include "vs_blocks/call_targets.h"
#include "vs_blocks/refs/target_ref.h"

namespace vs {

namespace {

igame_hud* game_hud()
{
    // Null both before a game exists and while the game has no HUD, so callers test the result.
    return g_game ? g_game->hud : nullptr;
}

} // namespace

bool is_quick_hints_enabled()
{
    return g_quick_hints != 0;
}

// ---- independent screen text -------------------------------------------------------

void action_text_hud_ind::enumerate_output_pins(output_enumerator each)
{
    each(finish, "finish");
    each(show_text, "Show text");
    each(hide_text, "Hide text");
}

void action_text_hud_ind::on_deactivate()
{
    // The flag is cleared last, so whatever runs inside on_end still sees the block as active.
    on_end();
    active = false;
}

void action_text_hud_ind::load_dynamic(u_archive& in, u16 version)
{
    base_action::load_dynamic(in, version);
    if (!load_text_hud(in))
        rlog("!G script [%s]: damaged screen text, defaults kept", dbg_script());
}

void action_text_hud_ind::save_dynamic(u_archive& out) const
{
    base_action::save_dynamic(out);
    save_text_hud(out);
}

// ---- hint ----------------------------------------------------------------------------

bool action_hint::allowed() const
{
    // Bit 1 overrides both switches below: flags 0x3 always passes, while the default 0x1 depends
    // on them.
    if (flags & 0x2)
        return true;
    if (!is_quick_hints_enabled())
        return false;
    // With no game object, ranger mode counts as off and the hint is allowed.
    return !(g_game && g_game->is_ranger_mode_active());
}

void action_hint::on_activate()
{
    action::on_activate();
    if (allowed())
        subtitle_manager::show_hint(hint, rect, (flags & 0x1) != 0);
}

void action_hint::on_deactivate()
{
    action::on_deactivate();
    // Hides without asking allowed(), so a hint shown before a switch changed still comes down.
    subtitle_manager::hide_hint(hint);
}

void action_hint::load_dynamic(u_archive& in, u16 version)
{
    action::load_dynamic(in, version);
    const str_shared key = archive_fields::r_reference(in, 0, "hint", "choose");
    const u8 stored_flags = in.r_bool8(0, "flags0");
    const float x = in.r_fp32(0, "x");
    const float y = in.r_fp32(0, "y");
    const float width = in.r_fp32(0, "width");
    const float height = in.r_fp32(0, "height");
    if (in.failed()) {
        rlog("!G script [%s]: damaged hint, defaults kept", dbg_script());
        return;
    }
    hint = locale{key};
    // Only bits 0 to 2 are kept: a stored 0x0D becomes 0x05.
    flags = stored_flags & 0x7;
    // The last two components are a size, not a corner: the default {256, 100, 512, 300} reaches
    // to x 768 and y 400.
    rect = {x, y, width, height};
}

void action_hint::save_dynamic(u_archive& out) const
{
    action::save_dynamic(out);
    out.w_str(0, "hint", "choose", hint.key);
    out.w_bool8_bits(0, "flags0", "bool8", flags);
    out.w_fp32(0, "x", "fp32", rect.x);
    out.w_fp32(0, "y", "fp32", rect.y);
    out.w_fp32(0, "width", "fp32", rect.z);
    out.w_fp32(0, "height", "fp32", rect.w);
}

// ---- hints available -----------------------------------------------------------------

void action_hints_available::on_activate()
{
    subtitle_manager::hints_available(true);
    finish.signal();
}

void action_hints_available::on_deactivate()
{
    subtitle_manager::hints_available(false);
    finish.signal();
}

// ---- game news -----------------------------------------------------------------------

void action_game_news::on_activate()
{
    const gtl::weak_ptr<uobject> first = target_ref::get_target(target, 0, 0, 0);
    const uobject* object = first.get();
    if (!object || !object->is_alive())
        return;
    if (igame_hud* hud = game_hud())
        hud->start_game_news(first);
}

void action_game_news::on_deactivate()
{
    if (igame_hud* hud = game_hud())
        hud->end_game_news();
}

void action_game_news::unlink()
{
    // Runs before the base lets go of the graph, and whether or not on_activate got as far as
    // starting the news.
    on_deactivate();
    action::unlink();
}

} // namespace vs
