#pragma once
// The reference world with a game (its deferred list and camera manager)
// and a graph owned by an object that lists it, so that callbacks naming
// its blocks are saved and restored; a listener that counts the signals
// reaching it; a block's pin names.
//
//   auto& trigger = add(graph(), new vs::trigger_signal);
//   auto& heard = add(graph(), new trigger_test::counter);
//   link(trigger.event, heard);
//   ... heard.count

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "core/archive/archive_fixtures.h"
#include "reference_world.h"
#include "objects/entities/entities_server.h"
#include "objects/vs/graph_owner.h"
#include "vs_blocks/refs/entity_refs.h"

namespace trigger_test {

using bytes = std::vector<u8>;

// One input, "in", counting its signals.
class counter : public vs::block {
public:
    void enumerate_input_pins(input_enumerator each) override { each(in, "in"); }
    void hear() { ++count; }

    vs::pin_input in{this, vs::on<&counter::hear>{}};
    int count = 0;
};

class trigger_world : public ref_test::world {
protected:
    void SetUp() override
    {
        world::SetUp();
        g_game = &game;
        entities_server_install(true);
        scene = std::make_unique<vs_test::owned_graph>(*registry, 299, "owner");
    }
    void TearDown() override
    {
        scene.reset();
        game.frame_callbacks.clear();
        entities_server_install(false);
        g_game = nullptr;
        world::TearDown();
    }

    vs::core& graph() { return *scene->graph; }
    game_callback_manager& queue() { return game.frame_callbacks; }

    // A reference to the entity id, linked to the output.
    void aim(vs::pin_output& out, u16 id)
    {
        auto& ref = add(graph(), new vs::entity_ref);
        ref.e_set_target(id);
        link(out, ref);
    }

    // A counter linked to the output.
    counter& listen(vs::pin_output& out)
    {
        counter& made = add(graph(), new counter);
        EXPECT_TRUE(out.link(&made.in));
        return made;
    }

    // The deferred list and the blocks' save data, saved and loaded back
    // into the same blocks after the list was emptied.
    void save_and_load(std::initializer_list<vs::block*> blocks)
    {
        const bytes data = vfx::archive_bytes(0, [&](u_archive& out) {
            queue().save_active(out);
            for (vs::block* each : blocks)
                each->save_active(out);
        });
        queue().clear();
        archive_test::reading in(data);
        queue().load_active(*in, 0);
        for (vs::block* each : blocks)
            each->load_active(*in, 0);
        EXPECT_FALSE(in->failed());
    }

    support::game_double game;
    std::unique_ptr<vs_test::owned_graph> scene;
};

// The block's pins in enumeration order: "in <name>", then "out <name>".
inline std::vector<std::string> pin_names(vs::block& item)
{
    std::vector<std::string> names;
    struct collect {
        std::vector<std::string>* names;
        void input(vs::pin_input&, const char* name) { names->push_back(std::string("in ") + name); }
        void output(vs::pin_output&, const char* name) { names->push_back(std::string("out ") + name); }
    } each{&names};
    item.enumerate_input_pins(fastdelegate::MakeDelegate<&collect::input>(&each));
    item.enumerate_output_pins(fastdelegate::MakeDelegate<&collect::output>(&each));
    return names;
}

// The block as its level data makes it.
template <class T>
T* loaded(const vfx::script_block& record)
{
    T* made = new T;
    made->load_dynamic(*ref_test::reader_of(ref_test::block_record(record)), 20);
    return made;
}

} // namespace trigger_test
