#pragma once
// The main menu: the one owner of every page of the game (the main menu,
// the pause menu, option pages, message boxes, pop-ups, overlays). It
// reads its pages from two files at start-up ("content\scripts\mainmenu.bin",
// the description, and "content\scripts\menus.bin", the pages), keeps the
// stack of open pages, passes the frame to them, draws them, and offers the
// rest of the system a few operations: open or close a page by name, the
// message box, overlay pages, colour schemes, and the named handlers that
// page and control records refer to.
//
// Reached through mainmenu(), which makes the manager on first use; a test
// may install a stand-in of its own (install). The operations are virtual
// so that a stand-in overrides only what it is asked about.
//
// Threads: on_frame and every stack operation run in the game half (the
// secondary thread, or game-side code such as scripts, handlers and
// console commands); render runs on the main thread and holds the render
// lock for its whole run, as does refresh_options while the option list is
// rebuilt, and each page's frame while it writes what its drawing reads
// (its slide, its groups' member positions: ui_menu.h). The handler tables, the pages and the overlays are not locked:
// they are filled at start-up before frames run.

#include <atomic>

#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/threading/fastdelegate.h"
#include "core/types.h"
#include "menu/controls/ui_control.h"
#include "menu/menu_handlers.h"
#include "menu/ui_menu.h"
#include "sound/credits.h"
#include "uRender/front/font.h"
#include "uRender/front/menu_drawing.h"
#include "vEdiroz/game/ui_item.h"
#include "vEdiroz/services/locale.h"

class u_archive;
class uobject;

struct engine_camera;

namespace umainmenu {

// Told when the user closes a message box: the control pressed and its name.
using message_callback = fastdelegate::FastDelegate2<ui_control*, const str_shared&>;

// The colours of buttons and bind labels of one scheme (0xAARRGGBB).
struct color_scheme {
    u32 button_enabled = 0;
    u32 button_highlight = 0;
    u32 button_selected = 0;
    u32 button_disabled = 0;
    u32 bind_label_color = 0;
    u8 id = 0;
};

using menu_handler = fastdelegate::FastDelegate1<ui_menu*, void>;
using confirm_handler = fastdelegate::FastDelegate1<ui_menu*, bool>;
using control_handler = fastdelegate::FastDelegate2<ui_control*, const str_shared&, void>;
using drawing_handler = fastdelegate::FastDelegate3<ui_control*, float, int, void>;

// An item's record in the section of the name (nothing read once the
// archive has failed), and written so.
void load_item(u_archive& archive, const char* name, ::ui_item& item);
void save_item(u_archive& archive, const char* name, const ::ui_item& item);

// A "vec4i" colour of the menu files (red, green, blue, alpha, the low byte
// of each) as 0xAARRGGBB, and back.
u32 color_of(const _vec4<s32>& rgba);
_vec4<s32> rgba_of(u32 color);

class menu_manager : public urender::imenu_drawing {
public:
    // Message box buttons (show_message's mask).
    static constexpr u32 button_ok = 0x1, button_cancel = 0x2, button_yes = 0x4, button_no = 0x8;

    menu_manager();
    virtual ~menu_manager();
    menu_manager(const menu_manager&) = delete;
    menu_manager& operator=(const menu_manager&) = delete;

    // The manager in use (never null; made on first use).
    static menu_manager* instance();

    // The credits roll of the outro videos.
    ::credits credits;

    // The page on top of the stack, or null.
    virtual ui_menu* active_menu() { return m_active; }
    void active_menu(ui_menu* page) { m_active = page; }

    // ---- drawing (the renderer's user-interface passes, main thread) ----
    // render draws the stack from the bottom page up under the render
    // lock; visible answers whether a page is open.
    void render() override;
    bool visible() const override { return m_active != nullptr; }
    bool shown_page(str_shared& name, u8& flags) override;

