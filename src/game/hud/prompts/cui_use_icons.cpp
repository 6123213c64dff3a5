/*
 * Shows the icons of one or two named actions, with a hint text and a weapon model placed beside
 * them, until they are taken down or their time runs out. activate looks the action names up in
 * the loaded icon list and stores their indices; draw copies those indices under the lock and lays
 * out the hint and the model from the rectangles of the icons it has drawn. Since the active list
 * holds indices, the icon list must not change while a prompt is up. The weapon is held weakly, so
 * it may disappear between frames, and drawing copes with that.
 */
#include "game/hud/prompts/cui_use_icons.h"

#include <algorithm>
#include <cmath>

#include "core/archive/u_archive.h"
#include "game/hud/prompts/prompt_records_local.h"
#include "core/log/log.h"
#include "core/math/constants.h"
#include "menu/menu_manager.h"
#include "objects/base/uobject.h"
#include "uRender/front/server.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/services/locale.h"

namespace {

using hud_prompts::read_records;
using hud_prompts::record_format;

// The layout's coordinate space; sizes are divided by it to become shares of the screen.
constexpr float design_width = 1024, design_height = 768;

u32 now_ms()
{
    return engine.timing().engine_time();
}

bool ranger_mode()
{
    return g_game && g_game->is_ranger_mode_active();
}


// Names compare by identity; an empty name equals an empty name however it
// was made.
bool same_name(const str_shared& a, const str_shared& b)
{
    return a == b || (a.size() == 0 && b.size() == 0);
}

// Rounds to the nearest step, so 0.5 gives 128. The clamp comes before the cast because converting
// a float outside the byte range is undefined.
u8 alpha_byte(float alpha)
{
    return u8(std::clamp(std::trunc(alpha * 255.0f + 0.5f), 0.0f, 255.0f));
}

// Takes the bytes as alpha, red, green, blue and returns red, green, blue, alpha: 0x80FF0000
// becomes {1, 0, 0, 0.502}.
_vector colour_vector(u32 argb)
{
    return {float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f, float(argb & 0xFF) / 255.0f,
            float(argb >> 24) / 255.0f};
}

// The model must not be null, as its bounding box is read here. A counted reference is held for
// the length of the call.
void render_model(urender::model* model, const urender::shader_ptr& shader, const _vec2<float>& at,
                  const _vec2<float>& size, u32 colour)
{
    const gtl::intrusive_ptr<urender::model> held(model);
    g_render->ui_model(model->bounding_box, m4f_identity, 1.0f, true, held, shader, colour_vector(colour),
                       {at.x, at.y, size.x, size.y}, 1.0f);
}

} // namespace

cui_use_icons::cui_use_icons()
{
    // Without a renderer the shader stays unset; draw_weapon_model then returns before using it.
    if (g_render)
        m_model_shader = g_render->create_shader("ui_model/dirt2=1", "ui\\ui_inventory_2", nullptr,
                                                 urender::new_variation, "unknown");
}

// ---- the section -------------------------------------------------------------------

void cui_use_icons::load(u_archive& archive)
{
    alpha = archive.r_fp32(0, "alpha");
    if (u_archive_ptr hint = archive.do_r_section(0, "use_hint"))
        use_hint.load(*hint);
    // Set after the hint is loaded, so these alignments override whatever the archive holds.
    use_hint.h_alignment = 0;
    use_hint.v_alignment = 2;
    use_hint_text = archive.r_str(0, "use_hint_text");
    wpn_size = archive.r_vec2f(0, "wpn_size");
    wpn_offset = archive.r_fp32(0, "wpn_offset");
    hint_offset = archive.r_fp32(0, "hint_offset");
    read_records(archive, "ranger_icons", ranger_icons,
                 [](u_archive& row, str_shared& name) { name = row.r_str(0, "name"); });
    read_records(archive, "icons", icons, [](u_archive& row, action_icon& icon) {
        icon.icon.load(row);
        icon.action_name = row.r_str(0, "action_name");
    });
}

void cui_use_icons::save(u_archive& archive) const
{
    archive.w_fp32(0, "alpha", "fp32", alpha);
    if (u_archive_ptr hint = archive.do_w_section(0, "use_hint", "section"))
        use_hint.save(*hint);
    archive.w_str(0, "use_hint_text", "stringz", use_hint_text);
    archive.w_vec2f(0, "wpn_size", "vec2f", wpn_size);
    archive.w_fp32(0, "wpn_offset", "fp32", wpn_offset);
    archive.w_fp32(0, "hint_offset", "fp32", hint_offset);
    {
        // The block ends the first array's writer before the second array is begun.
        auto rows = archive.w_array(0, "ranger_icons", record_format, ranger_icons.size());
        for (const str_shared& name : ranger_icons)
            (*rows->next())->w_str(0, "name", "stringz", name);
    }
    auto rows = archive.w_array(0, "icons", record_format, icons.size());
    for (const action_icon& icon : icons) {
        u_archive& row = **rows->next();
        icon.icon.save(row);
        row.w_str(0, "action_name", "stringz", icon.action_name);
    }
}

