#pragma once
// as::locomotion_state ("state/locomotion state"): a state that describes
// its locomotion set to movement planning. Asked for loco_params under its
// group name, it answers with a table of the motions among its children
// (one item each: length, jump and landing moments, the whole root
// movement and the root path's points) and of its parameter blenders (one
// blend each: parameter, keys, and per source the item or blend made from
// it). Every other question, and loco_params under another name, goes as
// in a plain state (as_state.h); so does everything it plays.
//
// Script record after the state's: "loco_link" u32 (the index of the
// "loco_process" block, the blend entry of the set; 0xFFFFFFFF none; an
// index out of range is dropped with a "!" line) and "loco_group_id"
// stringz.
//
// The tables (animation/graph/loco.h) point into themselves: a blend's items and
// blends are addresses in the vectors handed in. A motion whose data cannot
// be had is left out of the items, and every source that plays it gets a
// null item; a source that is no blender of the set gets a null blend.
//
// Threads: as every block (as_block.h).

#include "animation/graph/states/as_state.h"

namespace as {

class locomotion_state : public state {
public:
    locomotion_state() = default;
    locomotion_state(const locomotion_state& other);

    void enumerate_output_pins(output_enumerator each) override;
    void unload_dynamic() override;
    void load_dynamic(state* owner, u_archive& in, const ls_context& context) override;
    void save_dynamic(const state* owner, u_archive& out, const ls_context& context) const override;
    // Under the group name and with a "loco_process" block: appends the
    // set's items and blends and sets `index` to the position of the
    // "loco_process" blend (0xFFFFFFFF when that block is no blender);
    // true. Otherwise the children answer as in a plain state.
    bool loco_params(const str_shared& name, update_context& context, loco_items& items, loco_blends& blends,
                     u32& index) const override;

    block_data* loco_block() const { return m_loco_process.block; }
    const str_shared& loco_group_id() const { return m_loco_group_id; }

private:
    pin_output m_loco_process;
    str_shared m_loco_group_id;
};

} // namespace as
