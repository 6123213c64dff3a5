#pragma once
// Helpers of the flow-block tests that work on a block alone, beside
// flow_graph.h's whole graphs: a tap block that notes which outputs fired,
// in order, and level data written with the script writer and read back
// into a block.
//
//   fired_log fired;
//   taps t(fired);
//   t.watch(block.failed, "failed");
//   block.do_activate(0);              // fired: {"failed"}

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "formats/content_writers.h"
#include "core/archive/archive_fixtures.h"
#include "core/archive/u_archive.h"
#include "vs_blocks/flow_graph.h"
#include "level/script_writer.h"
#include "objects/vs/vs_block.h"

namespace flow_test {

using fired_log = std::vector<std::string>;

// Notes its label each time its input is called.
class tap : public vs::block {
public:
    tap(fired_log& log, std::string label) : m_log(&log), m_label(std::move(label)) {}
    vs::pin_input in{this, vs::on<&tap::hit>{}};

private:
    void hit() { m_log->push_back(m_label); }

    fired_log* m_log;
    std::string m_label;
};

// Taps that live as long as the test.
class taps {
public:
    explicit taps(fired_log& log) : m_log(log) {}
    void watch(vs::pin_output& out, const std::string& label)
    {
        m_taps.push_back(std::make_unique<tap>(m_log, label));
        EXPECT_TRUE(out.link(&m_taps.back()->in));
    }

private:
    fired_log& m_log;
    std::vector<std::unique_ptr<tap>> m_taps;
};

// Reads the block record's fields (as the script writer writes them) into
// `block` with the graph format version.
inline void load_record(vs::block& block, const vfx::script_block& record, u16 version = 20)
{
    archive_test::reading in(vfx::archive_bytes(0, [&](u_archive& out) { vfx::write_block_fields(out, record); }));
    block.load_dynamic(*in, version);
}

inline vfx::bytes record_bytes(const vfx::script_block& record)
{
    return vfx::archive_bytes(0, [&](u_archive& out) { vfx::write_block_fields(out, record); });
}

} // namespace flow_test