    // Once per game half: the active page, then every overlay in order.
    virtual void on_frame();
    // Closes every page of the stack, forced.
    virtual void hide();
    // Closes the active page, forced, without asking it.
    virtual void hide_active_menu();
    // Opens the named page over the stack for `owner` and returns it: stops
    // the pad's vibration, activates the page, shows the cursor. None for a
    // name that names no page (logged "!G menu '%s' is missing") and for a
    // hints page (type 3) while quick hints are off ("g_quick_hints" 0).
    virtual ui_menu* show(const str_shared& menu, const gtl::weak_ptr<uobject>& owner);
    // Closes the active page when it is the named one (asking it first).
    virtual void hide(const str_shared& menu);
    // Adds the named page to the overlays, once, activated without a parent.
    virtual void show_icon(const str_shared& menu, const gtl::weak_ptr<uobject>& owner);
    // Removes every occurrence of the page from the overlays without
    // deactivating it.
    virtual void hide_icon(const str_shared& menu);
    // Whether the page is among the overlays.
    bool is_overlay(const ui_menu* page) const;
    // Reads both files. Run again (the "notification" command does), it
    // first closes every page and empties the overlays, so nothing points
    // at a page it replaces.
    virtual void init();
    // Activates the named page over the active one; nothing when missing.
    virtual void notification(const str_shared& name);
    // The message box "message_menu": its "message" gets the text, the
    // buttons of the mask show (bit 0 "btn_ok", 1 "btn_cancel", 2 "btn_yes",
    // 3 "btn_no"), a lone OK button is centred in the design width, and the
    // page opens with the flag, handler, command and answer stored. Without
    // the page: logged, false written to `answer`, nothing called.
    virtual void show_message(const locale& text, const control_handler& on_ok, const str_shared& command,
                              u32 buttons, bool flag, bool* answer);
    // Closes the active page when it is "message_menu".
    void hide_message();
    virtual bool is_message_showing() const;
    // The first page of that name, or null.
    virtual ui_menu* find(const str_shared& menu);
    // Empties the overlays, then closes every page.
    virtual void deactivate_all();
    virtual void force_nickname(bool on);
    bool show_user_nickname() const;
    // Runs the named page modally: frames of its own until the page closes,
    // the engine quits or the window goes.
    virtual void simulate_run(const str_shared& menu);
    virtual bool is_default_active() const;
    // The HUD is drawn: "show_game_ui" on, a page open, the menu level
    // loaded, or the engine not running.
    virtual bool is_show_hud() const;
    // The active page is the dead player's (kind 7).
    virtual bool is_dead_menu_show() const;
    // The first scheme of the id and its index (null when none); id 3
    // picks by the level: none loaded null, the menu level scheme 1, any
    // other scheme 2.
    virtual const color_scheme* get_color_scheme(u8 id, u32* index = nullptr) const;
    const u_vector<color_scheme>& color_schemes() const { return m_color_schemes; }
    const str_shared& select_particles_name() const { return m_select_button; }
    const str_shared& particles() const { return m_particles; }
    const str_shared& menu_track() const { return m_menu_track; }
    u32 first_key_down_timeout() const { return 400; }
    u32 next_key_down_timeout() const { return 170; }
    u32 double_click_time() const { return 0; }

    // ---- handlers (first registration of a name wins) ----
    // The manager registers two control handlers of its own: "show_menu"
    // (opens the page its argument names) and "close_menu" (closes the
    // button's page, asking it).
    void register_menu_handler(const str_shared& name, const menu_handler& handler);
    void register_confirm_handler(const str_shared& name, const confirm_handler& handler);
    void register_control_handler(const str_shared& name, const control_handler& handler);
    void register_drawing_handler(const str_shared& name, const drawing_handler& handler);
    const menu_handler* find_menu_handler(const str_shared& name) const { return m_menu_handlers.find(name); }
    const confirm_handler* find_confirm_handler(const str_shared& name) const
    {
        return m_confirm_handlers.find(name);
    }
    const control_handler* find_control_handler(const str_shared& name) const
    {
        return m_control_handlers.find(name);
    }
    const drawing_handler* find_drawing_handler(const str_shared& name) const
    {
        return m_drawing_handlers.find(name);
    }

    // ---- the stack (called by ui_menu::activate and deactivate) ----
    // Links the page over the top; the menu particles start when a flat
    // page follows a page that is not flat (or none) and stop when a page
    // that is not flat opens.
    void activate(ui_menu* page);
    // Unlinks the page: its parent (if any) becomes the top.
    void deactivate(ui_menu* page);
    // A flat page: kind 0 with menu_flags bit 2 clear.
    static bool is_flat(const ui_menu* page);

    // ---- the files ----
    // The description: "particles", the four items, "credits",
    // "menu_track" (precached), "color_schemes" (vec4i colours).
    void load(u_archive& archive);
    void save(u_archive& archive) const;
    // The pages: closes and deletes every page first, then the array
    // "menus". A count above 65,535 reserves nothing; every record is still
    // read against the data there.
    void load_menus(u_archive& archive);
    // Writes the pages ordered by name (byte order).
    void save_menus(u_archive& archive);
    const u_vector<ui_menu*>& menus() const { return m_menus; }

