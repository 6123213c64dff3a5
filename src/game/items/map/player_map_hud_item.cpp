/*
 * Puts the map's objective texts on the page of the view model in the hands, and carries the wick
 * and the pointer's animation channel along with it. The game side copies the item's texts in with
 * update_wms, and render_wms takes its own copy of them, so m_lock guards the hand-over between
 * the two. A render lays the copy out at a shrinking scale, queues it in the font and puts it out
 * under a transform built from page0 and page1. Those two matrices come from update_hud_state,
 * which has to run on a ready model before the text can sit on the page.
 */
#include "game/items/player_map_hud_item.h"

#include <algorithm>
#include <cmath>

#include "animation/skeleton/skeleton.h"
#include "animation/skeleton/skeleton_value.h"
#include "core/archive/u_archive.h"
#include "core/math/matrix4.h"
#include "game/items/map/map_texts.h"
#include "uRender/front/font.h"
#include "uRender/front/frame_math.h"
#include "uRender/front/server.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_camera.h"
#include "vEdiroz/window/window.h"

namespace {

constexpr const char* page_texture_name = "_mapright";
// The order matters: static_params::load takes the first two for the left page and the last two
// for the right one, corner 0 before corner 1.
constexpr const char* page_locators[4] = {"loc_left_page_0", "loc_left_page_1", "loc_right_page_0",
                                          "loc_right_page_1"};
// Font sizes and gaps in the record count in 768ths of the screen height, so a size of 24 at scale
// 1 is 24 / 768 = 0.03125 of the screen at any resolution.
constexpr float units_per_height = 768.0f;
constexpr float scale_step = 0.05f;
constexpr float scale_floor = 0.5f;

const uskeleton::skeleton_value* skeleton_of(const gtl::intrusive_ptr<urender::model>& model)
{
    uskeleton::skeleton* control = model ? model->control() : nullptr;
    return control && control->model ? control->model->skeleton.get() : nullptr;
}

u16 locator_id(const uskeleton::skeleton_value* skeleton, const char* name)
{
    return skeleton ? skeleton->attp_id(str_shared(name)) : player_map_hud_item::no_locator;
}

_matrix hud_projection(const engine_camera& camera, int mode, float custom_factor)
{
    // Any mode but 0 takes the engine's own factor and ignores custom_factor. Either factor
    // multiplies the camera's field of view, so a zoom of the camera carries over to the hands.
    const float factor = mode != 0 ? engine.hud_fov() : engine.hud_fov_custom(custom_factor);
    return urender::perspective(factor * camera.fov, camera.aspect, r_near_plane, camera.far_distance);
}

float text_size(const player_map_hud_item::text& t, const player_map_hud_item::static_params& record, float scale)
{
    const u8 size = t.type == 1 ? record.header_font_size : record.task_font_size;
    return float(size) * scale / units_per_height;
}

// The subtitle manager's font: left and bottom aligned, black.
class subtitle_page_font final : public player_map_hud_item::page_font {
public:
    // The settings land on the subtitle manager's own font object, not on a copy, so each render
    // makes them anew instead of relying on what the last user left.
    explicit subtitle_page_font(urender::font& font) : m_font(font)
    {
        m_font.set_h_alignment(urender::h_alignment(0));
        m_font.set_v_alignment(urender::v_alignment(0));
        m_font.set_color(player_map_hud_item::text_colour);
    }
    void size(float screen_fraction) override
    {
        m_font.set_sizei(screen_fraction, false);
        m_font.set_color(player_map_hud_item::text_colour);
    }
    u32 lay_out(const str_shared& string, const _vec4<float>& rect, float line_spacing,
                subtitle_manager::text_units& units) override
    {
        // The line count comes back through the last argument, and lay_out needs it to move down
        // the page; the call's return value is not used.
        u32 lines = 0;
        (void)subtitle_manager::get_subt_units(string, &m_font, rect, line_spacing, units, 0, &lines);
        return lines;
    }
    void draw(const subtitle_manager::text_unit& unit) override
    {
        // A unit may bring a font of its own; the page font serves those without one.
        urender::font* font = unit.font ? unit.font : &m_font;
        // The text goes through "%s" so that a percent sign in a translated string is printed and
        // not read as a format.
        font->outi(unit.x, unit.y, "%s", unit.text.c_str());
    }

private:
    urender::font& m_font;
};

} // namespace

void make_hud_proj(_matrix& out, int mode, float custom_factor)
{
    out = hud_projection(engine.camera(), mode, custom_factor);
}

// ---- the record --------------------------------------------------------------------------------

