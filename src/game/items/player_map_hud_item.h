#pragma once
// player_map_hud_item: the view model of the player's map (map/player_map.h):
// the arms holding the map, the lighter's flame (a lighters_wick), the
// pointer's channel (the motion "arrow", steered by the parameter
// "pointer") and the objective texts, drawn each frame onto the right page
// between the locators "loc_right_page_0" (the page's corner and axes) and
// "loc_right_page_1" (its far corner along x: the page's width).
//
// Record, after the hud item's and the wick's: "header_font_size",
// "header_offset", "task_font_size", "task_offset" (1/768 units of the
// screen's height) and "line_spacing"; loading also makes the page's
// texture "_mapright" and looks the page locators up.
//
// The texts: laid out from scale 1 down by 0.05 a pass until they fit
// within 1.7 of the page's normalised height, ten passes at most; a list
// that never fits is drawn at just under 0.5 at the last pass's places.
// Each later text takes its type's space before it; a key the string
// table lacks draws the key itself.
//
// Threads: the game thread (the map's update) copies the map's texts in (update_wms) and the
// HUD's retranslate runs there too; the main thread draws them
// (render_wms). All three hold `m_lock` for the whole copy, redraw or
// retranslation, and the draw lays out and draws only its own copy.

#include "core/containers/u_vector.h"
#include "core/math/matrix.h"
#include "core/strings/str_shared.h"
#include "core/threading/mutex.h"
#include "core/types.h"
#include "game/items/left_hand/lighters_wick.h"
#include "objects/base/chud_item.h"
#include "uRender/fonts/subtitle_manager.h"
#include "uRender/front/texture.h"
#include "vEdiroz/services/locale.h"

class map_texts;
struct engine_camera;

namespace urender {
class font;
}

// The projection the view models are drawn with: the view camera's field
// of view times the engine's hud factor (mode not 0) or its custom factor
// of `custom_factor` (mode 0), the camera's aspect and far distance, the
// near plane "r_near_plane".
void make_hud_proj(_matrix& out, int mode, float custom_factor = 1.0f);

class player_map_hud_item final : public chud_item, public lighters_wick {
public:
    static constexpr u16 no_locator = 0xFFFF;
    static constexpr u32 max_passes = 10;
    // The layout fits while its height stays below this (normalised units).
    static constexpr float fit_height = 1.7f;
    static constexpr float first_y = 0.1f;
    static constexpr u32 text_colour = 0xFF000000;

    struct static_params {
        chud_item::static_params item;
        lighters_wick::static_params wick;
        urender::texture_ptr page_texture;
        u16 left_page[2] = {no_locator, no_locator};
        u16 right_page[2] = {no_locator, no_locator};
        u8 header_font_size = 0;
        u8 header_offset = 0;
        u8 task_font_size = 0;
        u8 task_offset = 0;
        u8 line_spacing = 0;

        void load(u_archive& in, const gtl::intrusive_ptr<urender::model>& model, u16 version);
        void save(u_archive& out) const;
    };

    // One copied text with its layout.
    struct text {
        str_shared key;
        locale shown;
        u8 type = 0;
        u8 order = 0;
        subtitle_manager::text_units units;
        u32 lines = 0;
    };

    // The font a layout asks for sizes, lays out with and draws with; the
    // subtitle manager's in the game, a counting one in tests.
    struct page_font {
        virtual ~page_font() = default;
        virtual void size(float screen_fraction) = 0;
        // Lays `string` out into `units` within the rectangle; the lines.
        virtual u32 lay_out(const str_shared& string, const _vec4<float>& rect, float line_spacing,
                            subtitle_manager::text_units& units) = 0;
        virtual void draw(const subtitle_manager::text_unit& unit) = 0;
    };

    using chud_item::chud_item;

    player_map_hud_item* dcast_player_map_hud_item() override { return this; }
    void on_load_static_data() override;
    // The hud item's init, then the pointer's channel; deinit removes it.
    void init() override;
    void deinit() override;
    // The wick, then the page's two locators.
    void update_hud_state() override;
    void hud_render(hud_renderstate& state) override;
    void render_wms(const engine_camera& camera) override;

    urender::model* lighter_model() const override { return hud_model.get(); }
    _matrix lighter_transform() const override { return transform; }
    const lighters_wick::static_params* current_params() const override
    {
        return params ? &params->wick : lighters_wick::current_params();
    }

    // Game thread: copies the map's texts when none were copied yet or the
    // map's list changed.
    void update_wms(const map_texts& from);
    // Every copied text is looked up again at the next drawing.
    void retranslate();
    // Retranslations asked so far (a draw after one looks the texts up).
    u32 text_generation() const { return m_text_generation; }
    u32 text_count() const;

    // The layout of `texts` (in place) at falling scales; answers the scale
    // to draw at. Pure apart from the font; any thread holding the texts.
    static float lay_out(u_vector<text>& texts, const static_params& record, page_font& font);
    // Draws what lay_out placed at `scale`: units with an empty string are
    // skipped. The count drawn.
    static u32 draw(const u_vector<text>& texts, const static_params& record, float scale, page_font& font);
    // The string a text shows: its localized value, or its key when the
    // string table lacks it.
    static str_shared shown_string(const text& t);

    // The page's frame: rows the locator's axes and position.
    _matrix page0 = m4f_identity;
    _matrix page1 = m4f_identity;
    const static_params* params = nullptr;

private:
    // The 2D transform of the frame's font pixels onto the page.
    _matrix page_transform(const engine_camera& camera) const;

    mutable threading::spin_lock m_lock;
    u_vector<text> m_texts;
    bool m_texts_filled = false;
    u32 m_pointer_channel = 0xFFFFFFFF;
    u32 m_text_generation = 0;
};
