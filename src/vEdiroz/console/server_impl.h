#pragma once
// The console behind console(): the command list, the line runner and the
// window's edit line with its keys, completion, history and scrolling.
//
// Code outside the console goes through console.h; this header is for the
// engine's start-up and for tests that drive the window's keys.
//
// The window is an input receiver: show() captures the input manager and
// hide() releases it. Typed lines go to the history and run at the next
// execute_commit, on the main thread.

#include "core/containers/u_vector.h"
#include "core/strings/str_shared.h"
#include "core/threading/mutex.h"
#include "core/threading/relaxed.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/shell_services.h"
#include "vEdiroz/input/receiver.h"

namespace uconsole {

class server_impl final : public server, public uinput::receiver {
public:
    // Characters of the edit line and the completion pattern, NUL included.
    static constexpr u32 edit_size = 4096;
    // Characters a line may hold at each entry point.
    static constexpr u32 execute_size = 4096;  // at most 4,094 characters
    static constexpr u32 deferred_size = deferred_line_length + 2;
    static constexpr u32 config_name_size = 64;
    static constexpr u32 command_reserve = 225;

    server_impl();
    ~server_impl() override;

    // ---- server ----
    void render() override;
    void on_frame() override;
    void command_add(command* item) override;
    void command_remove(command* item) override;
    command* command_find(const char* name) override;
    void show() override;
    void hide() override;
    bool visible() const override { return m_visible; }
    urender::shader* background_shader() const override { return g_shell_console_font->background(); }
    void execute(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    void execute_deferred(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    void execute_commit() override;
    void enumerate(const fastdelegate::FastDelegate<void(command*)>& visit) override;
    const char* get_token(const char* name) override;
    cmd_float* get_float(const char* name) override;
    cmd_integer* get_integer(const char* name) override;
    s32 get_integer_value(const char* name) override;
    const char* config_name() const override { return m_config_name; }
    void set_config_name(const char* name) override;

    // ---- receiver ----
    void r_on_key_press(int action, int key, int shift_state, int resent) override;
    void r_on_key_release(int action, int key, int shift_state, int resent) override;
    void r_on_key_hold(int action, int key, int shift_state) override;
    void r_on_mouse_move(float dx, float dy, int wheel, int shift_state) override;
    void r_on_pad(float move_x, float move_y, float look_x, float look_y, float left_trigger,
                  float right_trigger) override;

    // Runs one line as it stands, without formatting it.
    void execute_line(const char* line);
    // Empties the command list and frees it (the console's destruction).
    void clear_commands();
    void release_render_resources();

    // ---- the window's state, for tests ----
    const char* edit_line() const { return m_edit_line; }
    s32 scroll() const { return m_scroll; }
    bool completing() const { return m_completing; }
    float repeat_time() const { return m_repeat_time; }
    float repeat_rate() const { return m_repeat_rate; }
    bool repeat_due() const { return m_repeat_due; }

private:
    struct entry {
        const char* name;  // the command's own name text
        command* item;
    };

    u32 lower_bound(const char* name) const;
    void run_normalised(char* line);

    void draw_log_lines(ushell::iconsole_font& font) const;
    void on_press_key(int key, bool shift, bool repeat);
    void on_command_key(int key, bool shift, bool repeat);
    bool type_character(int key, bool shift);
    void type(char character);
    void end_completion();
    void complete(bool shift);
    void complete_with(u32 index);
    void history_older();
    void history_newer();
    void show_history_entry();
    void execute_user(const char* line);
    void scroll_up();
    void scroll_down();
    void set_edit_line(const char* text);
    void reset_edit_state();

    bool queue_pending(str_shared&& line);

    char m_config_name[config_name_size] = "user.cfg";
    // Shown and hidden by the engine threads (a map load hides it on the
    // loading thread), read by the renderer as it draws.
    threading::relaxed<bool> m_visible = false;
    threading::mutex m_lock{"console"};
    // Lines running at once on the thread that holds m_lock.
    u32 m_depth = 0;

    u32 m_last_ms = 0;
    float m_repeat_time = 0;
    float m_repeat_rate = 1.0f;
    bool m_repeat_due = false;
    bool m_completing = false;
    u32 m_completion_cursor = 0;
    s32 m_scroll = 0;
    char m_edit_line[edit_size] = {};
    u32 m_edit_length = 0;
    char m_completion_pattern[edit_size] = {};

    threading::spin_lock m_pending_lock;
    u_vector<str_shared> m_pending;

    u_vector<entry> m_commands;
};

// The history of typed lines, oldest first, guarded by user_log_lock.
extern u_vector<str_shared> user_log;
extern threading::spin_lock user_log_lock;
// The history position: 0 when not browsing, k for the k-th newest line.
extern u32 cmd_delta;

// The character a key code types: row 0 without Shift, row 1 with it; 0
// where the key types nothing. Key codes 0 to 83.
extern const char uk_to_char_remap[2][84];

} // namespace uconsole
