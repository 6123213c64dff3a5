#pragma once
// The menu controls: every element of a menu page (labels, buttons, icons,
// frames, hints, text inputs, option controls, list boxes, groups) is a
// ui_control. The base holds what all share: the name the page finds it by,
// its place in the 1024 x 768 design space and how that space meets the
// screen, its flags, colour scheme and group, its activation, visibility,
// enablement and focus, the input hooks through which the page passes keys
// and mouse moves, and the drawing hooks.
//
// Controls are made by type number (control_factory.h), read from the
// page's record (ui_menu.h) and owned by their page; a group only lists its
// members. Each kind answers its own virtual cast (dcast_ + class name),
// null in the base, and its type number from type().
//
// Input hooks get (input action, key code, modifier bits with bit 0 shift,
// an extra word of the input layer) and answer true when they consumed the
// event.
//
// Threads: controls hold no locks. Their page drives them: the per-frame
// work (on_frame, update) with the menu frame on the secondary thread,
// drawing and picking on the main thread under the menu manager's render
// lock; load and save on their caller's thread.

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

class u_archive;

namespace umainmenu {

class ui_menu;
class ui_group_control;
// The kinds the virtual casts name; each lands with its own record.
class ui_label;
class ui_icon;
class ui_bind_label;
class ui_button;
class ui_arrowed_control;
class ui_list_control;
class ui_progress_control;
class ui_qorn_ui_progress_control;
class ui_check_control;
class ui_frame;
class ui_hint_frame;
class ui_hint;
class ui_hint_pages;
class ui_hint_pages_ex;
class ui_option;
class ui_bind_button;
class ui_timer;
class ui_random_hint;
class ui_scroll;
class ui_line_grid;
class ui_quad_frame;
class ui_bar;
class ui_local_label;
class ui_faded_label;
class ui_sound;
class ui_text_input;
class ui_timer_button;
class ui_mp_status;
class ui_mp_friends;
class ui_mp_chat;
class ui_list_box;
class ui_gamma_icon_bar;

// A screen rectangle in pixels: left, top, right, bottom.
struct screen_rect {
    float left = 0, top = 0, right = 0, bottom = 0;
};

class ui_control {
public:
    // The type number of a kind, a u32 in files (control_factory.h).
    using control_type = u32;

    // Bits of `flags` the base and the page read; kinds define more.
    static constexpr u32 flag_platform_shown = 0x4;
    static constexpr u32 flag_platform_hidden = 0x8;
    static constexpr u32 flag_platform_other = 0x2000;
    static constexpr u32 flag_no_focus = 0x20;
    static constexpr u32 flag_group_row = 0x40;
    static constexpr u32 flag_hidden_with_object = 0x20000;
    static constexpr u32 flag_gamepad_only = 0x80000;
    static constexpr u32 flag_default_focus = 0x100000;
    static constexpr u32 flag_hidden_in_ranger_mode = 0x200000;

    static constexpr u8 default_tab_index = 255;
    // Colour scheme 3 lets the menu manager choose by the level.
    static constexpr u8 default_color_scheme = 3;

    explicit ui_control(ui_menu* page);
    ui_control();
    // Leaves its group.
    virtual ~ui_control();
    ui_control(const ui_control&) = delete;
    ui_control& operator=(const ui_control&) = delete;

    // ---- place and size (design units) ----
    virtual void position(float x, float y) { m_position = {x, y}; }
    virtual void position(const _vec2<float>& at) { position(at.x, at.y); }
    virtual _vec2<float> position() const { return m_position; }
    virtual _vec2<float> stored_pos() const { return {float(m_stored_position.x), float(m_stored_position.y)}; }
    // The kind's measure: a label its text extent, an icon its picture.
    virtual _vec2<float> size() { return m_size; }
    virtual void size(float width, float height) { m_size = {width, height}; }
    virtual void size(const _vec2<float>& extent) { size(extent.x, extent.y); }

    // ---- the record ----
    // Fields in record order ("name" to "align_screen", then "group_name"
    // for a control of a page that is not a group); the kind's own follow.
    // Loading leaves the group: after_load joins it again.
    virtual void load(u_archive& archive);
    virtual void save(u_archive& archive) const;
    // Once every control of the page is loaded: joins the named group and
    // places the control relative to it.
    virtual void after_load();
    virtual bool ready() { return true; }
    virtual void force_load() {}

