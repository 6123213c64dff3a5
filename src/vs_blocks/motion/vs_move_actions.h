#pragma once
// Blocks that place objects at once (teleports through uobject::vs_move;
// nothing is interpolated).
//
//   "actions/move" action_move: every target goes onto the first object
//       behind "dest", else onto the first cover behind it, plus
//       "offset"; "flags" are the move flags (bit 0 player: skip its usual
//       reaction, 1 keep rotation, 2..4 keep x, y, z). No destination:
//       "failed" for that target and no "finish".
//   "actions/savepos" action_player_savepos: "savepos" remembers the
//       level's player's transform, "restore" moves the player back onto
//       it once. Without a player nothing happens.
//   "actions/entity/move_restore" action_savepos_move: "savepos" remembers
//       every target's transform in target order, "restore" moves the
//       targets back onto the records in the same order (using them up),
//       "move" moves every target onto "movepos".
//
// The remembered poses are saved with the game. A saved count above what
// the list holds (65,535) or past the data is refused with one "!" line
// and leaves the list empty; the rest of the record keeps its defaults.
//
// Game thread (the thread that runs the graph); each target is moved with
// its owner lock held.

#include "core/containers/u_hvector.h"
#include "core/math/constants.h"
#include "core/math/matrix.h"
#include "objects/vs/vs_action.h"

namespace vs {

class action_move : public action {
public:
    // The bits "flags" keeps.
    static constexpr u8 stored_flags = 0x1F;

    pin_output dest;
    pin_output failed;
    u8 move_flags = 0;
    _vec3<float> offset{0, 0, 0};

    void enumerate_output_pins(output_enumerator each) override;

    // The transform a target goes onto; false when there is none. The
    // target is not used here.
    virtual bool dest_xform(const gtl::weak_ptr<uobject>& object, _matrix& out);
    void execute(const gtl::weak_ptr<uobject>& object) override;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

protected:
    // Moves the object onto `pose` with the block's flags and offset.
    void move_onto(const gtl::weak_ptr<uobject>& object, const _matrix& pose) const;
};

class action_savepos_base : public action_move {
public:
    pin_input savepos{this, on<&action_savepos_base::savepos_input>{}};
    pin_input restore{this, on<&action_savepos_base::restore_input>{}};
    pin_output saved;
    pin_output restored;

    void enumerate_input_pins(input_enumerator each) override;
    void enumerate_output_pins(output_enumerator each) override;

    virtual void on_savepos() = 0;
    virtual void on_restore() = 0;

private:
    void savepos_input() { on_savepos(); }
    void restore_input() { on_restore(); }
};

class action_player_savepos : public action_savepos_base {
public:
    // Kept as rows of four floats: blocks live at the heap's alignment,
    // which a _matrix exceeds.
    matrix_43T saved_pose = m43f_identity;
    bool has_saved = false;

    bool dest_xform(const gtl::weak_ptr<uobject>& object, _matrix& out) override;
    void on_savepos() override;
    void on_restore() override;

    // After the action state: "savedpos" (pose), "saved" (bool).
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) const override;
};

class action_savepos_move : public action_savepos_base {
public:
    using savedpose = matrix_43T;
    // At most 65,535 records.
    using pose_list = u_hvector<savedpose, 1>;

    pin_input move{this, on<&action_savepos_move::on_move>{}};
    pin_output moved;
    // Rows of four floats, as the saved pose above.
    matrix_43T movepos = m43f_identity;
    pose_list savedposes;

    void enumerate_input_pins(input_enumerator each) override;
    void enumerate_output_pins(output_enumerator each) override;

    void on_savepos() override;
    void on_restore() override;
    void on_move();

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
    // After the action state: "savedposes" (u32 count), then that many
    // "savedpose" (pose, matrix_43T).
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) const override;

private:
    void do_savepos(const gtl::weak_ptr<uobject>& object);
    void do_restore(const gtl::weak_ptr<uobject>& object);
    void do_move(const gtl::weak_ptr<uobject>& object);
};

} // namespace vs
