/*
 * Registers the console variables behind the user's render options and builds the lists from which
 * the options menu offers their values. Most variables write straight into g_render_options;
 * supersampling instead goes through a code that is turned into an "r_supersample" command and
 * read back from it. The token tables serve both sides, naming a variable's values and filling the
 * menu. The command objects are statics that keep pointers to the record and the tables, so those
 * must last as long as the commands do.
 */
#include "uRender/front/render_option_lists.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/log/log.h"
#include "core/strings/sz.h"
#include "uRender/backend/device/backend_base.h"
#include "uRender/backend/stream/backend_layer.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/console/variables.h"

// The live record; the variables below write its fields in place.
_render_options g_render_options;

namespace {

using uconsole::command;

constexpr u8 saved_option = command::flag_enabled | command::flag_saved;

// The integer commands work on signed values. Signed and unsigned forms of one type may share
// storage, and the ranges used here read the same in both.
s32* field(u32& value) { return reinterpret_cast<s32*>(&value); }

// An option of the record with names for its values.
class console_roption final : public uconsole::cmd_integer_token {
public:
    console_roption(const char* name, u32& value, s32 minimum, s32 maximum, const u_token* tokens)
        : cmd_integer_token(name, saved_option, field(value), minimum, maximum, tokens)
    {
    }
};

// A resolution option: only the first assignment after start-up (or after
// "r_enable_res_change") takes effect, clamped to the range, so a second
// pass over the configuration leaves the first value alone.
class console_wh_roption final : public uconsole::cmd_integer {
public:
    console_wh_roption(const char* name, u32& value, s32 minimum, s32 maximum)
        : cmd_integer(name, saved_option, field(value), minimum, maximum)
    {
    }
    void execute(const char* arguments) override
    {
        // The lock closes before the argument is looked at, so a call with empty text also uses up
        // the one assignment.
        if (m_locked)
            return;
        m_locked = true;
        if (!arguments[0])
            return;
        // The clamp is done on the long, before narrowing to 32 bits. For "r_res_hor", 30000
        // becomes 20480, and text that is no number reads as 0 and becomes 720.
        const long value = std::strtol(arguments, nullptr, 10);
        *m_value = s32(value < m_min ? m_min : value > m_max ? m_max : value);
    }
    // Leaves the value alone; only the next assignment may change it.
    void unlock() { m_locked = false; }

private:
    bool m_locked = false;
};

// Loops over these tables stop at the null name, so each must end with one.
const u_token r_quality_token[] = {{"$low", 0}, {"$medium", 1}, {"$high", 2}, {"$very_high", 3}, {nullptr, 0}};
const u_token r_af_token[] = {{"$af_4x", 0}, {"$af_16x", 1}, {nullptr, 0}};
const u_token r_mblur_level_token[] = {{"$blur_off", 0}, {"$blur_normal", 1}, {nullptr, 0}};
// The ids run against intuition: 0 is on and 1 is off.
const u_token r_vsync_token[] = {{"$on", 0}, {"$off", 1}, {nullptr, 0}};
// Ids are tenths of the factor, 5 for 0.5 and 20 for 2, except 2, which stands for 0.25, and 255
// for the automatic factor. The menu shows the entries in this order.
const u_token r_ssaa_token[] = {{"ssaa_off", 10}, {"$auto", 255},  {"ssaa_0.25x", 2}, {"ssaa_0.5x", 5},
                                {"ssaa_2x", 20},  {"ssaa_3x", 30}, {"ssaa_4x", 40},   {nullptr, 0}};

console_wh_roption s_res_hor("r_res_hor", g_render_options.res_hor, 720, 20480);
console_wh_roption s_res_vert("r_res_vert", g_render_options.res_vert, 480, 12800);
console_roption s_quality("r_quality_level", g_render_options.quality_level, 0, 3, r_quality_token);
console_roption s_af("r_af_level", g_render_options.af_level, 0, 1, r_af_token);
console_roption s_blur("r_blur_level", g_render_options.blur_level, 0, 1, r_mblur_level_token);
// Has no token table, and build_option_list leaves it out.
console_roption s_tess("r_dx11_tess", g_render_options.dx11_tess, 0, 1, nullptr);
// Replaced in the console by the "r_vsync" mask over g_commonflags, which
// the renderer's console registers later.
console_roption s_vsync("r_vsync", g_render_options.vsync, 0, 1, r_vsync_token);

class enable_res_change final : public command {
public:
    enable_res_change() : command("r_enable_res_change", command::flag_enabled | command::flag_empty_arguments) {}
    void execute(const char*) override
    {
        s_res_hor.unlock();
        s_res_vert.unlock();
    }
};
enable_res_change s_enable_res_change;

// ---- resolutions ----

void list_modes(u_vector<urender::resolution>& modes)
{
    // Without a device the list stays empty, so the command logs zero modes and the menu gets
    // none.
    if (backend_mt.device())
        backend_mt.list_resolutions(modes);
}

class c_enum_resolutions final : public command {
public:
    c_enum_resolutions() : command("r_enum_resolutions", command::flag_enabled | command::flag_empty_arguments) {}
    void execute(const char*) override
    {
        u_vector<urender::resolution> modes;
        list_modes(modes);
        rlog("Detected [%d] resolutions:", int(modes.size()));
        for (const urender::resolution& mode : modes)
            rlog("---[%d]x[%d]:", int(mode.width), int(mode.height));
        rlog("Selected Resolution: [%d]x[%d]:", int(g_render_options.res_hor), int(g_render_options.res_vert));
    }
    void status(uconsole::status_text& text) override
    {
        // The same form as the texts of enum_values, so the current resolution can be matched with
        // an offered one.
        sz_printf(text, uconsole::status_size, "%dX%d", int(g_render_options.res_hor), int(g_render_options.res_vert));
    }
    u32 enum_values(u_vector<uconsole::enum_value>& values) override
    {
        u_vector<urender::resolution> modes;
        u_vector<urender::resolution> shown;
        list_modes(modes);
        urender::list_resolutions_multimon(modes, shown);
        for (const urender::resolution& mode : shown) {
            // Either side being too small drops the mode: 800x600 stays, 1280x480 goes.
            if (mode.width < 800 || mode.height < 600)
                continue;
            char text[32];
            sz_printf(text, sizeof(text), "%dX%d", int(mode.width), int(mode.height));
            // When the list cannot grow, the modes added so far are still returned.
            if (!grown(values.push_back(uconsole::enum_value{str_shared(text), str_shared(text)}), "resolutions"))
                break;
        }
        return values.size();
    }
};
c_enum_resolutions s_enum_resolutions;

// ---- supersampling ----

float r_ssaa_auto = 0.0f;
uconsole::cmd_float s_ssaa_auto("r_ssaa_auto", saved_option, &r_ssaa_auto, 0.0f, 1.0f);

// Factors pass through text on their way to "r_supersample", so they are compared with a small
// tolerance.
bool near(float a, float b) { return std::fabs(a - b) < 0.00001f; }

// The console float of that name, or null.
const uconsole::cmd_float* console_float(const char* name) { return console()->get_float(name); }

// "r_enum_ssaa": the supersampling choices of the options menu, in tenths
// of the factor (2 for 0.25, 255 for the factor of "r_ssaa_auto").
class c_enum_ssaa final : public uconsole::cmd_integer_token {
public:
    c_enum_ssaa() : cmd_integer_token("r_enum_ssaa", saved_option, &value, 0, 255, r_ssaa_token) {}

