#pragma once
// Console variables: commands that bind a name to a value living elsewhere
// in the program (or, for the c_ classes, in the object itself).
//
//   static bool s_fps = false;
//   static uconsole::cmd_bool s_fps_var("fps", uconsole::command::flag_enabled |
//                                              uconsole::command::flag_saved, &s_fps);
//   static uconsole::c_fp s_gamma("r_gamma", 11, 0.5f, 2.0f, 1.0f);
//
// `execute` checks what the user typed against the allowed values and, when
// it is refused, keeps the value and logs
//   ~ invalid syntax in call to '<name>'
//   ~ valid arguments: <info>
// Ranges are checked, never clamped. `status` gives the value in the form
// the configuration files hold, so a saved line reads back as the same
// value. Reading a variable is a plain load of the bound value.
//
// Threads: as every command (command.h).

#include "core/strings/u_string.h"
#include "vEdiroz/console/command.h"

namespace uconsole {

// An on/off variable: "on" or "1", "off" or "0" (case-sensitive; give the
// variable flag_lower_case to accept "ON").
class icmd_bool : public command {
public:
    void execute(const char* arguments) override;
    void status(status_text& text) override;        // "on" / "off"
    void info(status_text& text) override;          // "'on/off' or '1/0'"
    u32 enum_values(u_vector<enum_value>& values) override;  // (off, $off), (on, $on)

    virtual bool get_value() const = 0;
    virtual void set_true() = 0;
    virtual void set_false() = 0;

protected:
    icmd_bool(const char* name, u8 flags) : command(name, flags) {}
};

class cmd_bool : public icmd_bool {
public:
    cmd_bool(const char* name, u8 flags, bool* value) : icmd_bool(name, flags), m_value(value) {}

    bool get_value() const override { return *m_value; }
    void set_true() override { *m_value = true; }
    void set_false() override { *m_value = false; }

private:
    bool* m_value;
};

// A switch over bits of a flag word: on when any bit of the test mask is
// set; turning it on sets the set mask, turning it off clears the clear mask.
// The masks may differ (a switch that also raises a shared bit).
class cmd_mask : public icmd_bool {
public:
    cmd_mask(const char* name, u8 flags, u32* value, u32 mask)
        : cmd_mask(name, flags, value, mask, mask, mask)
    {
    }
    cmd_mask(const char* name, u8 flags, u32* value, u32 test_mask, u32 set_mask, u32 clear_mask)
        : icmd_bool(name, flags), m_value(value), m_test(test_mask), m_set(set_mask), m_clear(clear_mask)
    {
    }

    bool get_value() const override { return (*m_value & m_test) != 0; }
    void set_true() override { *m_value |= m_set; }
    void set_false() override { *m_value &= ~m_clear; }

private:
    u32* m_value;
    u32 m_test;
    u32 m_set;
    u32 m_clear;
};

// An integer in [minimum, maximum], read as atoi reads it (text that is no
// number gives 0; numbers beyond 32 bits saturate).
class cmd_integer : public command {
public:
    cmd_integer(const char* name, u8 flags, s32* value, s32 minimum, s32 maximum)
        : command(name, flags), m_value(value), m_min(minimum), m_max(maximum)
    {
    }

    void execute(const char* arguments) override;
    void status(status_text& text) override;  // "%d"
    void info(status_text& text) override;    // "integer value in range [%d,%d]"
    // One entry per integer of the range: value "%d" of the integer, caption
    // its position from 0. A range larger than the list can hold gives as
    // many entries as fit.
    u32 enum_values(u_vector<enum_value>& values) override;
    cmd_integer* as_integer() override { return this; }

    s32 get_value() const { return *m_value; }
    s32 get_min() const { return m_min; }
    s32 get_max() const { return m_max; }

protected:
    s32* m_value;
    s32 m_min;
    s32 m_max;
};

// An integer variable with its own storage.
class c_int : public cmd_integer {
public:
    c_int(const char* name, u8 flags, s32 minimum, s32 maximum, s32 initial)
        : cmd_integer(name, flags, &m_own, minimum, maximum), m_own(initial)
    {
    }

private:
    s32 m_own;
};

// An integer variable whose values have names for the option menus; it
// still takes numbers. `tokens` ends with a row whose name is null.
class cmd_integer_token : public cmd_integer {
public:
    cmd_integer_token(const char* name, u8 flags, s32* value, s32 minimum, s32 maximum,
                      const u_token* tokens)
        : cmd_integer(name, flags, value, minimum, maximum), m_tokens(tokens)
    {
    }

    // One entry per token in list order: value its number, caption its name.
    u32 enum_values(u_vector<enum_value>& values) override;

private:
    const u_token* m_tokens;
};

class c_int_token : public cmd_integer_token {
public:
    c_int_token(const char* name, u8 flags, s32 minimum, s32 maximum, const u_token* tokens,
                s32 initial)
        : cmd_integer_token(name, flags, &m_own, minimum, maximum, tokens), m_own(initial)
    {
    }

private:
    s32 m_own;
};

// A float accepted within 0.001 of [minimum, maximum] and stored as given.
class cmd_float : public command {
public:
    cmd_float(const char* name, u8 flags, float* value, float minimum, float maximum)
        : command(name, flags), m_value(value), m_min(minimum), m_max(maximum)
    {
    }

    void execute(const char* arguments) override;
    // "%3.8f" without trailing zeros: "1.", "0.22".
    void status(status_text& text) override;
    // "float value in range [%s,%s]", bounds "%3.3f", or "flt_min" / "flt_max"
    // for the lowest / highest float.
    void info(status_text& text) override;
    // At most 21 steps of (maximum - minimum) / 20 from the minimum: value
    // "%3.5f" without trailing zeros, caption the step number.
    u32 enum_values(u_vector<enum_value>& values) override;
    cmd_float* as_float() override { return this; }

    float get_value() const { return *m_value; }
    float get_min() const { return m_min; }
    float get_max() const { return m_max; }

protected:
    float* m_value;
    float m_min;
    float m_max;
};

class c_fp : public cmd_float {
public:
    c_fp(const char* name, u8 flags, float minimum, float maximum, float initial)
        : cmd_float(name, flags, &m_own, minimum, maximum), m_own(initial)
    {
    }

private:
    float m_own;
};

// An integer that must be the number of one of the tokens (read with atoi:
// "1" selects the token numbered 1, its name does not). `tokens` ends with a
// row whose name is null.
class cmd_token : public command {
public:
    cmd_token(const char* name, u8 flags, s32* value, const u_token* tokens)
        : command(name, flags), m_value(value), m_tokens(tokens)
    {
    }

    void execute(const char* arguments) override;
    // "%d" of the value when it is a token's number, else "?".
    void status(status_text& text) override;
    // The token names joined by '/'.
    void info(status_text& text) override;
    u32 enum_values(u_vector<enum_value>& values) override;

    s32 get_value() const { return *m_value; }

private:
    const u_token* find(s32 value) const;

    s32* m_value;
    const u_token* m_tokens;
};

} // namespace uconsole
