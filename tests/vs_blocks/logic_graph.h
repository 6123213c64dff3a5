#pragma once
// One small graph for the flow-logic blocks: the block under test at index
// 0, read from its graph record through the block registry like a level's
// graph and owned by a world object, and one relay per output of it,
// linked in enumeration order, that stands for the output's name.
//
//   load_wired(vfx::locker_block("logic/locker", 4), {"out", "out fail"});
//   EXPECT_EQ(run({"in", "frame"}), "in | frame -> out");
//
// A step is an input pin of the tested block, by name, or one of
//   "frame"   a processing point of the game's deferred callbacks
//   "timer"   a pass of the engine's timer queue a millisecond on
//   "unlink"  the graph unlinks every block
// and the run writes each step, followed by " -> " and the outputs it fired
// when there are any, steps parted by " | ".

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "formats/content_writers.h"
#include "flow_graph.h"
#include "core/archive/archive_fixtures.h"
#include "core/archive/u_archive.h"
#include "vEdiroz/game/igame.h"
#include "level/script_writer.h"
#include "objects/entities/entities_server.h"
#include "objects/vs/graph_owner.h"
#include "objects/vs/test_blocks.h"
#include "objects/vs/vs_object_factory.h"
#include "support/level_doubles.h"
#include "vEdiroz/engine/cengine.h"
#include "vs_blocks/vs_register.h"

namespace logic_test {

using strings = std::vector<std::string>;
using bytes = std::vector<u8>;

// A block's own fields as its graph record holds them.
inline bytes record_of(const vfx::script_block& block)
{
    return vfx::archive_bytes(0, [&](u_archive& out) { vfx::write_block_fields(out, block); });
}

// The names a block gives its pins, inputs first ("in ..."), then outputs.
inline strings pin_names(vs::block& item)
{
    strings names;
    for (const std::string& name : flow_test::input_names(item))
        names.push_back("in " + name);
    for (const std::string& name : flow_test::output_names(item))
        names.push_back("out " + name);
    return names;
}

// A block's input pin by name; null when it has none of that name.
inline vs::pin_input* input_named(vs::block& item, const std::string& name)
{
    struct find {
        const std::string* name;
        vs::pin_input* found;
        void input(vs::pin_input& pin, const char* pin_name)
        {
            if (!found && *name == pin_name)
                found = &pin;
        }
    } each{&name, nullptr};
    item.enumerate_input_pins(fastdelegate::MakeDelegate<&find::input>(&each));
    return each.found;
}

class logic_graph : public registry_test::registry_fixture {
protected:
    void SetUp() override
    {
        registry_fixture::SetUp();
        g_game = &game;
        entities_server_install(true);
        // A fresh registry, left in place for the tests that follow.
        vs_object_factory_destroy();
        vs_register();
        vs_test::register_test_blocks();
        scene = std::make_unique<vs_test::owned_graph>(*registry, 300, "owner");
    }
    void TearDown() override
    {
        scene.reset();
        engine.timing().queue().clear();
        entities_server_install(false);
        g_game = nullptr;
        registry_fixture::TearDown();
    }

    vs::core& graph() { return *scene->graph; }
    vs::block& tested() { return *graph().blocks()[0]; }
    template <class T>
    T& tested_as()
    {
        return static_cast<T&>(tested());
    }

    // The tested block at index 0 and a relay on each of its outputs, in
    // the owner's graph; false when the graph refuses the record.
    bool load_wired(vfx::script_block tested, const strings& outputs)
    {
        vfx::script_graph record;
        const s16 block = record.add(std::move(tested));
        for (u32 i = 0; i < outputs.size(); ++i)
            record.link(block, s16(i), record.add(vs_test::relay_block(i)), 0);
        return load(record, outputs);
    }
    // Reads the graph record into the owner's graph and links it; a relay
    // tagged i stands for `names`[i].
    bool load(const vfx::script_graph& record, const strings& names)
    {
        m_names = names;
        const bytes data = vfx::archive_bytes(0, [&](u_archive& out) { vfx::write_script_graph(out, record); });
        archive_test::reading in(data);
        return graph().load(*in, 0, true, false);
    }

    void frame() { game.frame_callbacks.process(); }
    void timer_pass() { engine.timing().queue().execute(engine.timing().engine_time() + 1); }

    // Runs the steps (see above) and gives what they fired.
    std::string run(const strings& steps)
    {
        std::string written;
        for (const std::string& step : steps) {
            vs_test::trace().clear();
            do_step(step);
            if (!written.empty())
                written += " | ";
            written += step;
            const strings outputs = fired();
            for (u32 i = 0; i < outputs.size(); ++i)
                written += (i == 0 ? " -> " : ", ") + outputs[i];
        }
        return written;
    }

    // The names of the relays reached since the trace was last cleared.
    strings fired() const
    {
        strings names;
        for (const std::string& event : vs_test::trace()) {
            const u32 tag = u32(std::stoul(event));
            if (event.ends_with(":in") && tag < m_names.size())
                names.push_back(m_names[tag]);
        }
        return names;
    }

    // The tested block's level data and save data as written now.
    bytes level_data() { return vfx::archive_bytes(0, [&](u_archive& out) { tested().save_dynamic(out); }); }
    bytes save_data() { return vfx::archive_bytes(0, [&](u_archive& out) { tested().save_active(out); }); }

    // The game's callback list, the timer queue and the block's save data,
    // written and read back into the same block after both were emptied.
    void save_and_load()
    {
        const u32 now = engine.timing().engine_time();
        const bytes data = vfx::archive_bytes(0, [&](u_archive& out) {
            game.frame_callbacks.save_active(out);
            engine.timing().queue().save_active(out, now);
            tested().save_active(out);
        });
        game.frame_callbacks.clear();
        engine.timing().queue().clear();
        archive_test::reading in(data);
        game.frame_callbacks.load_active(*in, 0);
        engine.timing().queue().load_active(*in, now);
        tested().load_active(*in, 0);
        EXPECT_FALSE(in->failed());
    }

    support::game_double game;
    std::unique_ptr<vs_test::owned_graph> scene;

private:
    strings m_names;

    void do_step(const std::string& step)
    {
        if (step == "frame")
            frame();
        else if (step == "timer")
            timer_pass();
        else if (step == "unlink")
            graph().unlink_all();
        else if (vs::pin_input* pin = input_named(tested(), step))
            (*pin)();
        else
            ADD_FAILURE() << "no input " << step;
    }
};

} // namespace logic_test
