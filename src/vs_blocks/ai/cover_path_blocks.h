#pragma once
// The AI action room of the block library: blocks that hand an NPC a
// scripted piece of AI work through the body's script hooks and hear of
// its end through the callbacks they hand over (the room's other blocks
// are in their own files here).
//
//   action_play_cover_path     "actions/play cover path": each target NPC
//                              runs from the cover of "from" to the cover
//                              of "to" along the cover links
//                              (base_npc::vs_play_cover_path); "success"
//                              when it arrives, "failed" when a part fails
//                              (the block is deactivated first), and on
//                              deactivation of a path still running
//                              "canceled".
//   action_play_cover_path_ex  "actions/play cover path ex": the same for
//                              covers that may lie off the ground
//                              (base_npc::vs_play_cover_path_ex).
//
// Level data after "posx", "posy": "fast_switch", "fast_callback",
// "take_last_cover" (bool). Damaged data keeps the defaults with one "!G"
// line naming the block.
//
// The blocks take their callbacks back from the NPCs in unlink.
// Game thread.

#include "objects/base/npc_commands.h"
#include "objects/vs/vs_action.h"

class base_npc;

namespace vs {

class action_play_cover_path : public action, public iaction_play_cover_path {
public:
    pin_output from;
    pin_output to;
    pin_output failed;
    pin_output canceled;

    action_play_cover_path() : action(true) {}
    action_play_cover_path(const action_play_cover_path& other) = default;

    void enumerate_output_pins(output_enumerator each) override;
    void execute(const gtl::weak_ptr<uobject>& object) override;
    void execute_detach(const gtl::weak_ptr<uobject>& object) override;
    void unlink() override;
    using action::dcast_block;
    const block* dcast_block() const override { return this; }

    // A part of the NPC's cover path failed: the block stops, then
    // "failed".
    void on_failed();
    void on_canceled() { canceled.signal(); }
    serializable_callback failed_callback() const;
    serializable_callback canceled_callback() const;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

protected:
    virtual void start(base_npc& npc, const gtl::weak_ptr<ucover::cover>& start,
                       const gtl::weak_ptr<ucover::cover>& end);
    virtual void stop(base_npc& npc);
};

class action_play_cover_path_ex final : public action_play_cover_path {
public:
    action_play_cover_path_ex() = default;
    action_play_cover_path_ex(const action_play_cover_path_ex& other) = default;

protected:
    void start(base_npc& npc, const gtl::weak_ptr<ucover::cover>& start,
               const gtl::weak_ptr<ucover::cover>& end) override;
    void stop(base_npc& npc) override;
};

} // namespace vs