    // ---- life with the page ----
    // Enabled again, then the flags' conditions; false when the control is
    // hidden for the page's whole stay (kinds then skip their own work).
    virtual bool on_activate();
    virtual void on_deactivate() {}
    virtual void update(u32 time) { (void)time; }
    virtual void apply_colors() {}
    virtual void refresh() {}
    virtual void on_enter(bool by_mouse)
    {
        (void)by_mouse;
        focused(true);
    }
    virtual void on_leave() { focused(false); }
    virtual void on_frame() {}
    // True while the control holds the keyboard (a text input being typed).
    virtual bool input_captured() { return false; }

    // ---- state ----
    // False inside a hidden group or when the platform bits hide it.
    virtual bool visible() const;
    virtual void visible(bool on) { m_visible = on; }
    virtual bool enabled() const { return m_enabled; }
    virtual void enabled(bool on);
    virtual bool focused() const { return m_focused; }
    virtual void focused(bool on);
    // Whether the control takes focus; focusable kinds answer visible and
    // enabled.
    virtual bool allow_focus() const { return false; }
    virtual bool check_platform() const;

    // ---- the cursor ----
    // The cursor over the control: left edge in, top edge out.
    virtual bool pick();
    // A screen point in design units (through the page's transform for a
    // page drawn in the scene), the cursor's hot spot added.
    virtual _vec2<float> screen_to_client(_vec2<float> point);
    virtual void build_transform(_matrix& out);

    // ---- input ----
    virtual bool r_on_key_press(int action, int key, int modifiers, int extra);
    virtual bool r_on_key_release(int action, int key, int modifiers, int extra);
    virtual bool r_on_key_hold(int action, int key, int modifiers);
    virtual bool r_on_mouse_move(float dx, float dy, int modifiers, int extra);
    virtual bool r_on_pad(float lx, float ly, float rx, float ry, float lt, float rt);
    virtual bool r_on_release() { return false; }

    virtual void layer(u8 value) { m_layer = value; }
    virtual bool test_flags(u32 mask) const { return (m_flags & mask) != 0; }

    // ---- drawing ----
    // Takes the scales of the screen alignment and the screen rectangle,
    // then the editor's hook.
    virtual void draw(float alpha);
    virtual void draw_editor() {}
    // A focused member of a group draws the group's bar behind itself.
    virtual void draw_background(float alpha);

    virtual control_type type() const = 0;
    virtual _vec4<float> get_scaled_value() { return {0, 0, 0, 0}; }
    virtual void get_rects(_vec4<float>& first, _vec4<float>& second)
    {
        first = second = {0, 0, 0, 0};
    }
    virtual u32 get_handle_value() { return 0xFFFFFFFF; }
    virtual void get_screen_rect(screen_rect& out) { out = m_screen_rect; }
    // Position and position plus size, design units.
    virtual _vec4<float> get_background_rect();
    virtual bool has_command() const { return m_command.size() != 0; }
    virtual const str_shared& get_command() const { return m_command; }
    virtual s32 get_level_event() const { return m_level_menu_event; }
    virtual void reset_position();
    virtual _vec2<float> get_overspace() { return {0, 0}; }

    // ---- virtual casts, null in the base ----
    virtual ui_label* dcast_ui_label() { return nullptr; }
    virtual ui_icon* dcast_ui_icon() { return nullptr; }
    virtual ui_bind_label* dcast_ui_bind_label() { return nullptr; }
    virtual ui_button* dcast_ui_button() { return nullptr; }
    virtual ui_arrowed_control* dcast_ui_arrowed_control() { return nullptr; }
    virtual ui_list_control* dcast_ui_list_control() { return nullptr; }
    virtual ui_progress_control* dcast_ui_progress_control() { return nullptr; }
    virtual ui_qorn_ui_progress_control* dcast_ui_qorn_ui_progress_control() { return nullptr; }
    virtual ui_check_control* dcast_ui_check_control() { return nullptr; }
    virtual ui_frame* dcast_ui_frame() { return nullptr; }
    virtual ui_hint_frame* dcast_ui_hint_frame() { return nullptr; }
    virtual ui_hint* dcast_ui_hint() { return nullptr; }
    virtual ui_hint_pages* dcast_ui_hint_pages() { return nullptr; }
    virtual ui_hint_pages_ex* dcast_ui_hint_pages_ex() { return nullptr; }
    virtual ui_option* dcast_ui_option() { return nullptr; }
    virtual ui_bind_button* dcast_ui_bind_button() { return nullptr; }
    virtual ui_timer* dcast_ui_timer() { return nullptr; }
    virtual ui_random_hint* dcast_ui_random_hint() { return nullptr; }
    virtual ui_scroll* dcast_ui_scroll() { return nullptr; }
    virtual ui_line_grid* dcast_ui_line_grid() { return nullptr; }
    virtual ui_quad_frame* dcast_ui_quad_frame() { return nullptr; }
    virtual ui_bar* dcast_ui_bar() { return nullptr; }
    virtual ui_local_label* dcast_ui_local_label() { return nullptr; }
    virtual ui_faded_label* dcast_ui_faded_label() { return nullptr; }
    virtual ui_sound* dcast_ui_sound() { return nullptr; }
    virtual ui_text_input* dcast_ui_text_input() { return nullptr; }
    virtual ui_timer_button* dcast_ui_timer_button() { return nullptr; }
    virtual ui_mp_status* dcast_ui_mp_status() { return nullptr; }
    virtual ui_mp_friends* dcast_ui_mp_friends() { return nullptr; }
    virtual ui_mp_chat* dcast_ui_mp_chat() { return nullptr; }
    virtual ui_list_box* dcast_ui_list_box() { return nullptr; }
    virtual ui_gamma_icon_bar* dcast_ui_gamma_icon_bar() { return nullptr; }
    virtual ui_group_control* dcast_ui_group_control() { return nullptr; }

