#pragma once
// cui_game_news: the news ticker on a screen in the world. While a script
// has it on for an object (a television, a board), the game's general hints
// ("general_hint_1", "general_hint_2", ... until the first missing one, in
// shuffled order) scroll one at a time across a zone of the object's model,
// placed on its "locator_center" locator, fading in and out at the zone's
// edges. The HUD manager owns one (section "ui.game_news"), starts and ends
// it for the game-news script action, updates it in its game update and
// draws it in the level's hud forward pass.
//
// The text is laid out in the 1024 by 768 design space of the screen
// object: positions and sizes are worked out here in that space and handed
// to the font in pixels of it, so the engine's screen values are never
// changed while the game thread may read them.
//
// Threads: activate, deactivate, update and add_news run on the game
// thread; draw on the main thread in the render pass. `m_lock`
// ("news_lock") guards the news, the hint list and the screen's place and
// model that update hands the draw; the draw works on copies taken under
// it. The screen's centre locator is not copied: the draw asks the model's
// skeleton for it (attp_transform), which waits for that skeleton's lock,
// the lock the screen object's update worker holds while it writes the
// bones, locators and their stamps. The active flag and the two times are
// atomics, since both threads write them (the draw restarts the ticker).

#include <atomic>

#include "core/archive/u_archive.h"
#include "core/containers/u_vector.h"
#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/threading/mutex.h"
#include "vEdiroz/services/locale.h"

class uobject;
struct engine_camera;

namespace urender {
class font;
class model;
}

class cui_game_news {
public:
    struct news_record {
        locale text;
        _vec2<float> position = {0, 0};
    };

    // The side of the design space the text is laid out in (pixels).
    static constexpr float design_width = 1024;
    static constexpr float design_height = 768;

    cui_game_news() = default;
    cui_game_news(const cui_game_news&) = delete;
    cui_game_news& operator=(const cui_game_news&) = delete;

    // The section "ui.game_news".
    struct settings {
        u32 font_color = 0xFFFFFFFF;
        str_shared font_name;
        float font_size = 0;
        u32 max_news = 0;
        float left_alpha_zone = 0;
        float right_alpha_zone = 0;
        str_shared locator_tl;
        str_shared locator_br;
        str_shared locator_center;
        float text_speed = 0;
        _vec4<float> active_zone = {0, 0, 0, 0};
        float interval = 0;

        void load(u_archive& section);
        void save(u_archive& section) const;
    };

    // Keeps the section only when it was whole (false otherwise); the font
    // is made from "font_name" and the ticker is off afterwards.
    bool load(u_archive& section);
    void save(u_archive& section) const { m_settings.save(section); }
    const settings& config() const { return m_settings; }

    void activate(const gtl::weak_ptr<uobject>& object);
    void deactivate();
    // Copies the screen object's transform and model while it lives.
    void update();
    void add_news(const locale& text, const _vec2<float>& position);
    void draw(const engine_camera& camera);

    bool active() const { return m_active.load(std::memory_order_acquire); }
    // The waiting hints (after activation) and the news (after the first
    // draw), as copies.
    u_vector<locale> hints() const;
    u_vector<news_record> news() const;

    // What one character's drawing comes to: its opacity, 0 when it is
    // not drawn. x is its left edge, w its width, both in zone units.
    float char_opacity(float x, float w) const;

private:
    using hold = threading::scoped_lock<threading::mutex>;

    void load_hints_as_news();
    // The news the draw shows this frame; turns the hints into news first.
    u_vector<news_record> take_news_for_draw();
    // Draws `text` from x (zone units) on, a character at a time; x ends
    // past the text.
    void render_string(urender::font& font, float& x, float y, const char* text) const;
    float zone_start() const { return m_settings.active_zone.x; }
    float zone_end() const { return m_settings.active_zone.y; }

    settings m_settings;
    std::atomic<bool> m_active{false};
    std::atomic<u32> m_time{0};
    std::atomic<u32> m_start_time{0};
    gtl::weak_ptr<uobject> m_object;
    gtl::intrusive_ptr<urender::font> m_font;

    mutable threading::mutex m_lock{"news_lock"};
    // The screen object's world transform at the last update.
    _matrix m_transform = {};
    gtl::intrusive_ptr<urender::model> m_model;
    u_vector<locale> m_hints;
    u_vector<news_record> m_news;
};