    // Empties the overlays, closes and deletes every page (the renderer's
    // resources go away).
    void release_render_resources();

    // The font of the name from the cache: made by the renderer on its
    // first use and kept while the manager lives, so every label of a name
    // shares one font. Null without a renderer.
    gtl::intrusive_ptr<urender::font> find_font(const str_shared& name);
    // Fills the design rectangle with the "fill_segment" item in `colour`
    // under the screen alignment (stretched over it); nothing when a side
    // is below 0.00001 or the item has no texture.
    void fill_rect(float x, float y, float w, float h, u32 colour, u32 align) const;
    // The "wait_circle" item over a waiting page: 64 x 64 at (224, 224),
    // stretched, centred on the screen.
    void draw_wait_circle() const;

    // The option list is rebuilt under the render lock.
    void refresh_options();
    void lock_render();
    void unlock_render();

    // ---- the respawn screen ---------------------------------------------------
    // What a network game's respawn timer last told the screen: the time
    // left in milliseconds, whether respawn is locked, allowed and the
    // countdown finished, and the purchase terms (buying allowed, price,
    // the purchase window in seconds, its factor, the price factor as a
    // fraction) for a capture-the-flag game or not, and the whole
    // countdown's length.
    struct respawn_data {
        u32 time = 0;
        bool locked = false;
        bool allowed = false;
        bool finished = false;
        bool buy = false;
        u32 cost = 0;
        float buy_time = 0;
        u8 buy_coeff = 0;
        float buy_cost_coeff = 0;
        bool ctf = false;
        u32 max_time = 0;
    };
    // Stores the data; locking a screen that was not locked restarts the
    // purchases counted and notes the engine time it happened.
    virtual void set_resp_data(u32 time, bool locked, bool allowed, bool finished, bool buy, u32 cost,
                               float buy_time, u8 buy_coeff, float buy_cost_coeff, bool ctf, u32 max_time);
    // Stores whether respawn is allowed; `caller` names who asks, for the
    // log line written while the screen is in use.
    virtual void set_resp_allow(bool allow, const char* caller);
    // Whether the respawn screen is the page in use; the menu library
    // tells.
    virtual bool respawn_screen_in_use() const { return false; }

    respawn_data resp;
    bool resp_allow = false;
    // Respawns bought since the screen was last locked, and the engine time
    // of that lock.
    u32 resp_purchases = 0;
    u32 resp_locked_at = 0;

protected:
    // Makes the page the active one; show has checked it.
    virtual void open_page(ui_menu& page, const gtl::weak_ptr<uobject>& owner);

private:
    void delete_menus();
    void load_items(u_archive& archive);
    void load_color_schemes(u_archive& archive);

    str_shared m_menu_track;
    handler_table<menu_handler> m_menu_handlers;
    handler_table<confirm_handler> m_confirm_handlers;
    handler_table<control_handler> m_control_handlers;
    handler_table<drawing_handler> m_drawing_handlers;
    // Sorted by the names' interned handles, as the handlers.
    handler_table<gtl::intrusive_ptr<urender::font>> m_fonts;
    str_shared m_particles;
    str_shared m_select_button;
    u_vector<color_scheme> m_color_schemes;
    // 0 free, -1 held.
    std::atomic<s32> m_render_lock{0};
    u_vector<ui_menu*> m_menus;
    u_vector<ui_menu*> m_overlays;
    ui_menu* m_active = nullptr;
    ::ui_item m_line_segment, m_fill_segment, m_list_box_nav_arrow, m_wait_circle;
};

// Installs the menus (null: none; the next mainmenu() makes the manager) as g_mainmenu and
// as what the renderer's passes draw (urender::install_menu_drawing): the
// one way to put a manager in use whose pages are drawn.
void install(menu_manager* menus);

// Shut-down: the menus' own resources, then the manager.
void destroy();
void release_render_resources();

// Quick hints are on ("g_quick_hints" non-zero, or no such variable): the
// hints pages open and the use prompt shows its hint line.
bool quick_hints_enabled();

} // namespace umainmenu

// The manager in use; null until the first mainmenu() makes it.
extern umainmenu::menu_manager* g_mainmenu;

umainmenu::menu_manager* mainmenu();

// Whether the game's interface is shown; the storage icon is not shown
// otherwise (the console variable "show_game_ui").
bool is_game_ui_enabled();
