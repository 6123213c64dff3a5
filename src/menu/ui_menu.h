#pragma once
// A page of the main menu: its record (name, handler names, kind, flags,
// fade, offset) and the controls it owns, which it reads and writes through
// the control list of control_factory.h, finds by name, orders by layer and
// moves the focus between; its life on the menu manager's stack (opening
// over a parent, dimming it, the game's pause, the input capture, the
// slide-in and fade-in, waits with the wait icon) and its input (keys to
// the focused and hovered controls, shortcuts, default close keys, focus
// walk, the stick, what goes through to the level behind it).
//
// Threads: the game half drives a page (on_frame, activation and closing
// from handlers and commands); the main thread draws it under the menu
// manager's render lock and hands it input. What both touch is published
// once a frame under that lock: on_frame writes the slide offset, the
// group slides' member positions and the entity's transform under it;
// render reads them under it. Load and save run on their caller's thread
// before the page is in use.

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

// The page kinds ("menu_type") by name; an unknown value has none.
const char* menu_type_name(u8 type);

// Copies a live object's world transform into `out` under the object's own
// lock and answers true; false, `out` untouched, for a dead or dying one.
// The object model installs it at start-up (null takes it away); without
// it a page on an object keeps the place it had.
using object_transform_reader = bool (*)(const gtl::weak_ptr<uobject>& object, _matrix& out);
void install_object_transform_reader(object_transform_reader reader);
inline constexpr u8 menu_type_count = 8;

// Where a page on an object lies: the world transforms of the locators
// "loc_up_left" and "loc_bottom_right" of the object's model.
struct page_corners {
    _matrix up_left;
    _matrix bottom_right;
};
// Copies them under the object's own lock and answers true; false, `out`
// untouched, for a dead object or a model without both locators. The
// object model installs it beside the transform reader (null takes it
// away); without it a page on an object has no place in the world.
using object_corners_reader = bool (*)(const gtl::weak_ptr<uobject>& object, page_corners& out);
void install_object_corners_reader(object_corners_reader reader);
// The distance along the view `direction` from `eye` to the plane through
// the corner `up_left` normal to its third axis; 0 when the view runs in
// that plane or the axis has no length.
float page_plane_depth(const _matrix& up_left, const _vector& eye, const _vector& direction);
// The page's design space (1024 x 768, y downward) laid on the rectangle
// from the first corner to the second along the first corner's first axis
// and against its second: design (x, y) goes to (x, y, 0, 1) times the
// answer, so (0, 0) lands on `up_left` and (1024, 768) on `bottom_right`
// when it lies in that plane. Axes without length give the corner itself.
_matrix page_world_placement(const page_corners& corners);

class ui_menu : public uinput::receiver {
public:
    // Told by the message box's OK button: the control pressed (null) and
    // the stored command.
    using ok_handler = fastdelegate::FastDelegate2<ui_control*, const str_shared&>;
    // Told once by on_wait_event: the page, whether it went well, a text.
    using wait_handler = fastdelegate::FastDelegate3<ui_menu*, bool, const str_shared&>;

    // "menu_type".
    static constexpr u8 type_menu = 0, type_confirmation = 1, type_notification = 2, type_hint = 3,
                        type_menu_nv = 4, type_load_game = 5, type_message = 6, type_customize = 7;
    // Bits of menu_flags the pages and controls read.
    static constexpr u32 flag_no_pause = 0x8;
    static constexpr u32 flag_no_navigation = 0x10;
    static constexpr u32 flag_level_input = 0x20;
    static constexpr u32 flag_pick_on_move = 0x200;
    static constexpr u32 flag_chat_to_level = 0x800;
    static constexpr u32 flag_slide_offset = 0x2000;
    static constexpr u32 flag_camera_track = 0x4000;
    static constexpr u32 flag_flat = 0x8000;
    static constexpr u32 flag_no_use_press = 0x10000;
    static constexpr u32 flag_wait_ready = 0x20000;
    static constexpr u32 flag_long_wait = 0x40000;

    explicit ui_menu(menu_manager* manager = nullptr) : m_manager(manager) {}
    // Leaves the input and the pause it holds, then destroys its controls.
    ~ui_menu() override;
    ui_menu(const ui_menu&) = delete;
    ui_menu& operator=(const ui_menu&) = delete;

    // ---- the record ----
    // "menu_name", "on_activate", "on_deactivate", "on_confirm_close"
    // stringz, "menu_type" u8, "menu_flags" u32, "fade_in_time" fp32,
    // "offset" vec2f, "force_on_activate" bool, then the array "controls".
    // Loading replaces the controls and has each rejoin its group, and
    // leaves the page hidden without focus; a damaged record keeps what was
    // read before the damage, logged. A fade that is not a finite
    // non-negative number loads as 0.
    void load(u_archive& archive);
    void save(u_archive& archive) const;
    void clear_controls();