    // Places `target` beside `rect` by the reference's alignments; `out`
    // is where it goes (kinds that draw a caption beside a picture).
    virtual void calculate_offset(const screen_rect& rect, const ui_control* reference, ui_control* target,
                                  _vec2<float>& out);

    // ---- not virtual ----
    // The defaults of a new control, keeping the name and the group name;
    // the page and the group are cleared.
    void init();
    // The screen rectangle of the current position and the kind's size.
    void calculate_screen_rect();
    // The cursor in pixels (the HUD's), less a third of the screen's width
    // in the triple-screen mode.
    _vec2<float> get_cursor_pos() const;

    const str_shared& name() const { return m_name; }
    void name(const str_shared& value) { m_name = value; }
    ui_menu* menu() const { return m_menu; }
    ui_group_control* group() const { return m_group; }
    const str_shared& group_name() const { return m_group_name; }
    u32 flags() const { return m_flags; }
    void flags(u32 value) { m_flags = value; }
    u8 tab_index() const { return m_tab_index; }
    void tab_index(u8 value) { m_tab_index = value; }
    u8 layer() const { return m_layer; }
    u8 h_alignment() const { return m_h_alignment; }
    void h_alignment(u8 value) { m_h_alignment = value; }
    u8 v_alignment() const { return m_v_alignment; }
    void v_alignment(u8 value) { m_v_alignment = value; }
    u32 screen_alignment() const { return m_align_screen; }
    void screen_alignment(u32 value) { m_align_screen = value; }
    u8 color_scheme() const { return m_color_scheme; }
    u32 style() const { return m_style; }
    const screen_rect& screen_rectangle() const { return m_screen_rect; }
    _vec2<float> scale() const { return m_scale; }

protected:
    // The visible flag alone, whatever the platform bits and the group.
    bool visible_flag() const { return m_visible; }
    // Kinds that measure what they drew (a caption) keep that rectangle.
    void screen_rectangle(const screen_rect& rect) { m_screen_rect = rect; }

private:
    friend class ui_group_control;
    // Joins or leaves through the group's member list only.
    void leave_group();

    str_shared m_name;
    ui_menu* m_menu = nullptr;
    ui_group_control* m_group = nullptr;
    str_shared m_group_name;
    u32 m_align_screen = 0;
    u32 m_flags = 0;
    _vec2<float> m_position{0, 0};
    _vec2<s32> m_stored_position{0, 0};
    _vec2<float> m_size{0, 0};
    str_shared m_command;
    s32 m_level_menu_event = 0;
    _vec2<float> m_scale{1, 1};
    screen_rect m_screen_rect;
    u32 m_style = 0;
    u8 m_tab_index = default_tab_index;
    u8 m_layer = 0;
    u8 m_h_alignment = 0;
    u8 m_v_alignment = 0;
    u8 m_color_scheme = default_color_scheme;
    bool m_enabled = true;
    bool m_visible = true;
    bool m_focused = false;
};

// The gamepad is the input device in use.
bool gamepad_active();

// An alpha held to 0..1; not a number is 0 (a page's fade from a damaged
// record would otherwise convert out of range).
float unit_alpha(float alpha);
// The colour with its alpha byte replaced by alpha (0..1) x 255: frames
// and filled rectangles draw at the page's alpha whatever their own.
u32 at_alpha(u32 colour, float alpha);

// check_platform of the control; false for null.
bool check_platform_control(const ui_control* control);

} // namespace umainmenu