void player_map_hud_item::static_params::load(u_archive& in, const gtl::intrusive_ptr<urender::model>& model, u16)
{
    item.load(in, model);
    wick.load(in, model);
    urender::create_as_file(page_texture, page_texture_name);
    // The locators are looked up in the model's skeleton, so the model has to be loaded by now.
    // Without one all four become no_locator and the page matrices are left alone.
    const uskeleton::skeleton_value* skeleton = skeleton_of(model);
    left_page[0] = locator_id(skeleton, page_locators[0]);
    left_page[1] = locator_id(skeleton, page_locators[1]);
    right_page[0] = locator_id(skeleton, page_locators[2]);
    right_page[1] = locator_id(skeleton, page_locators[3]);
    header_font_size = in.r_u8(0, "header_font_size");
    header_offset = in.r_u8(0, "header_offset");
    task_font_size = in.r_u8(0, "task_font_size");
    task_offset = in.r_u8(0, "task_offset");
    line_spacing = in.r_u8(0, "line_spacing");
}

void player_map_hud_item::static_params::save(u_archive& out) const
{
    // The page texture and the locators are not written: load gets them from fixed names and the
    // model.
    item.save(out);
    wick.save(out);
    out.w_u8(0, "header_font_size", "u8", header_font_size);
    out.w_u8(0, "header_offset", "u8", header_offset);
    out.w_u8(0, "task_font_size", "u8", task_font_size);
    out.w_u8(0, "task_offset", "u8", task_offset);
    out.w_u8(0, "line_spacing", "u8", line_spacing);
}

// ---- the view model ----------------------------------------------------------------------------

void player_map_hud_item::on_load_static_data()
{
    // Set ahead of the two base steps, so that they find the record's item part in place; null
    // without a record.
    item_params = params ? &params->item : nullptr;
    chud_item::on_load_static_data();
    lighters_wick::on_load_static_data();
}

void player_map_hud_item::init()
{
    chud_item::init();
    const int seq = find_seq_action(str_shared("arrow"));
    const int channel = seq >= 0 ? add_channel(u32(seq), 0, 0, 0xFFFFFFFF, serializable_callback()) : -1;
    // 0xFFFFFFFF stands for no channel, both when the model has no "arrow" action and when the
    // channel was not given. deinit tests for it before removing.
    m_pointer_channel = channel >= 0 ? u32(channel) : 0xFFFFFFFF;
}

void player_map_hud_item::deinit()
{
    // Undone in the reverse order of init: the channel goes while the base part is still up, and
    // the index is cleared so that a second deinit removes nothing.
    if (m_pointer_channel != 0xFFFFFFFF)
        remove_channel(m_pointer_channel, 3.4028235e37f);
    m_pointer_channel = 0xFFFFFFFF;
    chud_item::deinit();
}

void player_map_hud_item::update_hud_state()
{
    // Comes before the early return, so the wick is updated even when the model has no skeleton
    // control.
    update_wick();
    uskeleton::skeleton* control = hud_model ? hud_model->control() : nullptr;
    if (!control || !params)
        return;
    // A missing locator keeps the matrix of before rather than reading a transform by a bad index.
    if (params->right_page[0] != no_locator)
        page0 = matrix4::from_43T(control->attp_transform(params->right_page[0], 0));
    if (params->right_page[1] != no_locator)
        page1 = matrix4::from_43T(control->attp_transform(params->right_page[1], 0));
}

void player_map_hud_item::hud_render(hud_renderstate& state)
{
    chud_item::hud_render(state);
    lighters_wick::hud_render(state);
}

// ---- the texts ---------------------------------------------------------------------------------

void player_map_hud_item::update_wms(const map_texts& from)
{
    threading::scoped_lock<threading::spin_lock> hold(m_lock);
    // The first call fills the list even if the source reports no change, since a new view model
    // starts with none; later calls copy only after a change.
    if (m_texts_filled && !from.changed())
        return;
    m_texts_filled = true;
    m_texts.clear();
    for (const map_text& each : from.texts()) {
        text copy;
        copy.key = each.key;
        copy.shown = locale{.key = each.key, .flags = 0, .kind = locale::key_kind};
        copy.type = each.type;
        copy.order = each.order;
        if (!m_texts.push_back(copy))
            break;
    }
}

void player_map_hud_item::retranslate()
{
    threading::scoped_lock<threading::spin_lock> hold(m_lock);
    ++m_text_generation;
    for (text& each : m_texts) {
        each.shown = locale{.key = each.key, .flags = 0, .kind = locale::key_kind};
        each.shown.found = false;
    }
}

