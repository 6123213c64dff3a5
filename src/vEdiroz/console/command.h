#pragma once
// The base of every console command and variable.
//
// A command is an object with a name and flags that registers itself with
// the console (console.h) when it is constructed and leaves it when it is
// destroyed. Most are static objects next to the code they serve:
//
//   struct quit_command final : uconsole::command {
//       quit_command() : command("quit", uconsole::command::flag_enabled |
//                                        uconsole::command::flag_empty_arguments) {}
//       void execute(const char*) override { ... }
//   } s_quit;
//
// The console calls `execute` with the arguments of a line (never null; ""
// only with flag_empty_arguments), `status` when the line has no arguments,
// `info` to describe the arguments after a refusal, `enum_values` for the
// option menus and `save` for the user configuration. The variable classes
// of variables.h implement all of them for a value that lives elsewhere.
//
// Threads: registration happens at start-up (static initialisers) and
// removal at exit; the console itself serialises `execute` (console.h).
// Construct and destroy commands on the main thread only.

#include "core/containers/u_vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

namespace vfs {
class istorage;
}

namespace uconsole {

class cmd_float;
class cmd_integer;

// The texts `status` and `info` write: at most 258 characters.
inline constexpr u32 status_size = 260;
using status_text = char[status_size];

// One choice of a variable for the option menus.
struct enum_value {
    str_shared value;    // the argument text that selects the choice
    str_shared caption;  // what the menus show; the engine's own begin with '$'
};

class command {
public:
    // Flags given at registration (the low five bits of `flags`).
    static constexpr u8 flag_enabled = 1;          // otherwise "~ command disabled."
    static constexpr u8 flag_lower_case = 2;       // 'A'-'Z' of the arguments lowered first
    static constexpr u8 flag_empty_arguments = 4;  // runs without arguments instead of
                                                   // printing the status
    static constexpr u8 flag_saved = 8;            // written into the user configuration
    static constexpr u8 flag_16 = 16;              // set by some subsystems; unread here
    static constexpr u8 registration_bits = 0x1F;

    command(const command&) = delete;
    command& operator=(const command&) = delete;
    // Leaves the console (when it still exists).
    virtual ~command();

    // Runs the arguments: already cut at the first ';', trimmed at the end
    // and lowered when flag_lower_case is set.
    virtual void execute(const char* arguments) = 0;
    // The current value as the configuration holds it; the base writes "".
    virtual void status(status_text& text);
    // What the arguments may be; the base writes "no arguments".
    virtual void info(status_text& text);
    // Appends the choices to `values` and returns the count it then holds;
    // the base adds nothing.
    virtual u32 enum_values(u_vector<enum_value>& values);
    // With flag_saved and a non-empty status, writes "<name> <status>\r\n",
    // a line the console reads back as the same setting.
    virtual void save(const gtl::intrusive_ptr<vfs::istorage>& storage);
    // Flag 1.
    virtual bool enabled() const;
    // Virtual casts for the console's typed look-ups: the object as a float
    // or integer variable, or null when it is not one.
    virtual cmd_float* as_float() { return nullptr; }
    virtual cmd_integer* as_integer() { return nullptr; }

    const char* name() const { return m_name; }
    u8 flags() const { return m_flags; }
    // Replaces the five registration bits; the top three stay.
    void set_flags(u8 flags) { m_flags = u8((m_flags & ~registration_bits) | (flags & registration_bits)); }

protected:
    // Sets the fields and joins the console. `name` is not copied: it must
    // outlive the object (a literal). A later command of the same name takes
    // over the name.
    command(const char* name, u8 flags);

private:
    const char* m_name;
    u8 m_flags = 0;
};

} // namespace uconsole
