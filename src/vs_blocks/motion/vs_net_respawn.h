#pragma once
// The network respawn blocks' share of the clone family:
//
//   cover_spawn       chooses the cover a respawned object goes to: here the
//                     nearest cover to the object that nobody holds and
//                     nobody has reserved (next_lock passed); the
//                     multiplayer blocks' own rules refine the choice
//   "actions/net/respawn_ex"     action_net_respawn_ex
//   "actions/net/respawn_multi"  action_net_respawn_multi
//                     "activate" respawns the first object behind
//                     "instead_of" at the cover its cover spawn chooses
//                     (action_clone_base::on_cover_spawn). Their level data
//                     belong to the multiplayer blocks and are kept as read
//                     (an opaque record, vs_opaque_block.h) until those
//                     land, so a graph that holds one keeps its data.
//
// A respawn waiting on the network core is named by its block's
// reference, as every clone request is: a block destroyed meanwhile leaves
// the request without a block to tell (vs_clone_action.h).
//
// Threads: the thread that runs the graph.

#include "core/log/log.h"
#include "core/memory/intrusive_ptr.h"
#include "core/types.h"
#include "game/level/level_objects.h"
#include "network/net_player.h"
#include "objects/vs/vs_opaque_block.h"
#include "vEdiroz/engine/cengine.h"
#include "vs_blocks/motion/vs_clone_action.h"

namespace ucover {
class cover;
}

namespace vs {

class cover_spawn {
public:
    // Non-zero with the cover in `found`; zero, `found` empty, when none
    // qualifies or the object is gone.
    int calc_cover(const net_player* place, u8 selector, net_player::eteam team, int flag,
                   const gtl::weak_ptr<uobject>& object, gtl::weak_ptr<ucover::cover>& found, int option) const;
};

// The net player of the first object behind the block's place output; null
// for none.
const net_player* place_player(const action_clone_base& block);

template <class Respawn>
void action_clone_base::on_cover_spawn(Respawn& respawn, const gtl::weak_ptr<uobject>& object, u8 selector)
{
    gtl::weak_ptr<ucover::cover> found;
    const bool alive = living_object(object) != nullptr;
    if (alive && respawn.spawner.calc_cover(place_player(*this), selector, net_player::eteam(team),
                                            (flags & flag_respawn) ? 1 : 0, object, found, 0)) {
        send_clone(object, gtl::weak_ptr<uobject>(), found);
        return;
    }
    fail.signal();
    rlog("!ACTION NET RESPAWN EX FAIL, FRAME [%d]", int(engine.frame()));
}

// What both respawn blocks share: the pins, the step and the kept record.
class action_net_respawn_base : public action_clone_base {
public:
    pin_input activate{this, on<&action_net_respawn_base::on_activate>{}};
    cover_spawn spawner;
    u8 selector = 0;

    gtl::weak_ptr<uobject> source() const override;
    // A respawn goes to a cover, never to an object.
    bool position(gtl::weak_ptr<uobject>& object, gtl::weak_ptr<ucover::cover>& cover) override;
    void on_activate();

    void enumerate_input_pins(input_enumerator each) override;
    void enumerate_output_pins(output_enumerator each) override;

    void load_dynamic(u_archive& in, u16 version) override { m_settings.load_dynamic(in, version); }
    void save_dynamic(u_archive& out) const override { m_settings.save_dynamic(out); }

private:
    opaque_block m_settings;
};

class action_net_respawn_ex final : public action_net_respawn_base {};
class action_net_respawn_multi final : public action_net_respawn_base {};

} // namespace vs