u32 player_map_hud_item::text_count() const
{
    threading::scoped_lock<threading::spin_lock> hold(m_lock);
    return m_texts.size();
}

str_shared player_map_hud_item::shown_string(const text& t)
{
    const str_shared value = t.shown.value();
    // The key is shown only when the lookup failed and gave nothing. A translation that was found
    // but is empty stays empty.
    return t.shown.found || value.size() != 0 ? value : t.key;
}

float player_map_hud_item::lay_out(u_vector<text>& texts, const static_params& record, page_font& font)
{
    float scale = 1.0f;
    for (u32 pass = 0; pass < max_passes; ++pass) {
        float y = first_y;
        for (u32 i = 0; i < texts.size(); ++i) {
            text& t = texts[i];
            const float size = text_size(t, record, scale);
            font.size(size);
            // The gap goes between texts, not above the first, and does not shrink with the scale;
            // only the glyphs do.
            if (i != 0)
                y += float(t.type == 1 ? record.header_offset : record.task_offset) / units_per_height;
            // y counts down from 0 while the font's rectangle starts at -1, hence y - 1.
            t.lines = font.lay_out(shown_string(t), {-1.0f, y - 1.0f, 2.0f, 2.0f}, float(record.line_spacing),
                                   t.units);
            // size is a fraction of the screen height but y spans 2 for a full screen, so it is
            // doubled: two lines of size 24 at scale 1 move y by 0.03125 * 2 * 2 = 0.125.
            y += size * 2.0f * float(t.lines);
        }
        if (y < fit_height)
            return scale;
        scale -= scale_step;
        // A page that fits returns a scale above the floor, so a result below the floor means that
        // no pass fitted.
        if (!(scale > scale_floor))
            break;
    }
    // Never fitted: the last pass's places at just under the floor.
    return std::min(scale, std::nextafter(scale_floor, 0.0f));
}

u32 player_map_hud_item::draw(const u_vector<text>& texts, const static_params& record, float scale, page_font& font)
{
    u32 drawn = 0;
    for (const text& t : texts) {
        // The font keeps a single size, and lay_out left it at that of the last text, so each text
        // sets its own again.
        font.size(text_size(t, record, scale));
        for (const subtitle_manager::text_unit& unit : t.units)
            if (unit.text.size() != 0) {
                font.draw(unit);
                ++drawn;
            }
    }
    return drawn;
}

_matrix player_map_hud_item::page_transform(const engine_camera& camera) const
{
    // The second corner seen from the first one's frame; its x is the page's width whichever way
    // the page is turned in the hands.
    const _vector far_corner = transform4(page1.c, matrix4::inverse(page0));
    const float width = std::fabs(far_corner.x);
    const float screen_w = float(std::max(1u, engine.window().width()));
    const float screen_h = float(std::max(1u, engine.window().height()));
    // The font's pixels to the page's unit square, then the page's width.
    const _matrix pixels = {{width / screen_w, 0, 0, 0}, {0, width / screen_h, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    // Applied left to right: pixels to page, page to model, model to world, then view and
    // projection. With a 1920 by 1080 window and a page 0.2 wide, pixel (960, 540) lands at (0.1,
    // 0.1) on the page.
    const _matrix to_screen =
        matrix4::mul(transform, matrix4::mul(camera.view_matrix, hud_projection(camera, 1, 1.0f)));
    return matrix4::mul(pixels, matrix4::mul(page0, to_screen));
}

void player_map_hud_item::render_wms(const engine_camera& camera)
{
    if (engine.language_changing() || !g_render || !params)
        return;
    urender::font* font = subtitle_manager::font(subtitle_manager::font_regular);
    const _matrix onto_page = page_transform(camera);
    // The draw lays out and draws its own copy: the game thread may copy
    // new texts in meanwhile.
    u_vector<text> shown;
    {
        threading::scoped_lock<threading::spin_lock> hold(m_lock);
        for (const text& each : m_texts)
            if (!shown.push_back(each))
                break;
    }
    if (font && !shown.empty()) {
        subtitle_page_font page(*font);
        const float scale = lay_out(shown, *params, page);
        (void)draw(shown, *params, scale, page);
        // Set after the strings are queued and before font->render, which puts them out under the
        // page's transform.
        g_render->switch_to_2d(&onto_page);
        font->render(urender::font::rendermode(1), 0);
    }
    // Also reached when there was nothing to draw, so the page's transform is not left on for
    // whatever is drawn next.
    g_render->switch_to_2d(nullptr);
}
