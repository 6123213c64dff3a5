#pragma once
// A small script graph around one flow block, read from script-writer
// records and linked as a level's graph is: a relay feeds each input of the
// block and a relay listens on each output, so a test fires inputs by name
// and reads the names of the outputs that fired, in order.
//
//   flow_test::flow_graph graph(vfx::switch_block("logic/switch-3", 3, 1));
//   graph.fire("activate");
//   graph.fired();                       // {"out-0"}
//
// The block's record is the graph's block 0; the relays follow (outputs
// first). The block library and the test relays are registered once.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/archive/archive_fixtures.h"
#include "level/script_writer.h"
#include "objects/vs/test_blocks.h"
#include "objects/vs/vs_core.h"
#include "vs_blocks/vs_register.h"

namespace flow_test {

using strings = std::vector<std::string>;

// Relay tags: an output's listener carries its output position, an input's
// source this plus the input position.
constexpr u32 source_tag = 1000;

inline void register_blocks()
{
    static const bool registered = (vs_register(), vs_test::register_test_blocks(), true);
    (void)registered;
}

// The names a block enumerates for its pins.
inline strings input_names(vs::block& item)
{
    strings names;
    struct collect {
        void add(vs::pin_input&, const char* name) { names->push_back(name); }
        strings* names;
    } each{&names};
    item.enumerate_input_pins(vs::block::input_enumerator::bind<&collect::add>(&each));
    return names;
}

inline strings output_names(vs::block& item)
{
    strings names;
    struct collect {
        void add(vs::pin_output&, const char* name) { names->push_back(name); }
        strings* names;
    } each{&names};
    item.enumerate_output_pins(vs::block::output_enumerator::bind<&collect::add>(&each));
    return names;
}

// "out-0", "out-1", ... up to count - 1.
inline strings numbered(const char* prefix, u32 count)
{
    strings names;
    for (u32 i = 0; i < count; ++i)
        names.push_back(prefix + std::to_string(i));
    return names;
}

// A block's level data as the graph writes it.
inline std::vector<u8> saved_settings(const vs::block& item)
{
    return vfx::archive_bytes(0, [&](u_archive& out) { item.save_dynamic(out); });
}

inline std::vector<u8> saved_state(const vs::block& item)
{
    return vfx::archive_bytes(0, [&](u_archive& out) { item.save_active(out); });
}

// Level data cut short: the position, then the count when there is one,
// and nothing of the block's own fields.
inline void load_cut_settings(vs::block& item, std::optional<u8> quant)
{
    archive_test::reading in(vfx::archive_bytes(0, [&](u_archive& out) {
        out.w_u16(0, "posx", "u16", 0);
        out.w_u16(0, "posy", "u16", 0);
        if (quant)
            out.w_u8(0, "quant", "u8", *quant);
    }));
    item.load_dynamic(*in, 20);
}

// A save game holding nothing of the block's state.
inline void load_empty_state(vs::block& item)
{
    archive_test::reading in(std::vector<u8>{0});
    item.load_active(*in, 0);
}

// A new block of a registered type, or its factory's copy of `source`.
inline std::unique_ptr<vs::block> made_block(const std::string& type)
{
    register_blocks();
    const auto* manager = vs_object_factory().find(vfx::block_type_id(type));
    EXPECT_NE(manager, nullptr) << type;
    return std::unique_ptr<vs::block>(manager ? manager->object_instance() : nullptr);
}

inline std::unique_ptr<vs::block> cloned(const vs::block& source)
{
    return std::unique_ptr<vs::block>(vs_object_factory().find(source.block_clsid())->clone_instance(&source));
}

// Reads a save game's state (written by `write`) into the block.
template <class Write>
void restore_state(vs::block& item, Write write)
{
    archive_test::reading in(vfx::archive_bytes(0, write));
    item.load_active(*in, 0);
}

class flow_graph {
public:
    explicit flow_graph(const vfx::script_block& record)
    {
        register_blocks();
        vfx::script_graph layout;
        const s16 flow = layout.add(record);
        // A block of the record's type with its settings tells the pins.
        const std::unique_ptr<vs::block> probe = made_block(record.type);
        if (!probe)
            return;
        archive_test::reading settings(
            vfx::archive_bytes(0, [&](u_archive& out) { vfx::write_block_fields(out, record); }));
        probe->load_dynamic(*settings, 20);
        m_inputs = input_names(*probe);
        m_outputs = output_names(*probe);
        for (u32 o = 0; o < m_outputs.size(); ++o)
            layout.link(flow, s16(o), layout.add(vs_test::relay_block(o)), 0);
        for (u32 i = 0; i < m_inputs.size(); ++i)
            m_sources.push_back(layout.add(vs_test::relay_block(source_tag + i)));
        for (u32 i = 0; i < m_inputs.size(); ++i)
            layout.link(m_sources[i], 0, flow, s16(i));
        archive_test::reading in(vfx::archive_bytes(0, [&](u_archive& out) { vfx::write_script_graph(out, layout); }));
        EXPECT_TRUE(graph.load(*in, 0, true, false));
        vs_test::trace().clear();
    }
    ~flow_graph() { graph.unload(); }
    flow_graph(const flow_graph&) = delete;
    flow_graph& operator=(const flow_graph&) = delete;

    vs::block& block() const { return *graph.blocks()[0]; }
    template <class T>
    T& as() const
    {
        return static_cast<T&>(block());
    }

    // Signals the input of that name through its source relay.
    void fire(const std::string& input)
    {
        for (u32 i = 0; i < m_inputs.size(); ++i)
            if (m_inputs[i] == input) {
                vs_test::relay_at(graph, u32(m_sources[i])).out.signal();
                return;
            }
        ADD_FAILURE() << "no input " << input;
    }

    // The outputs that fired since the last call, by name.
    strings fired()
    {
        strings names;
        for (const std::string& event : vs_test::trace()) {
            const u32 tag = u32(std::stoul(event));
            if (tag < m_outputs.size() && event.ends_with(":in"))
                names.push_back(m_outputs[tag]);
        }
        vs_test::trace().clear();
        return names;
    }

    // The relay that listens on output `index`.
    vs_test::relay& listener(u32 index) const { return vs_test::relay_at(graph, 1 + index); }
    // The pin of the block's input of that name.
    vs::pin_input* input_pin(const std::string& input) const
    {
        for (u32 i = 0; i < m_inputs.size(); ++i)
            if (m_inputs[i] == input)
                return vs_test::relay_at(graph, u32(m_sources[i])).out[0];
        return nullptr;
    }

    const strings& inputs() const { return m_inputs; }
    const strings& outputs() const { return m_outputs; }

    vs::core graph;

private:
    strings m_inputs;
    strings m_outputs;
    std::vector<s16> m_sources;
};

// Fires each input in turn; what each step fired: the output names joined
// by "+", "" for none.
inline strings run_steps(flow_graph& graph, const strings& steps)
{
    strings fired;
    for (const std::string& input : steps) {
        graph.fire(input);
        std::string joined;
        for (const std::string& name : graph.fired())
            joined += (joined.empty() ? "" : "+") + name;
        fired.push_back(joined);
    }
    return fired;
}

} // namespace flow_test
