// The subtitle manager's one hint: shown and hidden by script blocks on the
// game thread, faded by the HUD's frame step, drawn by the HUD on the main
// thread. Every field below is read and written under s_lock.

#include <cstdio>

#include "core/threading/mutex.h"
#include "uRender/fonts/subtitle_manager.h"
#include "uRender/fonts/subtitle_manager_local.h"
#include "uRender/front/font.h"

namespace subtitle_manager {

namespace {

struct hint_state {
    hint_view view;
    // 1 fading in (or held), -1 fading out.
    int direction = 0;
};

threading::spin_lock s_lock;
hint_state s_hint;
bool s_available = true;
hint_context* s_context = nullptr;

u8 current_difficulty()
{
    return s_context ? s_context->difficulty() : 0;
}

bool ranger_difficulty(u8 difficulty)
{
    return difficulty == 3 || difficulty == 4;
}

// The key the hint is shown under at the current difficulty.
str_shared shown_key(const locale& hint)
{
    if (!ranger_difficulty(current_difficulty()))
        return hint.key;
    // A null key is formatted as an empty string. "ranger_" takes 7 characters, so a key of up to
    // 504 fits the buffer with its terminator; a longer one gives an empty key instead of a cut
    // one.
    char key[512];
    const int length = std::snprintf(key, sizeof key, "ranger_%s", hint.key.c_str() ? hint.key.c_str() : "");
    if (length < 0 || length >= int(sizeof key))
        return str_shared();
    return str_shared(key);
}

} // namespace

void install_hint_context(hint_context* context)
{
    s_context = context;
}

void show_hint(const locale& hint, const _vec4<float>& rect, bool background)
{
    if (s_context && !s_context->game_ui_enabled())
        return;
    const bool ranger = ranger_difficulty(current_difficulty());
    const locale shown{shown_key(hint), hint.flags, hint.kind};
    // The text is looked up only for its effect on found, so the lookup has to come before the
    // test.
    if (ranger) {
        (void)shown.value();
        if (!shown.found)
            return;
    }
    threading::scoped_lock<threading::spin_lock> hold(s_lock);
    if (!s_available)
        return;
    _vec4<float> placed = rect;
    if (placed.z <= 1)
        placed.z = default_hint_width;
    // Opacity restarts at 0 even when this replaces a visible hint or shows the same one again.
    s_hint.view = hint_view{true, shown.key, placed, background, 0};
    s_hint.direction = 1;
}

void hide_hint(const locale& hint)
{
    const str_shared key = shown_key(hint);
    threading::scoped_lock<threading::spin_lock> hold(s_lock);
    // Only the direction turns here; the view stays until step_hint has faded it to 0, so the draw
    // still has its key and rectangle.
    if (s_hint.view.shown && s_hint.view.key == key)
        s_hint.direction = -1;
}

void hints_available(bool available)
{
    threading::scoped_lock<threading::spin_lock> hold(s_lock);
    s_available = available;
    // Drops the hint at once, without a fade.
    if (!available)
        s_hint = hint_state{};
}

bool hints_available()
{
    threading::scoped_lock<threading::spin_lock> hold(s_lock);
    return s_available;
}

void clear_hint()
{
    threading::scoped_lock<threading::spin_lock> hold(s_lock);
    s_hint = hint_state{};
}

void step_hint(float seconds)
{
    threading::scoped_lock<threading::spin_lock> hold(s_lock);
    if (!s_hint.view.shown)
        return;
    float& alpha = s_hint.view.alpha;
    // A full fade takes 0.5 seconds, so a step of 0.1 moves the opacity by 0.2.
    alpha += float(s_hint.direction) * seconds / hint_fade_seconds;
    if (alpha > 1)
        alpha = 1;
    // The direction is tested too because a hint just shown also has opacity 0 and must survive a
    // step of zero seconds.
    if (alpha <= 0 && s_hint.direction < 0)
        s_hint = hint_state{};
    else if (alpha < 0)
        alpha = 0;
}

hint_view current_hint()
{
    threading::scoped_lock<threading::spin_lock> hold(s_lock);
    return s_hint.view;
}

void render_hint()
{
    // Works on a copy, so the lock is not held during layout and drawing.
    const hint_view hint = current_hint();
    if (!hint.shown || hint.alpha <= 0)
        return;
    // Opacity goes in the top byte over white: 0.5 gives 127, hence 0x7FFFFFFF.
    const u32 color = u32(hint.alpha * 255) << 24 | 0x00FFFFFFu;
    // Sizes are set before the layout, which measures words at the fonts' current size.
    set_hint_fonts(hint_font_size / design_height, 1.3f, color);
    urender::font* regular = font(font_regular2);
    text_units units;
    get_hint_units(locale{hint.key}.value(), regular, get_irect(hint.rect), hint_line_spacing(), urender::h_left,
                   urender::v_top, units);
    // The text is passed as an argument to "%s", so a percent sign in it is not read as a format.
    for (const text_unit& unit : units)
        if (unit.font && unit.text.size() != 0)
            unit.font->outi(unit.x, unit.y, "%s", unit.text.c_str());
    render_hint_fonts(units);
}

} // namespace subtitle_manager
