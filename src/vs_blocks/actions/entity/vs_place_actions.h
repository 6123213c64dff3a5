#pragma once
// Blocks that place world objects:
//
//   "actions/move2cover"          action_move_cover: the generic move
//                                 (vs_move_actions.h), whose destination,
//                                 when "dest" names no object or cover,
//                                 is the cover that the cover evaluator
//                                 linked to "dest" rates best within
//                                 "max_distance" of the target; no such
//                                 cover: "failed", and nothing reserved
//   "actions/action_move2camera"  action_move2camera: a plain object takes
//                                 the view camera's pose; a character
//                                 stays upright, turned to the camera's
//                                 heading, with its own camera on the
//                                 view's
//   "actions/change ground holder"  action_change_ground_holder: loading
//                                 a non-empty "ground_holder" makes sure
//                                 the navigation engine has its ground
//                                 holder; activating it does nothing
//
// Game thread (the thread that runs the graph); each target is moved with
// its owner lock held.

#include "core/math/matrix.h"
#include "core/strings/str_shared.h"
#include "vs_blocks/motion/vs_move_actions.h"

namespace vs {

class action_move_cover final : public action_move {
public:
    float min_distance = 0.0f;
    float max_distance = 5.0f;
    u8 cover_type = 255;
    u8 follow_link = 255;
    bool strict_lock = false;
    bool accessibility_check = false;

    bool dest_xform(const gtl::weak_ptr<uobject>& object, _matrix& out) override;

    // After the move's: "min_distance", "max_distance" fp32, "cover_type",
    // "follow_link" u8, "strict_lock", "accessibility_check" bool. NaN or
    // negative distances load as 0.
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

private:
    bool evaluated_cover(const gtl::weak_ptr<uobject>& object, _matrix& out);
};

// The pose a target of the camera mover takes: the camera's frame (right,
// up, view direction, position); a character whose camera stands at
// `character_camera` while it stands at `character_position` is kept
// upright instead.
_matrix camera_pose_for(const _vector& right, const _vector& up, const _vector& view, const _vector& position);
_matrix upright_camera_pose(const _vector& right, const _vector& up, const _vector& view, const _vector& position,
                            const _vector& character_position, const _vec3<float>& character_camera);

class action_move2camera final : public action {
public:
    void execute(const gtl::weak_ptr<uobject>& object) override;
};

class action_change_ground_holder final : public action {
public:
    str_shared ground_holder;

    // "ground_holder" stringz.
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

} // namespace vs
