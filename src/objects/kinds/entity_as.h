#pragma once
// entity_as ("ANIMSCRIPT"): a gameplay entity posed and moved by an
// animation graph (the model's scripted player). When active it takes the
// player's input from the level: the pad's sticks and triggers become named
// graph parameters, the graph's root movement moves the entity, and ground
// IK keeps a free-standing one on the floor. The graph's events (its
// motions' time tags and the starts its blocks announce) reach the
// entity's animation-event listeners as a played motion's do.
//
// Threads: loaded, updated and fed input on the game thread.

#include "animation/ik/ik.h"
#include "animation/player/animated_control.h"
#include "network/cnet_input.h"
#include "objects/kinds/centity.h"

class entity_as : public centity, public cnet_input, public ik {
public:
    static constexpr int name_count = 14;

    entity_as() : ik(this) {}

    float radius() const override { return 0.35355f; }
    void update_xform(u32 dt, _matrix& xform) override;
    void unload_dynamic() override;
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) override;
    cnet_input* dcast_cnet_input() override { return this; }
    entity_as* dcast_entity_as() override { return this; }
    using centity::on_create_model;
    void on_create_model() override;
    using centity::on_delete_model;
    void on_delete_model() override;

    // The ground IK queries go to the ik part.
    void ik_ground_contact_info(float minimum, float maximum) override { ik::ik_ground_contact_info(minimum, maximum); }
    void ik_ground_orient_info(const _vector& normal) override { ik::ik_ground_orient_info(normal); }
    void ik_ground_result_info(float distance, float weight) override { ik::ik_ground_result_info(distance, weight); }
    void has_active_ik(int on) override { ik::has_active_ik(on); }
    bool has_active_ik() const override { return ik::has_active_ik(); }
    bool should_update_ik() const override { return true; }
    bool disable_ik_height_correction() const override { return ik::disable_ik_height_correction(); }

    bool rcv_pad(float lx, float ly, float rx, float ry, float lt, float rt) override;

    // Restarts the graph. A saveable call target: "entity_as:on_gamebegin".
    void on_gamebegin();
    static void gamebegin_call(void* target);
    // The call of on_gamebegin on this entity, as the game queues it on its
    // level-begin list; unload_dynamic takes it back from there.
    serializable_callback gamebegin_callback();

    scripted_control::params graph_params;
    // Graph parameters fed by the pad: left stick x, y, right stick x, y,
    // left and right trigger.
    str_shared param_lx, param_ly, param_rx, param_ry, param_lt, param_rt;
    // Kept with the entity; no input reaches them.
    str_shared dpad_up, dpad_down, dpad_left, dpad_right, key_x, key_y, key_a, key_b;
    u8 active = 0;

private:
    scripted_control* scripted() const;
    void set_param(const str_shared& name, float value);
};