    s32 value = 10;

    void execute(const char* arguments) override
    {
        if (!arguments[0])
            return;
        s32 code = s32(std::strtol(arguments, nullptr, 10));
        // A code outside the table, such as 7, is replaced by the one matching the present factor,
        // which is then sent again.
        if (!valid(code)) {
            sync_value();
            code = value;
        }
        // Code 20 gives 2.0 and 5 gives 0.5. Code 2 needs its own case, since the division would
        // make it 0.2.
        const float factor = code == 255 ? r_ssaa_auto : code == 2 ? 0.25f : float(code) / 10.0f;
        // "%g" keeps a fraction such as 0.75 from "r_ssaa_auto" whole; its
        // integer part alone would be refused by "r_supersample".
        console()->execute("r_supersample %g", double(factor));
        value = code;
    }
    void status(uconsole::status_text& text) override
    {
        // "r_supersample" can be set directly, so the code is refreshed before it is shown.
        sync_value();
        sz_printf(text, uconsole::status_size, "%d", value);
    }
    u32 enum_values(u_vector<uconsole::enum_value>& values) override
    {
        for (const u_token* token = r_ssaa_token; token->name; ++token) {
            char text[8];
            sz_printf(text, sizeof(text), "%u", token->value);
            if (!grown(values.push_back(uconsole::enum_value{str_shared(text), str_shared(token->name)}),
                       "supersampling values"))
                break;
        }
        return values.size();
    }

