#pragma once
// The console: the engine's command language and its in-game text window.
//
// Every setting of the engine is a console variable and every action that
// can be reached by name is a console command (command.h, variables.h). Code
// anywhere issues lines either at once, `execute`, or for the main thread's
// next serial frame half, `execute_deferred`; the configuration files are
// console lines too. One console exists, made on first use by console().
//
// A line is formatted once by its caller and then taken literally: a text
// from outside (a file, the user) is passed as execute("%s", text). Tabs and
// line feeds count as blanks, runs of blanks as one, ';' ends the command
// (the rest of the line is ignored). The first word names the command
// (case-sensitive); the rest, trimmed, are its arguments. The console echoes
// each line as "^<line>" and answers with lines beginning "~"; a command
// given no arguments prints "- <name> <status>" unless it runs without them.
//
// Threads: `execute` and `execute_deferred` may be called from any thread;
// lines run one at a time under the recursive lock "console", and a command
// may issue further lines at once on the same thread. `execute_commit`,
// `show`, `hide`, `on_frame`, `render` and the key handling belong to the
// main thread. Commands are added at start-up and removed at exit, unlocked.

#include "core/threading/fastdelegate.h"
#include "core/types.h"

namespace urender {
class shader;
}

namespace uconsole {

class command;
class cmd_float;
class cmd_integer;

class server {
public:
    virtual ~server() = default;

    // Draws the edit line and the newest log lines (the renderer's console
    // pass calls it); nothing while hidden or in benchmark mode.
    virtual void render() = 0;
    // Steps the key-repeat clock; once per frame.
    virtual void on_frame() = 0;

    // Registers by name; a command of the same name loses its entry.
    virtual void command_add(command* item) = 0;
    // Removes the entry that holds `item`; nothing when it holds another.
    virtual void command_remove(command* item) = 0;
    // Exact, case-sensitive name; null when absent.
    virtual command* command_find(const char* name) = 0;

    virtual void show() = 0;
    virtual void hide() = 0;
    virtual bool visible() const = 0;
    // The shader of the background the renderer draws behind the console;
    // null when it has none.
    virtual urender::shader* background_shader() const { return nullptr; }

    // Formats the line (at most 4,094 characters) and runs it now, on the
    // calling thread.
    virtual void execute(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
    // The longest line execute_deferred keeps; a longer one is cut.
    static constexpr u32 deferred_line_length = 510;
    // Formats the line (at most deferred_line_length characters) and queues
    // it for the next execute_commit. Any thread.
    virtual void execute_deferred(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
    // Runs the queued lines, oldest first, including the lines they defer in
    // turn. Main thread, once per frame.
    virtual void execute_commit() = 0;

    // Calls `visit` with every command in name order. The commands may not
    // be added or removed meanwhile.
    virtual void enumerate(const fastdelegate::FastDelegate<void(command*)>& visit) = 0;

    // The named command's status, or null when the name is unknown. The text
    // lives in a buffer of the calling thread that its next call overwrites.
    virtual const char* get_token(const char* name) = 0;
    const char* get_string(const char* name) { return get_token(name); }
    // The named variable, or null when no variable of that kind has the name.
    virtual cmd_float* get_float(const char* name) = 0;
    virtual cmd_integer* get_integer(const char* name) = 0;
    // The value of the named integer variable; 0 (logged) when there is none.
    virtual s32 get_integer_value(const char* name) = 0;

    // The user configuration's file name, "user.cfg" until start-up sets
    // another; at most 62 characters are kept.
    virtual const char* config_name() const = 0;
    virtual void set_config_name(const char* name) = 0;

    // Runs "config_load <name>" at once.
    void execute_script(const char* name);
};

// Makes the console (hidden, nothing typed) and stores it in g_console.
// Main thread; console() calls it on first use.
server* create();
// Empties the command list and deletes the console; g_console is null
// afterwards. Commands that are destroyed later find no console to leave.
void destroy();
// Drops the console's font and background; the next show() makes them again.
void release_render_resources();

} // namespace uconsole

extern uconsole::server* g_console;

// The console, made on first use.
uconsole::server* console();
