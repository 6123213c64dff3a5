#pragma once
// Shared by the animation-graph tests: the block registry filled once for
// the binary (with the stand-in kinds of support/anim_standins.h), and
// scripts loaded from and saved to bytes.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "formats/content_writers.h"
#include "models/anim_graph_writer.h"
#include "animation/graph/graph_runner.h"
#include "animation/graph/states/as_state.h"
#include "core/archive/u_archive.h"
#include "core/fs/reader.h"
#include "support/anim_standins.h"

namespace graph_test {

// Archive options: animation scripts keep sections in place; the chunk form
// lets a reader step over a record it cannot read.
constexpr u8 in_place = 0x10;
constexpr u8 chunked_sections = 0;

using anim_standins::ensure_registry;
using anim_standins::holder;
using anim_standins::holder_block;
using anim_standins::leaf;
using anim_standins::leaf_block;
using anim_standins::leaf_record;
using anim_standins::holder_record;

inline gtl::intrusive_ptr<vfs::ireader> reader_of(const vfx::bytes& data)
{
    return gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(data.data(), s32(data.size())));
}

// A block's record as it saves (in place), and a record loaded back from
// such bytes (version 0): null when the load made none, with the archive's
// failure in `failed`.
template <class Block, class Lookups>
vfx::bytes saved_record(Block& block, const as::runtime_data* rd, Lookups& ls)
{
    return vfx::archive_bytes(in_place, [&](u_archive& out) { block.save_active(rd, nullptr, out, ls); });
}
template <class Block, class Context>
as::runtime_data* loaded_record(Block& block, const vfx::bytes& saved, Context& context, bool& failed)
{
    as::runtime_data* back = nullptr;
    u_archive_ptr in = create_u_archive_stream(reader_of(saved));
    block.load_active(back, nullptr, *in, 0, context);
    failed = in->failed();
    return back;
}

// The root state of a script chunk's bytes, or null when refused.
inline std::unique_ptr<as::state> load_root(const vfx::bytes& data, const as::ls_context& context = {})
{
    return std::unique_ptr<as::state>(as::load_script_chunk(reader_of(data), context, "test"));
}

// The chunk bytes of the root saved as the engine saves it.
inline vfx::bytes save_root(const as::state& root, u8 options = 0x10, const as::ls_context& context = {})
{
    return vfx::archive_bytes(options, [&](u_archive& out) {
        root.save_dynamic(nullptr, *out.do_w_section(0, "skeleton", "section"), context);
    });
}

// Requests a run and starts it at once at `time` (a runner's start waits for
// its next step otherwise).
inline void start_at(graph_runner& runner, u32 time)
{
    runner.start();
    runner.set_time(time);
    (void)runner.commit_started({}, time);
}

// The same at the runner's last update time (0 while it has none).
inline void start_now(graph_runner& runner)
{
    start_at(runner, runner.time() == graph_runner::unset_time ? 0 : runner.time());
}

// Drops the request and ends the run at once (a runner's stop waits for
// its next step otherwise).
inline void stop_now(graph_runner& runner)
{
    runner.stop();
    (void)runner.commit_started({}, runner.time() == graph_runner::unset_time ? 0 : runner.time());
}

} // namespace graph_test
