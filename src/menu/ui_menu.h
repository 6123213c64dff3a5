#pragma once
// A page of the main menu: its record (name, handler names, kind, flags,
// fade, offset) and the controls it owns, which it reads and writes through
// the control list of control_factory.h, finds by name, orders by layer and
// moves the focus between.
//
// Opening and closing pages, their stack and their input are the menu
// manager's (menu_manager.h); a page only keeps what they need of it.
//
// Threads: the game half drives a page (on_frame, focus), the main thread
// draws it under the menu manager's render lock; load and save run on
// their caller's thread before the page is in use.

#include "core/containers/u_vector.h"
#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

class u_archive;
class uobject;

namespace umainmenu {

class menu_manager;
class ui_control;

// Told when the page it listens to is deactivated.
class menu_hide_listener {
public:
    virtual void on_hide_menu() = 0;

protected:
    ~menu_hide_listener() = default;
};

class ui_menu {
public:
    // Bits of menu_flags the pages and controls read.
    static constexpr u32 flag_no_pause = 0x8;
    static constexpr u32 flag_flat = 0x8000;
    static constexpr u32 flag_no_use_press = 0x10000;
    static constexpr u32 flag_long_wait = 0x40000;

    explicit ui_menu(menu_manager* manager = nullptr) : m_manager(manager) {}
    // Destroys the controls it owns.
    virtual ~ui_menu();
    ui_menu(const ui_menu&) = delete;
    ui_menu& operator=(const ui_menu&) = delete;

    // ---- the record ----
    // "menu_name", "on_activate", "on_deactivate", "on_confirm_close"
    // stringz, "menu_type" u8, "menu_flags" u32, "fade_in_time" fp32,
    // "offset" vec2f, "force_on_activate" bool, then the array "controls".
    // Loading replaces the controls and has each rejoin its group; a
    // damaged record keeps what was read before the damage, logged.
    void load(u_archive& archive);
    void save(u_archive& archive) const;

    // The page's control of that name, or null.
    virtual ui_control* get_control_by_name(const str_shared& control);
    // Orders the controls by layer (stable for equal layers, as the Shell
    // sort of the control list leaves them).
    void sort_controls();
    // The page's transform, which its controls draw and pick through.
    void build_transform(_matrix& out) const { out = transform; }
    // A flat page: bit 15 of menu_flags, or kind 1 or 3; false for a page
    // drawn on a world model.
    bool is_2d_menu() const;
    const u_vector<ui_control*>& controls() const { return m_controls; }
    // The page takes the control (made for this page) and will destroy it;
    // false, and the control destroyed, when the list is full.
    bool adopt_control(ui_control* control);

    // ---- focus ----
    // The control that has the focus, or null.
    virtual ui_control* focused_control() { return m_active; }
    // Moves the focus to `control` (null: none): on_leave and focused(false)
    // on the old one, focused(true) and on_enter on the new one.
    void set_active_control(ui_control* control, bool by_mouse);
    // The first focus: the last of the controls by layer with flag 0x100000
    // that allow focus, else the first by tab index; 0x20 never.
    ui_control* initial_focus() const;
    // The focus to the next or previous candidate by tab index, without
    // wrapping at either end (`wrap` is the callers' and not used); a
    // control that holds the keyboard keeps it unless `force`.
    void next_control(bool force = false);
    virtual void prev_control(bool wrap, bool force = false);
    // The mouse: the first control by layer that allows focus and has the
    // cursor over it takes the focus, unless it never takes focus (0x20)
    // or the focused control holds the keyboard. Answers that control.
    ui_control* hover_control();

    // The page's kind; the HUD stays drawn under pages of kinds 3 (hints)
    // and 7 (overlays).
    virtual u8 type() const { return page_type; }

    // The page's one listener (null: none); a listener that goes away
    // first clears itself.
    void set_hide_listener(menu_hide_listener* listener) { m_hide_listener = listener; }
    menu_hide_listener* hide_listener() const { return m_hide_listener; }
    // The page was deactivated: tells its listener once and forgets it.
    void deactivated();

    // The page's depth for a stereoscopic display; -1 without a model.
    virtual float get_depth() const { return -1.0f; }
    menu_manager* manager() const { return m_manager; }

    str_shared name;
    str_shared on_activate;
    str_shared on_deactivate;
    str_shared on_confirm_close;
    // Bit 7: the renderer clears the screen before it draws the menus.
    u8 flags = 0;
    // "menu_type".
    u8 page_type = 0;
    u32 menu_flags = 0;
    float fade_in_time = 0;
    _vec2<float> offset{0, 0};
    bool force_on_activate = false;
    _matrix transform = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    // The page's object in the scene; empty or gone: the page is not in
    // the scene.
    gtl::weak_ptr<uobject> world_object;

private:
    void destroy_controls();
    // The focus candidates (focus allowed, no 0x20) by tab index.
    u_vector<ui_control*> focus_order() const;

    menu_manager* m_manager;
    u_vector<ui_control*> m_controls;
    ui_control* m_active = nullptr;
    menu_hide_listener* m_hide_listener = nullptr;
};

} // namespace umainmenu
