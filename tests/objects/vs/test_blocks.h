#pragma once
// Block classes of the script graph tests, registered under test type
// names. Each block writes what happens to it into one trace, as
// "<tag>:<event>", so a test reads the order of signals, links and unlinks.
//
//   relay    inputs "in", "note"; outputs "out", "alt"; "in" notes and
//            passes the signal on through "out", then "alt"
//   wide     `outputs` outputs (set before linking), no inputs
//   counted  an entity reference ("connection" input, "out" output) that
//            supplies `targets` empty targets and counts its resolves
//
// A block's tag is its only setting (u32 "tag" after the position);
// relay_block(tag) is a relay's record for the script writer.

#include <string>
#include <vector>

#include "core/archive/u_archive.h"
#include "level/script_writer.h"
#include "objects/vs/vs_core.h"
#include "objects/vs/vs_entity.h"
#include "objects/vs/vs_object_factory.h"

namespace vs_test {

inline std::vector<std::string>& trace()
{
    static std::vector<std::string> events;
    return events;
}

class traced : public vs::block {
public:
    void load_dynamic(u_archive& in, u16 version) override
    {
        vs::block::load_dynamic(in, version);
        tag = in.r_u32(0, "tag");
    }
    void save_dynamic(u_archive& out) const override
    {
        vs::block::save_dynamic(out);
        out.w_u32(0, "tag", "u32", tag);
    }
    void link() override { note("link"); }
    void unlink() override { note("unlink"); }
    void note(const char* event) const { trace().push_back(std::to_string(tag) + ":" + event); }

    u32 tag = 0;
};

class relay : public traced {
public:
    static constexpr const char* type = "tests/relay";

    void pass()
    {
        note("in");
        out.signal();
        alt.signal();
    }
    void noted() { note("note"); }

    void enumerate_input_pins(input_enumerator each) override
    {
        each(in, "in");
        each(note_pin, "note");
    }
    void enumerate_output_pins(output_enumerator each) override
    {
        each(out, "out");
        each(alt, "alt");
    }

    vs::pin_input in{this, vs::on<&relay::pass>{}};
    vs::pin_input note_pin{this, vs::on<&relay::noted>{}};
    vs::pin_output out;
    vs::pin_output alt;
};

class wide : public traced {
public:
    static constexpr const char* type = "tests/wide";

    void enumerate_output_pins(output_enumerator each) override
    {
        for (u32 i = 0; i < outputs && i < sizeof pins / sizeof pins[0]; ++i)
            each(pins[i], "out");
    }

    u32 outputs = 1;
    vs::pin_output pins[300];
};

class counted : public vs::entity_t<vs::ref> {
public:
    static constexpr const char* type = "tests/counted";

    object_ref get_target_entity(vs::pin_input*) const override
    {
        ++resolves;
        return {};
    }
    u32 get_target_entity_count(vs::pin_input*) const override { return targets; }
    void enumerate_output_pins(output_enumerator each) override { each(out, "out"); }
    void link() override
    {
        trace().push_back(std::to_string(tag) + ":link");
        entity_t::link();
    }
    void unlink() override { trace().push_back(std::to_string(tag) + ":unlink"); }

    vs::pin_output out;
    u32 targets = 0;
    u32 tag = 0;
    mutable u32 resolves = 0;
};

// A relay's record for the script writer.
inline vfx::script_block relay_block(u32 tag)
{
    return {relay::type, [tag](u_archive& out) { out.w_u32(0, "tag", "u32", tag); }};
}

// The graph's block at `index`, which the test knows to be a relay.
inline relay& relay_at(const vs::core& graph, u32 index)
{
    return *static_cast<relay*>(graph.blocks()[index]);
}

inline void register_test_blocks()
{
    vs_register_block<relay>(relay::type, nullptr);
    vs_register_block<wide>(wide::type, nullptr);
    vs_register_block<counted>(counted::type, nullptr);
}

} // namespace vs_test