    // The page's control of that name, or null.
    virtual ui_control* get_control_by_name(const str_shared& control);
    // Its index in the list, or 0xFFFFFFFF.
    u32 get_control_index(const ui_control* control) const;
    // Orders the controls by layer (the menus' Shell sort).
    void sort_controls();
    // The page's transform, which its controls draw and pick through.
    void build_transform(_matrix& out) const { out = transform; }
    // A flat page: bit 15 of menu_flags, or kind 1 or 3.
    bool is_2d_menu() const;
    const u_vector<ui_control*>& controls() const { return m_controls; }
    // The page takes the control (made for this page) and will destroy it;
    // false, and the control destroyed, when the list is full.
    bool adopt_control(ui_control* control);
    // Some group of the page is sliding its members.
    bool is_mover_active() const;
    void organize_groups() {}
    // Every option control that passes its platform check is refreshed.
    void refresh_options();
    // Every control's update(value).
    void update_controls(u32 value);
    void play_particles() {}

    // ---- focus ----
    virtual ui_control* focused_control() { return m_active; }
    ui_control* hot_control() const { return m_hot; }
    // Moves the focus to `control` (null: none): a focused control that
    // holds the keyboard keeps it unless `forced`; the old one gets
    // on_leave and focused(false), the new one focused(true) and
    // on_enter(forced) and becomes the hot control.
    void set_active_control(ui_control* control, bool forced);
    // The first focus: the last of the controls by layer with flag 0x100000
    // that allow focus, else the first by tab index; 0x20 never.
    ui_control* initial_focus() const;
    // The focus to the next or previous candidate by tab index, without
    // wrapping at either end.
    void next_control(bool forced = false);
    virtual void prev_control(bool forced = false);
    // The mouse: the first control in list order that allows focus and has
    // the cursor over it becomes the hot control and, unless it never takes
    // focus (0x20) or the focused control holds the keyboard, the focused
    // one. Answers the hot control.
    ui_control* hover_control();

    // ---- opening and closing (game half) ----
    // Opens the page over `over` for `object`; `display_only` shows it
    // without input, pause or the manager's stack. Refused without a level
    // (unless menu_flags 0x40000), for the page already on top, and for a
    // page of a live object while a confirmation, notification or message
    // is on top (the level hears menu event 16). Logs "Activate menu [%s]".
    void activate(bool special, ui_menu* over, const gtl::weak_ptr<uobject>& object, bool display_only);
    void activate_special();
    // Without `force` the "on_confirm_close" handler may keep the page open.
    // Otherwise closes it: logs "Deactivate menu [%s]", closes a child
    // (forced) or has the parent refresh (not forced), answers where the
    // message box asked, gives the input back, unlinks, lifts the pause,
    // runs "on_deactivate".
    void deactivate(bool force, bool special);
    void deactivate_special();
    // Told by a closing child: `close_too` closes this page as well (not
    // forced), otherwise it refreshes.
    void on_child_deactivate(bool close_too);
    bool on_confirm_close();
    // Pushes or pops the page's pause reason; nothing with menu_flags 0x8.
    void set_pause(bool on);
    // Whether the page is shown.
    bool visible() const { return m_visible; }
    bool is_active() const { return m_visible; }
    u32 activation_count() const { return m_activation_count; }
    // The fade-in is over (or there is none).
    bool check_fade_in_end() const;

    // ---- waits: the wait icon over the page, no input meanwhile ----
    void wait_begin();
    void wait_event(const wait_handler& callback);
    void on_wait_event(bool ok, const str_shared& text);
    void wait_end();
    bool waiting() const { return m_waiting; }
    bool input_enabled() const { return m_input_enabled; }

    // ---- input (the page is a receiver of the input while it is open) ----
    void r_on_key_press(int action, int key, int shift_state, int resent) override;
    void r_on_key_release(int action, int key, int shift_state, int resent) override;
    void r_on_key_hold(int action, int key, int shift_state) override;
    void r_on_mouse_move(float dx, float dy, int wheel, int shift_state) override;
    void r_on_pad(float move_x, float move_y, float look_x, float look_y, float left_trigger,
                  float right_trigger) override;
    static bool is_return_key(int key);
    // Presses the first visible button whose "context_action" the key
    // names (the table of the page kinds); its answer, false when none.
    bool process_shortcuts(int key);
    bool allow_default_close() const;
    // A key press to the level behind the page (menu_flags 0x20, a level).
    void proceed_level_input(int action, int key, int shift_state);
    // The object under the cursor becomes the picked one; true when it did
    // not change. False without menu_flags 0x20 or a hit.
    bool select_entity();
    bool ray_entity(gtl::weak_ptr<uobject>& out);
    // The ray from the camera through `mouse`; false for a zero viewport,
    // a field of view that is not positive and finite, or a cursor that is
    // not finite.
    bool ray_from_mouse(_vec3<float>& origin, _vec3<float>& direction, const _vec2<float>& mouse) const;

