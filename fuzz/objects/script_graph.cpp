// Arbitrary bytes as a script graph. The first byte picks the road: bit 0
// clear, the bytes are an archive holding one graph record, loaded, linked
// at once and signalled; bit 0 set, they are a shared script's chunk (an
// archive with the section "script"), loaded as an unlinked prototype into
// the shared-script cache and instanced. Loading must stay inside the
// bytes; an accepted graph must save, its save must load again and save to
// the same bytes, and unloading must leave nothing behind.
//
// Every block type of the game is registered beside the fuzz block. Every
// output of a graph is asked for its targets and covers, and on the first
// road with bit 1 set the bytes after the graph record are the blocks'
// save-game state, read block by block; read state must save and read back
// to the same bytes.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/archive/u_archive.h"
#include "core/fs/storage.h"
#include "fuzz_check.h"
#include "objects/vs/vs_core.h"
#include "objects/vs/vs_object_factory.h"
#include "vs_blocks/refs/target_ref.h"
#include "vs_blocks/vs_register.h"
#include "fuzz_target.h"

namespace {

// A block whose pins are its setting: "pins" holds the number of inputs
// (low two bits) and of outputs (next two bits). Every input passes a
// signal on through every output, so graphs with cycles reach the nesting
// limit.
class fuzz_block : public vs::block {
public:
    void load_dynamic(u_archive& in, u16 version) override
    {
        vs::block::load_dynamic(in, version);
        pins = in.r_u8(0, "pins");
    }
    void save_dynamic(u_archive& out) const override
    {
        vs::block::save_dynamic(out);
        out.w_u8(0, "pins", "u8", pins);
    }
    void pass()
    {
        for (u32 i = 0; i < output_count(); ++i)
            outputs[i].signal();
    }
    void enumerate_input_pins(input_enumerator each) override
    {
        for (u32 i = 0; i < (pins & 3u); ++i)
            each(inputs[i], "in");
    }
    void enumerate_output_pins(output_enumerator each) override
    {
        for (u32 i = 0; i < output_count(); ++i)
            each(outputs[i], "out");
    }

    vs::pin_input inputs[3] = {{this, vs::on<&fuzz_block::pass>{}},
                               {this, vs::on<&fuzz_block::pass>{}},
                               {this, vs::on<&fuzz_block::pass>{}}};
    vs::pin_output outputs[3];
    u8 pins = 0;

private:
    u32 output_count() const { return (pins >> 2) & 3u; }
};

// Every block type of the game, and the fuzz block.
const bool s_registered = [] {
    vs_register();
    vs_register_block<fuzz_block>("fuzz/block", nullptr);
    return true;
}();

// The graph saved in the field encoding it was read in (opaque blocks
// write their kept bytes only into that one); empty when the save failed.
std::vector<u8> saved(const vs::core& graph, u8 options)
{
    gtl::intrusive_ptr<vfs::istorage> storage(new vfs::istorage);
    {
        u_archive_ptr out = create_u_archive_stream(storage, options);
        graph.save(*out, 0);
        if (out->failed())
            return {};
    }
    return std::vector<u8>(storage->begin(), storage->begin() + storage->size());
}

// An accepted graph saves, and its save reads back to the same bytes.
void check_round_trip(const vs::core& graph, u8 options)
{
    const std::vector<u8> first = saved(graph, options);
    if (first.empty())
        return;
    vs::core again;
    {
        u_archive_ptr in = create_u_archive_stream(
            gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(first.data(), s32(first.size()))));
        check(in && again.load(*in, 0, true, false));
    }
    check(again.blocks().size() == graph.blocks().size());
    check(saved(again, options) == first);
    again.unload();
}

// The options of a root archive that says how fields are encoded.
u8 encoding_of(const u_archive& in)
{
    return in.options() & u8(~archive_def::no_header);
}

void signal_every_output(const vs::core& graph)
{
    for (vs::block* item : graph.blocks()) {
        vs::output_pins outputs;
        vs::collect_outputs(*item, outputs);
        for (vs::pin_output* output : outputs)
            output->signal();
    }
}

// Every output asked for what a target pin leads to.
void query_every_output(const vs::core& graph)
{
    for (vs::block* item : graph.blocks()) {
        vs::output_pins outputs;
        vs::collect_outputs(*item, outputs);
        for (vs::pin_output* output : outputs) {
            for (int cached : {0, 1}) {
                const int count = vs::target_ref::get_targets_count(*output, cached);
                for (int i = 0; i < count; ++i)
                    (void)vs::target_ref::get_target(*output, u32(i), cached, 0);
            }
            const int covers = vs::target_ref::get_covers_count(*output);
            for (int i = 0; i <= covers; ++i)
                (void)vs::target_ref::get_target_cover(*output, u32(i));
        }
    }
}

std::vector<u8> saved_state(const vs::core& graph)
{
    gtl::intrusive_ptr<vfs::istorage> storage(new vfs::istorage);
    {
        u_archive_ptr out = create_u_archive_stream(storage, 0);
        for (const vs::block* item : graph.blocks())
            item->save_active(*out);
    }
    return std::vector<u8>(storage->begin(), storage->begin() + storage->size());
}

// The rest of the archive as the blocks' state; read state saves and reads
// back to the same bytes.
void block_state(u_archive& in, const vs::core& graph)
{
    for (vs::block* item : graph.blocks())
        item->load_active(in, 30);
    const std::vector<u8> first = saved_state(graph);
    u_archive_ptr again = create_u_archive_stream(
        gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(first.data(), s32(first.size()))));
    check(again != nullptr);
    for (vs::block* item : graph.blocks())
        item->load_active(*again, 30);
    check(!again->failed());
    check(saved_state(graph) == first);
}

void graph_record(const gtl::intrusive_ptr<vfs::ireader>& reader, bool with_state)
{
    u_archive_ptr in = create_u_archive_stream(reader);
    if (!in)
        return;
    vs::core graph;
    if (!graph.load(*in, 0, true, false)) {
        check(graph.blocks().empty());
        return;
    }
    check(graph.linked());
    signal_every_output(graph);
    query_every_output(graph);
    if (with_state)
        block_state(*in, graph);
    check_round_trip(graph, encoding_of(*in));
    graph.unload();
    check(graph.blocks().empty());
}

void shared_script(const gtl::intrusive_ptr<vfs::ireader>& reader)
{
    u_archive_ptr in = create_u_archive_stream(reader);
    u_archive_ptr script = in ? in->do_r_section(0, "script") : nullptr;
    if (!script)
        return;
    auto* prototype = new vs::core;
    if (!prototype->load(*script, 0, false, true)) {
        delete prototype;
        return;
    }
    check(!prototype->linked());
    vs::refs().get(str_shared("fuzz")) = prototype;
    vs::core instance;
    check(instance.load_ref("fuzz", nullptr, 0, true, false));
    check(instance.blocks().size() == prototype->blocks().size());
    signal_every_output(instance);
    check_round_trip(instance, encoding_of(*in));
    instance.unload();
    vs::core::clear_refs();
}

} // namespace

FUZZ_TARGET(script_graph)(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    std::vector<uint8_t> bytes(data + 1, data + size);
    const gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(bytes.data(), s32(bytes.size())));
    if (data[0] & 1)
        shared_script(reader);
    else
        graph_record(reader, (data[0] & 2) != 0);
    return 0;
}
