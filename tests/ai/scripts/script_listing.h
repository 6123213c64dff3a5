#pragma once
// The built-in scripts in their listing's notation, for the library's
// table tests: a part is its code's name without "part_", then its values
// in order ("-" for an empty one followed by others; a switched-to or
// fall-back script named in brackets; 0xFFFFFFFF in hex; strings quoted;
// evaluators by the tactical manager's operation), then its [on enter] and
// [on exit] flags; parts are separated by "; ". Preconditions are named
// without "precond_".
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "ai/brain/ai_tactical_manager.h"
#include "ai/scripts/ai_script.h"
#include "ai/scripts/ai_script_manager.h"

namespace script_listing {

// The tactical manager's shared cover evaluators by their operations' names.
inline std::string evaluator_name(const void* p)
{
    if (!p)
        return "no evaluator";
    const struct {
        const char* name;
        const void* evaluator;
    } shared[] = {{"calc_nearest", &ai_tactical_manager::calc_nearest()},
                  {"calc_nearest_back_dir", &ai_tactical_manager::calc_nearest_back_dir()},
                  {"calc_other_floor", &ai_tactical_manager::calc_other_floor()},
                  {"calc_nearenemy", &ai_tactical_manager::calc_nearenemy()},
                  {"calc_escape", &ai_tactical_manager::calc_escape()},
                  {"calc_random", &ai_tactical_manager::calc_random()},
                  {"calc_around_self", &ai_tactical_manager::calc_around_self()}};
    for (const auto& each : shared)
        if (each.evaluator == p)
            return each.name;
    return "an unknown evaluator";
}

// The parts whose number names a script.
inline bool names_script(ai::parts code)
{
    return code == ai::part_set_scr || code == ai::part_set_fail_scr || code == ai::part_librarian_set_scr;
}

inline std::string value_text(const ai_script_part& part, const ai_script_part::value& v)
{
    char text[64];
    switch (v.kind()) {
    case uskeleton::variant_u32:
        if (v.as_u32() == 0xFFFFFFFFu)
            return "0xFFFFFFFF";
        if (names_script(part.code) && v.as_u32() < ai::script_count) {
            std::snprintf(text, sizeof text, "%u (%s)", v.as_u32(), ai::script_tokens[v.as_u32()].name);
            return text;
        }
        std::snprintf(text, sizeof text, "%u", v.as_u32());
        return text;
    case uskeleton::variant_string:
        return std::string("\"").append(v.string().c_str()).append("\"");
    case uskeleton::variant_bool:
        return v.as_bool() ? "true" : "false";
    case uskeleton::variant_pointer:
        return evaluator_name(v.as_pointer());
    default:
        return "?";
    }
}

// The parts as the listing writes them.
inline std::string listing(const ai_script& script)
{
    std::string out;
    for (const ai_script_part& part : script.parts) {
        if (!out.empty())
            out += "; ";
        out += ai::parts_names[part.code].name + 5;
        std::vector<std::string> values;
        for (u32 i = 0; i < 4; ++i)
            values.push_back(part.data(i).kind() == uskeleton::variant_empty ? "-" : value_text(part, part.data(i)));
        while (!values.empty() && values.back() == "-")
            values.pop_back();
        for (u32 i = 0; i < values.size(); ++i)
            out += (i == 0 ? " " : ", ") + values[i];
        if (part._on_enter)
            out += " [on enter]";
        if (part._on_exit)
            out += " [on exit]";
    }
    return out;
}

// The named preconditions (without their prefix) as a set.
inline ai::preconds named(const std::string& names)
{
    ai::preconds set;
    std::istringstream in(names);
    std::string name;
    while (in >> name) {
        if (name.back() == ',')
            name.pop_back();
        bool found = false;
        for (u32 i = 0; i < ai::precond_count; ++i)
            if (ai::precond_tokens[i].name && name == ai::precond_tokens[i].name + 8) {
                set.set(ai::precond(i));
                found = true;
            }
        EXPECT_TRUE(found) << name;
    }
    return set;
}

// One script of the listing: its id, its parts and both sets by name.
struct row {
    u32 id;
    const char* parts;
    const char* interrupts;
    const char* negative;
};

// Each row's script from the manager against the row.
template <class Row>
void expect_rows(const Row* rows, size_t count)
{
    const ai_script_manager& library = ai_script_manager::instance();
    for (size_t i = 0; i < count; ++i) {
        const Row& r = rows[i];
        const ai_script* script = library.scr_by_id(r.id);
        ASSERT_NE(script, nullptr) << r.id;
        SCOPED_TRACE(script->_name.c_str());
        EXPECT_EQ(script->_id, r.id);
        EXPECT_EQ(listing(*script), r.parts);
        EXPECT_EQ(script->_interrupts, named(r.interrupts));
        EXPECT_EQ(script->_neg_interrupts, named(r.negative));
    }
}

} // namespace script_listing
