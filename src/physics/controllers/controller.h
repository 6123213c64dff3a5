/*
 * Declares a controller whose state falls into two parts. What other controllers read (centre,
 * size, mode, interaction) sits in one controller_shape, and the getters for those values go
 * through published(), which returns a copy. The rest, such as the pending request, the step
 * offset and the sweep cache, is plain data for the controller's own calls, so those calls must
 * not overlap. A move or a teleport leaves one request in m_pending_op and m_pending_position, and
 * commit_mt_unsafe later carries it to the body in m_actor.
 */
#pragma once
// The capsule controller (see nx_controller.h for its contract).

#include "core/threading/mutex.h"
#include "physics/controllers/nx_controller.h"
#include "physics/controllers/sweep_test.h"
#include "physics/forms/nx_overlap.h"

// What other controllers' moves read of a controller, published together.
struct controller_shape {
    NxExtendedVec3 position;
    float radius = 0;
    // The distance between the centres of the two caps, so radius 0.4 and height 1 make a capsule
    // 1.8 tall.
    float height = 0;
    NxControllerMode mode = mode_collide;
    NxCCTInteractionFlag interaction = interaction_include;
};

class Controller final : public NxController {
public:
    Controller(const NxControllerDesc& desc, px::scene* scene, bool scratch);
    ~Controller() override;
    // The manager's lists, the touched-geometry records and the owner's callbacks hold plain
    // pointers to a controller, so it must keep one address for life.
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    void move_mt_safe(const px::vec3& displacement, u32 active_groups, float min_distance, u32& collision_flags,
                      float sharpness, const px::vec3* surface_normal) override;
    void set_position_mt_safe(const NxExtendedVec3& position) override { _set_pos_mt_safe(position); }
    // Each getter takes its own copy, so two calls in a row can straddle a move. Code that needs a
    // centre and a radius that belong together should call published() once and read both from it.
    NxExtendedVec3 get_position() const override { return published().position; }
    px::rigid_dynamic* get_actor() const override { return m_actor; }
    // Writes a plain member that no lock guards and that is not part of controller_shape, so it
    // must not run beside a move of this controller.
    void set_step_offset_mt_unsafe(float offset) override { m_step_offset = offset; }
    void set_interaction_mt_unsafe(NxCCTInteractionFlag flag) override;
    NxCCTInteractionFlag get_interaction() const override { return published().interaction; }
    void report_scene_changed() override { m_cct.clear_cache(); }
    bool already_setpos() const override { return m_pending_op == op_set_position; }
    void* get_user_data() const override { return m_user_data; }
    void commit_mt_unsafe() override { _commit_mt_unsafe(); }
    void set_mode(NxControllerMode mode) override;
    NxControllerMode get_mode() const override { return published().mode; }
    float getRadius() const override { return published().radius; }
    void set_radius_mt_safe(float radius) override;
    float getHeight() const override { return published().height; }
    void set_height_mt_safe(float height) override;
    void getWorldBox(NxExtendedBounds3& box) const override;
    px::rigid_dynamic* getActor() const override { return m_actor; }

    // Records a move request to `position`.
    void _move_mt_safe(const NxExtendedVec3& position);
    void _set_pos_mt_safe(const NxExtendedVec3& position);
    void _commit_mt_unsafe();
    // The body of move_mt_safe with the swept volume given.
    void _move_mt_safe(SweptVolume& volume, const px::vec3& displacement, u32 active_groups, float min_distance,
                       u32& collision_flags, float sharpness, const px::vec3* surface_normal);

    // All of what other moves read, in one piece. Any thread.
    controller_shape published() const;
    // This controller's capsule as others see it, along `up_axis`.
    NxExtendedCapsule capsule(u32 up_axis) const;
    controller_callback* callback() const { return m_callback; }
    // The collision scratch lists; null for a controller made without.
    controller_scratch* scratch() const { return m_scratch; }
    CharacterControllerManager* manager() const { return m_manager; }
    // createController calls this under the scene's write lock, once the controller is in the
    // creation queue; one that found no room is destroyed with its manager still null.
    void set_manager(CharacterControllerManager* manager) { m_manager = manager; }
    px::scene* scene() const { return m_scene; }
    float skin_width() const { return m_skin_width; }
    float step_offset() const { return m_step_offset; }
    u32 up_axis() const { return m_up_axis; }
    u32 pending_op() const { return m_pending_op; }
    // Has a meaning only while pending_op() is not op_none. The reference is to the member itself,
    // so a later request changes what it shows.
    const NxExtendedVec3& pending_position() const { return m_pending_position; }
    const SweepTest& sweep_test() const { return m_cct; }

    // There is one request slot: a teleport recorded after a move leaves just op_set_position, and
    // already_setpos() then answers true until another request or the commit replaces it.
    static constexpr u32 op_none = 0, op_move = 1, op_set_position = 2;

private:
    void create_actor(px::scene* scene, const NxControllerDesc& desc);
    // _move_mt_safe's body, the mode read by the caller with the shape.
    void move_in_mode(NxControllerMode mode, SweptVolume& volume, const px::vec3& displacement, u32 active_groups,
                      float min_distance, u32& collision_flags, float sharpness, const px::vec3* surface_normal);
    void gather_controllers(u32 active_groups);
    void report_free_controllers();
    void clamp_fall(const px::vec3& start, const px::vec3& displacement, NxExtendedVec3& centre,
                    u32 flags) const;
    void publish_position(const NxExtendedVec3& position);
    void _move_mt_unsafe();
    void _set_pos_mt_unsafe();
    void _update_height_radius();

    u32 m_pending_op = op_none;
    NxExtendedVec3 m_pending_position;
    bool m_shape_current = true;
    u32 m_up_axis = 1;
    float m_skin_width = 0;
    float m_step_offset = 0;
    controller_callback* m_callback = nullptr;
    void* m_user_data = nullptr;
    SweepTest m_cct;
    controller_scratch* m_scratch = nullptr;
    px::rigid_dynamic* m_actor = nullptr;
    px::scene* m_scene = nullptr;
    CharacterControllerManager* m_manager = nullptr;
    // Mutable so that the const published() can take it.
    mutable threading::spin_lock m_published_lock;
    controller_shape m_published;
};

// The free-mode overlap of a move: reports every controller in mode_free
// whose body the moving capsule touches.
class mc_collector final : public overlap_receiver {
public:
    // Keeps a reference, so the callback must outlive the collector.
    explicit mc_collector(controller_callback& callback) : m_callback(callback) {}
    void on_hit(px::shape& shape, px::rigid_actor& actor) override;

private:
    controller_callback& m_callback;
};
