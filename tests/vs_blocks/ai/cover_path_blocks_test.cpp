// The cover-path blocks: each form calls its own hook of every target NPC
// with the block's switches and callbacks, the deactivation its detach
// with "canceled", a failure deactivates the block before "failed"; their
// level data round-trips and damaged data keeps the defaults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../trigger_world.h"
#include "game/npc/human/net_human.h"
#include "level/npc_script_writer.h"
#include "objects/spawning/uobject_t.h"
#include "support/log_capture.h"
#include "vs_blocks/ai/cover_path_blocks.h"

namespace cover_path_block_cases {

using strings = std::vector<std::string>;

// An NPC that records the hook calls in order and keeps the callbacks instead of playing a path.
// The test later calls those callbacks itself, which lets it choose when the path fails or is
// canceled.
class commanded : public net_human {
public:
    commanded() { health = 100; }
    void vs_play_cover_path(const vs::iaction_play_cover_path* action, const serializable_vs_callback& on_failed,
                            const serializable_vs_callback&, const gtl::weak_ptr<ucover::cover>&,
                            const gtl::weak_ptr<ucover::cover>&) override
    {
        // Reads the switch from the action passed in, which shows that the block hands itself over
        // with its options set. The "ex" hook below does not note the switch, so its journal entry
        // has no "fast" form.
        journal.push_back(action->options.fast_switch ? "path fast" : "path");
        // Kept and not called: calling it is how the test later reports a failure.
        failure = on_failed;
    }
    int vs_play_cover_path_ex(const vs::iaction_play_cover_path*, const serializable_vs_callback& on_failed,
                              const serializable_vs_callback&, const gtl::weak_ptr<ucover::cover>&,
                              const gtl::weak_ptr<ucover::cover>&) override
    {
        journal.push_back("path ex");
        failure = on_failed;
        return 1;
    }
    void vs_play_cover_path_detach(const vs::iaction_play_cover_path*, const serializable_vs_callback& c) override
    {
        // The detach is given the callback behind the block's "canceled" output; it too waits
        // until the test calls it.
        journal.push_back("detach");
        canceled = c;
    }
    void vs_play_cover_path_ex_detach(const vs::iaction_play_cover_path*, const serializable_vs_callback& c) override
    {
        journal.push_back("detach ex");
        canceled = c;
    }
    strings journal;
    // Each holds the callback of the latest call, so a second activation replaces the failure
    // callback of the first.
    serializable_callback failure, canceled;
};
using body = uobject_t<commanded, 0, 25>;

// Adds nothing to trigger_world; it gives these tests a suite name of their own.
class cover_path_blocks : public trigger_test::trigger_world {};

// Runs each form through two rounds: activate, deactivate and cancel, then activate and fail.
TEST_F(cover_path_blocks, each_form_calls_its_hook_and_reports_through_its_outputs)
{
    struct row {
        const char* what;
        // The plain type serves for both rows, because the "ex" block is used through it and
        // shares its options and outputs.
        vs::action_play_cover_path* block;
        strings journal;
    };
    gtl::intrusive_ptr<body> npc(new body);
    npc->name(str_shared("runner"));
    // Stops the test on failure, since both blocks find the NPC by this id.
    ASSERT_TRUE(registry->e_register(npc.get(), 861));
    const row rows[] = {{"plain", &add(graph(), new vs::action_play_cover_path), {"path fast", "detach"}},
                        {"ex", &add(graph(), new vs::action_play_cover_path_ex), {"path ex", "detach ex"}}};
    // Switches and targets are in place before the graph runs. Both blocks aim at the same NPC.
    for (const row& r : rows) {
        r.block->options.fast_switch = true;
        aim(r.block->target, 861);
    }
    run(graph());
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // The NPC is shared, so the calls of the previous row have to be dropped before the
        // journal is compared.
        npc->journal.clear();
        auto& failed = listen(r.block->failed);
        auto& canceled = listen(r.block->canceled);
        // The activation only queues its step. Processing before the deactivation makes sure the
        // hook has run, so that there is something to detach.
        r.block->activate();
        queue().process();
        r.block->deactivate();
        queue().process();
        EXPECT_EQ(npc->journal, r.journal);
        // The NPC confirms the detach, and "canceled" fires inside this call, with no processing
        // needed.
        npc->canceled();
        EXPECT_EQ(canceled.count, 1);
        // A second activation gives the NPC a new failure callback from a block that is active
        // again.
        r.block->activate();
        queue().process();
        npc->failure();
        EXPECT_EQ(failed.count, 1);
    }
}

// Ties the level writer to the block's reader: what one writes the other must read, and the block
// must save it back byte for byte.
TEST_F(cover_path_blocks, level_data_round_trips_and_damaged_data_keeps_the_defaults)
{
    // Two switches are set and fast_switch stays off, so a reader that mixed up the flags would
    // show.
    vfx::cover_path_record record;
    record.fast_callback = true;
    record.take_last_cover = true;
    // The position is written ahead of the settings because load_dynamic reads the fields in that
    // order.
    const trigger_test::bytes data = vfx::archive_bytes(0, [&](u_archive& out) {
        out.w_u16(0, "posx", "u16", 0);
        out.w_u16(0, "posy", "u16", 0);
        vfx::cover_path_block(record).settings(out);
    });
    vs::action_play_cover_path read;
    archive_test::reading in(data);
    read.load_dynamic(*in, 20);
    EXPECT_FALSE(in->failed());
    EXPECT_FALSE(read.options.fast_switch);
    EXPECT_TRUE(read.options.fast_callback);
    EXPECT_TRUE(read.options.take_last_cover);

    const trigger_test::bytes again = vfx::archive_bytes(0, [&](u_archive& out) { read.save_dynamic(out); });
    // Equal bytes prove more than the flags above: the position and the rest of the settings are
    // written back the same too.
    EXPECT_EQ(again, data);

    support::log_capture log;
    vs::action_play_cover_path damaged;
    // The two 16-bit positions use up four of the five bytes, so a single byte is left for the
    // settings. The load has to report damage and leave both flags off.
    archive_test::reading short_in(trigger_test::bytes{1, 2, 3, 4, 5});
    damaged.load_dynamic(*short_in, 20);
    EXPECT_FALSE(damaged.options.fast_callback || damaged.options.take_last_cover);
    EXPECT_TRUE(log.has("!G"));
}

} // namespace cover_path_block_cases
