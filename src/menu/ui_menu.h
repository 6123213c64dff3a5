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
#include "core/threading/fastdelegate.h"
#include "core/types.h"
#include "vEdiroz/input/receiver.h"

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

class ui_menu : public uinput::receiver {
public:
    // Told by the message box's OK button: the control pressed (null) and
    // the stored command.
    using ok_handler = fastdelegate::FastDelegate2<ui_control*, const str_shared&>;

    // Bits of menu_flags the pages and controls read.
    static constexpr u32 flag_no_pause = 0x8;
    static constexpr u32 flag_flat = 0x8000;
    static constexpr u32 flag_no_use_press = 0x10000;
    static constexpr u32 flag_long_wait = 0x40000;

    explicit ui_menu(menu_manager* manager = nullptr) : m_manager(manager) {}
    // Destroys the controls it owns.
    ~ui_menu() override;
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

    // ---- opening and closing (game half) ----
    // Logs "Activate menu [%s]", runs the "on_activate" handler, links the
    // page over `over` through the manager (an overlay, `overlay` set,
    // is not linked), takes the input, clears the close result and, unless
    // menu_flags bit 3, stops the pad's vibration and pauses the game with
    // the reason "ui_menu [%s]". Then the controls by layer are activated
    // and the first focus chosen.
    void activate(bool special, ui_menu* over, const gtl::weak_ptr<uobject>& object, bool overlay);
    // Without `force` the "on_confirm_close" handler may keep the page open
    // (answers false). Otherwise writes the answer (close result 1) where
    // the message box asked, gives the input back, unlinks through the
    // manager, lifts the pause, runs "on_deactivate" and forgets its links.
    void deactivate(bool force, bool special);
    // Whether the page is open: on the stack, or an overlay.
    bool is_active() const { return m_open; }
    static bool is_return_key(int key);

    // ---- input (the page is the input's receiver while it is open) ----
    void r_on_key_press(int action, int key, int shift_state, int resent) override;
    void r_on_key_release(int action, int key, int shift_state, int resent) override;
    void r_on_key_hold(int action, int key, int shift_state) override;
    void r_on_mouse_move(float dx, float dy, int wheel, int shift_state) override;
    void r_on_pad(float move_x, float move_y, float look_x, float look_y, float left_trigger,
                  float right_trigger) override;

    // ---- drawing (main thread, under the manager's render lock) ----
    // Draws the visible controls in layer order at `alpha`, once every
    // visible control is ready or the readiness wait (500 ms, 2,000 ms with
    // menu_flags 0x8000 or 0x40000) is over, asking the controls only
    // until then (again once the page reopens); answers whether it drew.
    bool render(float alpha, u32 now_ms);
    void on_frame();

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
    // The name for log lines ("" for none).
    const char* name_text() const { return name.c_str() ? name.c_str() : ""; }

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

    // The stack: the page that was on top when this one opened, and the
    // page opened over this one (the manager links them).
    ui_menu* parent = nullptr;
    ui_menu* child = nullptr;
    // 1: the page closed accepted.
    u32 close_result = 0;
    u32 dialog_result = 0;
    bool overlay = false;
    // The message box: Enter closes the page instead of Escape; the OK
    // button's handler and command; where the answer goes when it closes.
    bool message_flag = false;
    ok_handler message_ok;
    str_shared message_command;
    bool* message_answer = nullptr;

private:
    bool pauses() const { return (menu_flags & flag_no_pause) == 0; }
    str_shared pause_reason() const;
    void run_menu_handler(const str_shared& handler);
    bool confirm_close();
    void activate_controls();
    bool controls_ready(u32 now_ms);

    void destroy_controls();
    // The controls by layer (stable for equal layers).
    u_vector<ui_control*> layer_order() const;
    // The focus candidates (focus allowed, no 0x20) by tab index.
    u_vector<ui_control*> focus_order() const;

    menu_manager* m_manager;
    u_vector<ui_control*> m_controls;
    ui_control* m_active = nullptr;
    menu_hide_listener* m_hide_listener = nullptr;
    bool m_open = false;
    // When the page first waited for its controls; all ones: not waiting.
    u32 m_wait_start = 0xFFFFFFFF;
    // The wait is over until the page opens again: the controls are not
    // asked each frame.
    bool m_controls_ready = false;
};

} // namespace umainmenu