bool cui_use_icons::has_weapon() const
{
    // Turns false by itself once the weapon object is gone, without a deactivate.
    return m_weapon.get() != nullptr;
}

// ---- showing and hiding ------------------------------------------------------------

bool cui_use_icons::ranger_allows(const str_shared& action) const
{
    // An absent action is no obstacle: a prompt with a single action leaves the other name empty.
    if (action.size() == 0)
        return true;
    return std::find(ranger_icons.begin(), ranger_icons.end(), action) != ranger_icons.end();
}

// The first match wins, and `index` is written only on a match. The pointer leads into the icon
// list and is good only until that list changes.
const cui_use_icons::action_icon* cui_use_icons::icon_named(const char* name, u32* index) const
{
    const str_shared wanted(name);
    for (u32 i = 0; i < icons.size(); ++i)
        if (icons[i].action_name == wanted) {
            if (index)
                *index = i;
            return &icons[i];
        }
    return nullptr;
}

bool cui_use_icons::find_active_icon(const str_shared& name)
{
    if (name.size() == 0)
        return false;
    u32 index = 0;
    if (!icon_named(name.c_str(), &index))
        return false;
    // Only a name that has an icon makes the prompt visible; an unknown one leaves it hidden.
    m_visible = 1;
    m_active.push(index);
    return true;
}

// A gas mask taken or swapped alone shows the weapon icon of the same
// action first and no weapon model.
void cui_use_icons::add_gasmask_weapon_icon()
{
    // Entry 0 exists because activate calls this only with exactly one active icon.
    const str_shared& only = icons[m_active[0]].action_name;
    const char* paired = only == str_shared("gasmask_take")      ? "weapon_take"
                         : only == str_shared("gasmask_replace") ? "weapon_replace"
                                                                 : nullptr;
    if (!paired)
        return;
    u32 index = 0;
    if (icon_named(paired, &index))
        m_active.push(index);
    // The gas mask is entry 0 and the weapon icon entry 1, so starting at 1 makes draw's loop show
    // the weapon icon; draw then places entry 0 to the right of it.
    m_first_drawn = 1;
    m_weapon = gtl::weak_ptr<uobject>();
}

void cui_use_icons::activate(const str_shared& action1, const str_shared& action2, int timed)
{
    // Both actions must be allowed; otherwise the request is dropped whole and a prompt already up
    // stays.
    if (ranger_mode() && (!ranger_allows(action1) || !ranger_allows(action2)))
        return;
    // A repeated request changes nothing, the expiry included, so a timed prompt asked for every
    // frame still ends at its first deadline.
    if (m_visible && timed == m_timed && same_name(action1, m_action1) && same_name(action2, m_action2))
        return;
    // Held over the whole rebuild, so the copy draw takes under the same lock is not a half-filled
    // list.
    threading::scoped_lock<threading::spin_lock> hold(lock);
    // A named first action keeps the weapon already set; an empty one drops it.
    deactivate(action1.size() == 0);
    m_timed = timed;
    if (timed != 0)
        m_expiry = now_ms() + timed_lifetime_ms;
    if (find_active_icon(action1))
        m_action1 = action1;
    if (find_active_icon(action2))
        m_action2 = action2;
    if (m_active.size() == 1)
        add_gasmask_weapon_icon();
}

// Takes no lock itself: activate and draw call it with `lock` already held.
void cui_use_icons::deactivate(int clear_weapon)
{
    m_active.count = 0;
    m_action1 = str_shared();
    m_action2 = str_shared();
    if (clear_weapon)
        m_weapon = gtl::weak_ptr<uobject>();
    m_visible = 0;
    m_timed = 0;
    m_first_drawn = 0;
}

// ---- drawing -----------------------------------------------------------------------

u32 cui_use_icons::icon_colour(u32 position, const active_list& drawn, u8 first) const
{
    // Only timed prompts are marked red.
    if (m_timed == 0)
        return white;
    if (drawn.size() == 1) {
        const uobject* weapon = m_weapon.get();
        return !weapon ? red : white;
    }
    // In an ordinary timed pair the second icon is the red one. With `first` at 1, position 1 is
    // the weapon icon added for a gas mask and stays white; draw colours the mask itself.
    if (position == 1)
        return first == 0 ? red : white;
    return white;
}

