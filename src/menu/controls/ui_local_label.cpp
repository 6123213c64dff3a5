/*
 * Draws captions that are looked up by key, and fades some of them in and out. The base label
 * keeps its drawn text in a cache and drops it when a caption is loaded or set. The fading label
 * stores one start time: visible() moves that time, and each draw turns the time since then into a
 * strength that scales the page's alpha. The strength comes from the engine clock, so it doesn't
 * depend on the frame rate.
 */
#include "menu/controls/ui_local_label.h"

#include "core/archive/u_archive.h"
#include "vEdiroz/engine/cengine.h"

namespace umainmenu {

namespace {

// The caption is the plain key only (no gamepad variant).
constexpr u32 flag_plain_caption = 0x200;

// Seconds since the engine's clocks started.
float engine_seconds()
{
    return float(engine.timing().real_ms() - engine_timing::start_ms) / 1000.0f;
}

} // namespace

// ---- the localized label ---------------------------------------------------------------

void ui_local_label::load(u_archive& archive)
{
    ui_control::load(archive);
    font.load(archive);
    archive.r_debug_info_impl(0, "caption", "choose");
    m_caption = locale{archive.r_str(0, "caption")};
    // The kind is worked out from the flags and isn't in the record, so save() writes the key
    // alone.
    m_caption.kind = test_flags(flag_plain_caption) ? locale::key_kind : locale::variants_kind;
    // Without the reset, a reloaded label could go on drawing the previous caption's text.
    m_text.reset();
}

void ui_local_label::save(u_archive& archive) const
{
    ui_control::save(archive);
    font.save(archive);
    archive.w_str(0, "caption", "choose", m_caption.key);
}

void ui_local_label::draw(float alpha)
{
    ui_control::draw(alpha);
    draw_faded(alpha);
}

void ui_local_label::draw_faded(float alpha)
{
    // The alignments are copied at each draw, so a value written straight into the font lasts only
    // until the next one.
    font.h_alignment = h_alignment();
    font.v_alignment = v_alignment();
    const _vec2<float> at = position();
    const _vec2<float> extent = ui_control::size();
    font.draw(m_text.of(m_caption), {at.x, at.y, extent.x, extent.y}, alpha);
}

u32 ui_local_label::font_color(u8 which) const
{
    switch (which) {
    case 0:
        return font.text_color;
    case 1:
        return font.sym_color;
    case 2:
        return font.symt_color;
    default:
        return 0;
    }
}

void ui_local_label::font_color(u8 which, u32 color)
{
    if (which == 0)
        font.text_color = color;
    else if (which == 1)
        font.sym_color = color;
    else if (which == 2)
        font.symt_color = color;
}

// ---- the fade ---------------------------------------------------------------------------------

void fade_timing::show(float now)
{
    if (start < 0.001f) {
        start = now;
        return;
    }
    // A show during the hold begins the hold again: with accrue 0.5 and now 10, start becomes 9.5.
    // During the fade-in neither range matches and the fade runs on.
    const float t = now - start;
    if (accrue < t && t < accrue + ttl)
        start = now - accrue;
    else if (accrue + ttl < t && t < accrue + ttl + falloff)
        start = now - (t - accrue - ttl);
}

void fade_timing::hide(float now)
{
    const float t = now - start;
    // An idle fade has nothing to hide, and one past its hold is already on its way out.
    if (start < 0.001f || t > accrue + ttl)
        return;
    // From the hold, the start moves so that the fade-out begins now. From the fade-in, the time
    // reached becomes the time left: with accrue and falloff both 1, hiding at t = 0.25 goes on
    // from strength 0.25.
    if (t > accrue)
        start = now - (accrue + ttl);
    else
        start = now - (accrue + ttl + falloff - t);
}

float fade_timing::factor(float now)
{
    if (start < 0.001f)
        return 0;
    const float t = now - start;
    // A phase of length 0 is over at once: no division by it.
    if (t < accrue)
        return t / accrue;
    if (t < accrue + ttl)
        return 1;
    // With accrue 0.5, ttl 2 and falloff 1, t = 3 is half a second into the fade-out and gives
    // 0.5.
    if (t < accrue + ttl + falloff)
        return 1 - (t - accrue - ttl) / falloff;
    // Back to idle, which lets the next show() start from the beginning.
    start = 0;
    return 0;
}

// ---- the fading label ------------------------------------------------------------------------

void ui_faded_label::load(u_archive& archive)
{
    ui_local_label::load(archive);
    fade.accrue = archive.r_fp32(0, "accrue");
    fade.ttl = archive.r_fp32(0, "ttl");
    fade.falloff = archive.r_fp32(0, "falloff");
    fade.start = 0;
}

void ui_faded_label::save(u_archive& archive) const
{
    ui_local_label::save(archive);
    archive.w_fp32(0, "accrue", "fp32", fade.accrue);
    archive.w_fp32(0, "ttl", "fp32", fade.ttl);
    archive.w_fp32(0, "falloff", "fp32", fade.falloff);
}

void ui_faded_label::visible(bool on)
{
    if (on)
        fade.show(engine_seconds());
    else
        fade.hide(engine_seconds());
}

void ui_faded_label::draw(float alpha)
{
    // Asked even when nothing will be drawn, since this call is also what ends a finished fade.
    const float strength = fade.factor(engine_seconds());
    if (strength > 0)
        draw_faded(alpha * strength);
}

} // namespace umainmenu