    // ---- the frame (game half) and drawing (main thread) ----
    void on_frame();
    // Draws the page through `m` (the page's 2D-to-screen matrix): dimmed
    // by its child, faded in, its group members through their group's
    // transform, the wait icon over it.
    void render(const _matrix& m);
    void render_wait_icon();
    // The opacity the page draws at now (its child and the fade).
    float draw_alpha(float now) const;
    // The slide-in's offset at `now` seconds (on_frame's, clock given).
    _vec3<float> slide_offset_at(float now) const;
    _vec3<float> slide_offset() const { return m_slide; }
    const _matrix& get_world_matrix() const { return m_world; }
    // The depth of a page on an object for a stereoscopic display: the
    // camera's distance along its view to the page's plane (its corner
    // "loc_up_left", page_plane_depth); -1 without a live object or its
    // corners, and for a flat page.
    virtual float get_depth() const;
    // The matrix that draws a page on an object: its design space on its
    // corners, then the camera's `view_projection`. False (out untouched)
    // for a flat page and without a live object or its corners. Main
    // thread, under the render lock, as render.
    bool world_screen_matrix(const _matrix& view_projection, _matrix& out) const;

    // The page's kind; the HUD stays drawn under pages of kinds 3 (hints)
    // and 7.
    virtual u8 type() const { return page_type; }

    void set_hide_listener(menu_hide_listener* listener) { m_hide_listener = listener; }
    menu_hide_listener* hide_listener() const { return m_hide_listener; }
    // The page was deactivated: tells its listener once and forgets it.
    void deactivated();

    menu_manager* manager() const { return m_manager; }
    const char* name_text() const { return name.c_str() ? name.c_str() : ""; }
    // Seconds on the menus' clock when the page last opened.
    float activation_time() const { return m_activation_time; }
    void activation_time(float seconds) { m_activation_time = seconds; }

    str_shared name;
    str_shared on_activate;
    str_shared on_deactivate;
    str_shared on_confirm_close_name;
    // Bit 7: the renderer clears the screen before it draws the menus.
    u8 flags = 0;
    u8 page_type = 0;
    u32 menu_flags = 0;
    float fade_in_time = 0;
    _vec2<float> offset{0, 0};
    bool force_on_activate = false;
    _matrix transform = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    // The page's object in the scene; empty: a page of no object.
    gtl::weak_ptr<uobject> world_object;
    bool display_only = false;

    // The page this one opened over, and the page open over this one.
    ui_menu* parent = nullptr;
    ui_menu* child = nullptr;
    // The "dialog_result" of the last button pressed; 0 at each opening.
    u32 dialog_result = 0;
    // The message box: Enter closes the page instead of Escape; the OK
    // button's handler and command; where the answer (result 1) goes.
    bool message_flag = false;
    ok_handler message_ok;
    str_shared message_command;
    bool* message_answer = nullptr;

private:
    bool pauses() const { return (menu_flags & flag_no_pause) == 0; }
    bool kind_dims_parent() const;
    str_shared pause_reason() const;
    void run_menu_handler(const str_shared& handler);
    void on_activate_controls();
    void on_deactivate_controls();
    void refresh_after_child();
    void close_for_dead_object();
    bool object_alive() const;
    void release_input();
    bool controls_waiting();
    void draw_controls(float alpha);
    bool level_key(int action, int key, int shift_state);
    bool default_close_key(int key) const;
    bool navigate(int action, int key, int shift_state);
    void stick_keys(float x, float y);

    void destroy_controls();
    u_vector<ui_control*> layer_order() const;
    u_vector<ui_control*> focus_order() const;

    menu_manager* m_manager;
    u_vector<ui_control*> m_controls;
    ui_control* m_active = nullptr;
    ui_control* m_hot = nullptr;
    menu_hide_listener* m_hide_listener = nullptr;
    wait_handler m_wait_callback;
    bool m_visible = false;
    bool m_input_enabled = true;
    bool m_waiting = false;
    // The page holds the input and a pause reason (what every way of
    // closing gives back).
    bool m_captured = false;
    bool m_paused = false;
    u32 m_activation_count = 0;
    // Menus' clock at the opening, reused by the stick: all ones while the
    // stick has not come back to the centre.
    u32 m_stick_clock = 0;
    float m_activation_time = 0;
    gtl::weak_ptr<uobject> m_picked;
    // Published under the manager's render lock (see the header's essay).
    _matrix m_world = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    _matrix m_pending = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    _matrix m_render_matrix = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    // The object's corners, read with its place and published with it.
    page_corners m_corners{};
    page_corners m_pending_corners{};
    bool m_has_corners = false;
    bool m_pending_has_corners = false;
    _vec3<float> m_slide{0, 0, 0};
    // The page opened for an object: its death closes the page.
    bool m_has_object = false;
    s32 m_refresh_countdown = 0;
    s32 m_ready_wait = 0;
};

} // namespace umainmenu