void cui_use_icons::draw_hint(float depth, float right) const
{
    _matrix placed;
    g_render->get_2d_matrix(placed);
    // All four rows are scaled alike, so the division by w cancels the factor and the text keeps
    // its place on screen while w grows with depth.
    for (_vector* row : {&placed.i, &placed.j, &placed.k, &placed.c})
        row->x *= depth, row->y *= depth, row->z *= depth, row->w *= depth;
    g_render->switch_to_2d(&placed);
    // The box begins at the icons' right edge and is centred vertically: a wpn_size.y of 168 gives
    // (768 - 168) / 2 = 300.
    use_hint.draw(locale{use_hint_text}.value(), {right, (design_height - wpn_size.y) * 0.5f, hint_offset, wpn_size.y}, alpha);
    g_render->switch_to_2d(nullptr);
}

void cui_use_icons::draw_replaced_weapon(float depth, float right, float top) const
{
    const uobject* weapon = m_weapon.get();
    urender::model* model = weapon ? weapon->get_ui_entity_model() : nullptr;
    if (model)
        draw_weapon_model(model, m_model_shader, right + wpn_offset, top + 0.5f * wpn_size.y, wpn_size.x,
                          wpn_size.y, alpha, 1, 1, depth);
}

void cui_use_icons::draw(float depth, int full)
{
    if (!m_visible)
        return;
    // The signed difference survives the clock's wrap: an expiry of 0xFFFFFFFB and a time of 5
    // differ by 10, so the prompt has expired.
    if (m_timed != 0 && s32(now_ms() - m_expiry) > 0) {
        threading::scoped_lock<threading::spin_lock> hold(lock);
        deactivate(1);
        return;
    }
    lock.lock();
    // Drawing works on this copy, so the spin lock is held for two assignments and not for the
    // render calls.
    const active_list drawn = m_active;
    const u8 first = m_first_drawn;
    lock.unlock();

    // Start values for the max and min below; with no icon drawn they remain 0 and 768.
    float right = 0, top = design_height;
    bool hint_allowed = true;
    for (u32 i = first; i < drawn.size(); ++i) {
        const action_icon& entry = icons[drawn[i]];
        if (entry.action_name == str_shared("door_closed"))
            hint_allowed = false;
        entry.icon.draw_shadowed(alpha, depth, 0.5f, icon_colour(i, drawn, first));
        // The second icon of an ordinary pair is drawn but not measured: the hint and the weapon
        // model are placed by the first one.
        if (i == 1 && first == 0)
            break;
        right = std::max(right, entry.icon.rect.x + entry.icon.rect.width);
        top = std::min(top, entry.icon.rect.y);
    }
    if (!full)
        return;
    if (umainmenu::quick_hints_enabled() && m_timed == 0 && hint_allowed && g_render)
        draw_hint(depth, right);
    if (first == 1 && drawn.size() > 0) {
        // A copy is moved, so the loaded icon keeps its own position. With right at 500 and a
        // width of 80 it lands at x = 520.
        ui_item moved = icons[drawn[0]].icon;
        moved.rect.x = right + 0.25f * moved.rect.width;
        moved.rect.y = top;
        moved.draw_shadowed(alpha, depth, 0.5f, m_timed != 0 ? red : white);
    } else if (g_render) {
        draw_replaced_weapon(depth, right, top);
    }
}

void draw_weapon_model(urender::model* model, const urender::shader_ptr& shader, float x, float y, float w, float h,
                       float alpha, int bright, int shadow, float depth)
{
    (void)depth;
    if (alpha < 0.001f || !model || !g_render)
        return;
    // A width of 256 becomes 256 * 0.9 / 1024 = 0.225 of the screen.
    const _vec2<float> size{w * 0.9f / design_width, h * 0.9f / design_height * 0.7f};
    const u32 a = u32(alpha_byte(alpha)) << 24;
    const u32 model_colour = a | (bright ? 0xFFFFFFu : 0xAA4C0Cu);
    // The shadow is the same model in black at half the alpha, one unit right and down. It goes
    // first so that the model is drawn over it.
    if (shadow)
        render_model(model, shader, ui_item::client_to_normal(x + 1, y + 1), size,
                     u32(alpha_byte(alpha * 0.5f)) << 24);
    render_model(model, shader, ui_item::client_to_normal(x, y), size, model_colour);
}