    // The value again from "r_supersample" (its auto value kept while it
    // still holds).
    void sync_value()
    {
        const uconsole::cmd_float* supersample = console_float("r_supersample");
        if (!supersample)
            return;
        const float factor = supersample->get_value();
        // Must come before the matching below: with "r_ssaa_auto" at 0.5 the factor alone would
        // turn the automatic choice into code 5.
        if (value == 255 && near(factor, r_ssaa_auto))
            return;
        // A factor with no entry of its own reads as 10: 0.75 and 1.5 both do.
        value = near(factor, 0.25f) ? 2
                : near(factor, 0.5f) ? 5
                : near(factor, 2.0f) ? 20
                : near(factor, 3.0f) ? 30
                : near(factor, 4.0f) ? 40
                                     : 10;
    }

private:
    static bool valid(s32 code)
    {
        for (const u_token* token = r_ssaa_token; token->name; ++token)
            if (s32(token->value) == code)
                return true;
        return false;
    }
};
c_enum_ssaa s_enum_ssaa;

} // namespace

namespace urender {

// A null table gives an option without pairs, and one whose pairs could not all be added is still
// appended with those it has.
void enum_token(u_vector<enum_roption>& list, const u_token* tokens, uconsole::cmd_integer* cmd)
{
    enum_roption option;
    option.cmd = cmd;
    for (const u_token* token = tokens; token && token->name; ++token) {
        enum_roption::token pair;
        // Only the pointer is kept, so the table must outlive the list.
        pair.name = token->name;
        const s32 id = s32(token->value);
        // Other ids keep the empty text the pair starts with. The cast to signed lets an id stored
        // as 0xFFFFFFFF come out as "-1".
        if ((id >= 0 && id <= 64) || id == -1 || id == 255)
            sz_printf(pair.value, sizeof(pair.value), "%d", id);
        if (!grown(option.tokens.push_back(pair), "option tokens"))
            break;
    }
    (void)grown(list.push_back(std::move(option)), "render options");
}

void build_option_list(u_vector<enum_roption>& list)
{
    enum_token(list, r_quality_token, &s_quality);
    enum_token(list, r_af_token, &s_af);
    enum_token(list, r_mblur_level_token, &s_blur);
    // Bound to "r_enum_ssaa" rather than "r_supersample", because the values are codes that only
    // its execute turns into factors.
    enum_token(list, r_ssaa_token, &s_enum_ssaa);
}

void list_resolutions_multimon(const u_vector<resolution>& all, u_vector<resolution>& out)
{
    // 5760x1080 has a ratio of 5.33 and counts as wide, 2560x1080 with 2.37 does not. A zero
    // height is refused before the division.
    auto wide = [](const resolution& mode) { return mode.height && float(mode.width) / float(mode.height) >= 3.0f; };
    // Cleared before the input is read, so the two arguments must be different vectors.
    out.clear();
    // The last mode alone decides. If it is 5760x1080, 1920x1080 is dropped; if it is 1920x1080,
    // every mode is kept. The size test guards the index on an empty list.
    const bool multimon = all.size() && wide(all[all.size() - 1]);
    for (const resolution& mode : all)
        if (!multimon || wide(mode))
            if (!grown(out.push_back(mode), "resolutions"))
                return;
}

} // namespace urender
