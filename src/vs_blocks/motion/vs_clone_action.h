#pragma once
// Copies of level objects made at run time.
//
//   "actions/engine/clone" action_clone: "activate" asks, count times, for
//       a copy of the source (the first object behind "src", else the
//       "source" link) with its attached children, placed at the position
//       (the first object behind "pos", else the "position" link) or at the
//       first cover behind "pos", under the first object behind "parent".
//       A request that lacks a source, or both a position and a cover,
//       signals "fail" and asks nothing. Each copy made signals "ok", is
//       labelled with "tag" (when set) and becomes the one object the block
//       offers as an entity (through "Clone ref"); "cloned" follows one
//       millisecond later on the engine's timer queue.
//
// action_clone_base holds what the network respawn blocks share with it:
// the request to the network core (net_core::send_clone, which makes the
// copies in its serial step and then calls net_clone), the cover
// reservation ("cover_reuse_delay" ms from now, saturating) and the
// outputs. A request still queued when its block goes makes its copies and
// tells nobody (the clone event names the block by its reference, found
// again when it applies); the destructor withdraws a pending "cloned".
//
// The pending "cloned" is a saveable callback ("action_clone_base:cloned",
// call_targets.cpp); the last copy is saved as its entity id.
//
// Threads: "activate" arrives on the thread that runs the graph; net_clone
// comes from the network core's serial step (main thread), "cloned" from
// the timer queue's pass.

#include "core/archive/serializable_callback.h"
#include "core/strings/str_shared.h"
#include "network/net_clone_target.h"
#include "objects/base/u_link.h"
#include "objects/vs/vs_block.h"
#include "objects/vs/vs_entity.h"

namespace ucover {
class cover;
}

namespace vs {

class action_clone_base : public block, public iaction_clone {
public:
    // Bits of `flags`: the first goes with the request, the second serves
    // the respawn blocks.
    static constexpr u8 flag_request = 0x01;
    static constexpr u8 flag_respawn = 0x02;

    pin_output parent_out;
    pin_output ok;
    pin_output fail;
    pin_output place_out;
    pin_output cloned_out;
    u32 cover_reuse_delay = 10000;
    u8 team = 0;
    u8 flags = 0;
    u8 count = 1;

    action_clone_base() = default;
    action_clone_base(const action_clone_base& other) = default;
    // Withdraws the pending "cloned" and leaves the queued requests
    // without a block to tell.
    ~action_clone_base() override;

    iaction_clone* dcast_iaction_clone() override { return this; }

    // The object to copy; empty for none.
    virtual gtl::weak_ptr<uobject> source() const = 0;
    // The first object behind "parent"; empty for none.
    virtual gtl::weak_ptr<uobject> new_parent() const;
    // Where a copy goes; true when the object or the cover lives.
    virtual bool position(gtl::weak_ptr<uobject>& object, gtl::weak_ptr<ucover::cover>& cover) = 0;
    // Non-zero for a player respawn.
    virtual int spawn() const { return 0; }
    // The network core made `clone` from `source` for this block: "ok",
    // then "cloned" one millisecond later.
    void net_clone(const gtl::weak_ptr<uobject>& source, const gtl::weak_ptr<uobject>& clone) override;

    // count requests, each placed anew.
    void do_clone();
    // One request, or "fail".
    void send_clone(const gtl::weak_ptr<uobject>& from, const gtl::weak_ptr<uobject>& at,
                    const gtl::weak_ptr<ucover::cover>& cover);
    // The player table slot of the first target of the place output; none
    // when it is unlinked or names no player.
    u32 place() const;
    void cloned();

    // "team" u8, "flags0" bool8: what the respawn blocks keep.
    void load_spawn_data(u_archive& in);
    void save_spawn_data(u_archive& out) const;

    // The respawn step of the network respawn blocks (vs_net_respawn.h):
    // a living object goes to the cover the block's cover spawn chooses,
    // else "fail" and one "!" line.
    template <class Respawn>
    void on_cover_spawn(Respawn& respawn, const gtl::weak_ptr<uobject>& object, u8 selector);

protected:
    // "ok" and the queued "cloned".
    void signal_made();
    serializable_callback cloned_callback() const;
};

class action_clone : public entity_t<action_clone_base> {
public:
    pin_input activate{this, on<&action_clone::on_activate>{}};
    pin_input clone_ref{this, on<&action_clone::on_cloneref_connect>{}};
    pin_output src;
    pin_output pos;
    mutable u_link source_link;
    mutable u_link position_link;
    gtl::weak_ptr<uobject> last_clone;
    str_shared tag;

    void on_activate() { do_clone(); }
    // The link only carries queries to the entity part.
    void on_cloneref_connect() {}

    // The last copy; none before the first.
    object_ref get_target_entity(pin_input* pin) const override;
    bool e_is_target_action() const override { return true; }

    gtl::weak_ptr<uobject> source() const override;
    bool position(gtl::weak_ptr<uobject>& object, gtl::weak_ptr<ucover::cover>& cover) override;
    void net_clone(const gtl::weak_ptr<uobject>& source, const gtl::weak_ptr<uobject>& clone) override;

    void enumerate_input_pins(input_enumerator each) override;
    void enumerate_output_pins(output_enumerator each) override;

    // "cover_reuse_delay" u32, "count" u8, "tag" stringz, "source" and
    // "position" entity links.
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
    // The entity part's list, then "_last_cloned" u16 (0xFFFF for none).
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) const override;
};

} // namespace vs
