#pragma once
// The main menu: the pages of the front end and of the in-game pause menu,
// and the message box.
//
// Only what the engine shell asks of it is declared here yet; the menus fill
// in the rest. The manager is a singleton reached through mainmenu(), never
// null: until the menu library installs its manager, one of the defaults
// below (showing no page) stands in. Its operations have empty defaults, so
// a stand-in overrides only what it is asked about.
//
// Threads: the main menu runs in the game half; its queries are plain reads.

#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/threading/fastdelegate.h"
#include "core/types.h"
#include "menu/controls/ui_control.h"
#include "menu/ui_menu.h"
#include "sound/credits.h"
#include "uRender/front/menu_drawing.h"
#include "vEdiroz/services/locale.h"

class uobject;
struct engine_camera;

namespace umainmenu {

// Told when the user closes a message box: the control pressed and its name.
using message_callback = fastdelegate::FastDelegate2<ui_control*, const str_shared&>;

class menu_manager : public urender::imenu_drawing {
public:
    // The manager in use (never null).
    static menu_manager* instance();

    // The credits roll of the outro videos.
    ::credits credits;

    // The page currently shown, or null.
    virtual ui_menu* active_menu() { return nullptr; }

    // ---- drawing (the renderer's user-interface passes, main thread) ----
    // render, render_special_menu and visible are urender::imenu_drawing's;
    // the page shown is the active one.
    bool shown_page(str_shared& name, u8& flags) override;

    // Once per game half.
    virtual void on_frame() {}
    virtual void hide() {}
    // Hides the page currently shown.
    virtual void hide_active_menu() {}
    // Makes the named page the active one for `owner` (empty: the menu's
    // own) through open_page and returns it. None for a name that names no
    // page (logged "!G menu '%s' is missing") and for a hints page (type 3)
    // while quick hints are off ("g_quick_hints" 0).
    virtual ui_menu* show(const str_shared& menu, const gtl::weak_ptr<uobject>& owner);
    // Deactivates the named page when it is the active one (hide_active_menu).
    virtual void hide(const str_shared& menu);
    // Adds the named page to the overlays, once, without making it active.
    virtual void show_icon(const str_shared& menu, const gtl::weak_ptr<uobject>& owner);
    virtual void hide_icon(const str_shared& menu);
    // Whether the page is among the overlays.
    bool is_overlay(const ui_menu* page) const;
    // Prepares the notification page; notification() then shows the named
    // notification on it.
    virtual void init() {}
    virtual void notification(const str_shared& name) { (void)name; }
    // Shows the message box with up to four buttons (bit 0 the first, bit 1
    // the second...); the user's choice is written to `answer`.
    virtual void show_message(const locale& text, const message_callback& callback,
                              const str_shared& caption, u32 buttons, bool flag, bool* answer)
    {
        (void)text, (void)callback, (void)caption, (void)buttons, (void)flag, (void)answer;
    }
    virtual bool is_message_showing() const { return false; }
    // The page of that name, or null.
    virtual ui_menu* find(const str_shared& menu) { (void)menu; return nullptr; }
    // Closes every page.
    virtual void deactivate_all() {}
    // Forces the player's nickname label on or off.
    virtual void force_nickname(bool on) { (void)on; }
    // Runs the named menu action as if the user chose it.
    virtual void simulate_run(const str_shared& action) { (void)action; }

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
    ~menu_manager() = default;
    // Makes the page the active one; show has checked it.
    virtual void open_page(ui_menu& page, const gtl::weak_ptr<uobject>& owner) { (void)page, (void)owner; }

private:
    u_vector<ui_menu*> m_overlays;
};

// Installs the menus (null: the defaults showing no page) as g_mainmenu and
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

// Set by the menus when they are made, set back to the defaults before they go.
extern umainmenu::menu_manager* g_mainmenu;

inline umainmenu::menu_manager* mainmenu()
{
    return g_mainmenu;
}

// Whether the game's interface is shown; the storage icon is not shown
// otherwise (the console variable "show_game_ui").
bool is_game_ui_enabled();
