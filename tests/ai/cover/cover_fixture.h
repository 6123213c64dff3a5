#pragma once
// The cover tests' fixture: the process's cover manager emptied before and
// after each case, the engine's clock a second on, and levels loaded from
// the cover writer's specs.

#include <gtest/gtest.h>

#include <vector>

#include "ai/cover/ucover.h"
#include "ai/cover_writer.h"
#include "support/log_capture.h"
#include "support/test_clock.h"

namespace cover_tests {

class cover_fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock.advance(1000);
        table().unload_dynamic();
    }
    void TearDown() override { table().unload_dynamic(); }
    static ucover::manager& table() { return *ucover_manager; }
    static bool load(const cover_files::level_spec& level)
    {
        const std::vector<u8> file = cover_files::level_file(level);
        return table().load_level_file(file.data(), u32(file.size()));
    }
    static gtl::weak_ptr<ucover::cover> at(u16 id) { return table().find(id); }

    level_test::manual_clock clock;
    support::log_capture log;
};

} // namespace cover_tests
