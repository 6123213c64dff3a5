#pragma once
// A world for the triggers that world objects call: effect and zone objects
// in the registry, a game whose callback list completes activations, and a
// tally block that counts the signals reaching it.
//
//   auto fx = place<effect_object>(400, "fx");
//   auto& trigger = add(graph, new vs::trigger_ae);
//   link(trigger.target, ref_to(graph, 400));
//   auto& fired = tally_on(graph, trigger.event);
//   run(graph);                     // linked active: listed in fx's list

#include <gtest/gtest.h>

#include "core/archive/archive_fixtures.h"
#include "objects/effects/uobject_effect.h"
#include "objects/kinds/uobject_zone.h"
#include "physics/world/hit_trigger.h"
#include "support/level_doubles.h"
#include "vs_blocks/reference_world.h"
#include "vs_blocks/refs/entity_refs.h"

namespace world_triggers {

using effect_object = uobject_t<uobject_effect, 1, 25>;
using zone_object = uobject_t<uobject_zone, 1, 25>;
using bytes = std::vector<u8>;

// Counts the signals that reach its one input.
class tally : public vs::block {
public:
    void enumerate_input_pins(input_enumerator each) override { each(in, "in"); }
    void hit() { ++hits; }

    vs::pin_input in{this, vs::on<&tally::hit>{}};
    int hits = 0;
};

// A world object that is the player for the filters (only null-tested).
class player_kind : public ref_test::world_object {
public:
    cplayer* dcast_cplayer() override { return reinterpret_cast<cplayer*>(this); }
};
using player_object = uobject_t<player_kind, 0, 25>;

class fixture : public ref_test::world {
protected:
    void SetUp() override
    {
        world::SetUp();
        g_game = &game;
    }
    void TearDown() override
    {
        game.frame_callbacks.clear();
        g_game = nullptr;
        world::TearDown();
    }

    template <class T>
    gtl::intrusive_ptr<T> place(u16 id, const char* name)
    {
        gtl::intrusive_ptr<T> made(new T);
        made->name(str_shared(name));
        EXPECT_TRUE(registry->e_register(made.get(), id));
        return made;
    }
    static uobject::object_ref ref(uobject* object) { return uobject::object_ref(object); }

    // An entity reference block naming the id.
    static vs::entity_ref& ref_to(vs::core& graph, u16 id)
    {
        auto& made = add(graph, new vs::entity_ref);
        made.e_set_target(id);
        return made;
    }
    static tally& tally_on(vs::core& graph, vs::pin_output& out)
    {
        auto& made = add(graph, new tally);
        link(out, made);
        return made;
    }
    // Runs the game's callback list: pending links and unlinks complete.
    void process() { game.frame_callbacks.process(); }

    static void touch(uobject_zone& zone, uobject* other, s32 kind)
    {
        zone.on_trigger(hit_trigger{uobject::object_ref(other), kind});
    }

    support::game_double game;
};

// The block's level (or save) data written and read back into `into`.
template <class Block>
void copy_through(const Block& from, Block& into, bool active_data)
{
    const bytes data = vfx::archive_bytes(0, [&](u_archive& out) {
        active_data ? from.save_active(out) : from.save_dynamic(out);
    });
    archive_test::reading in(data);
    active_data ? into.load_active(*in, 0) : into.load_dynamic(*in, 20);
    EXPECT_FALSE(in->failed());
}

} // namespace world_triggers
