#pragma once
// The ground and the game materials of an NPC body's steps, for the step
// tests and the step benchmark: a movement control that reports the
// ground it is given, and a step library of two surfaces ("tiles",
// "water") for one shoe collection. Used on the thread that drives them.

#include <string>

#include "game/world/materials/game_material_desc.h"
#include "sound/sound_manager.h"
#include "physics/world/hit_info.h"
#include "u_character/mov_control.h"

namespace support {

// A movement control that reports the ground it is given; env() is the
// controller mode a step reads.
class ground_control final : public mov_control {
public:
    ground_control() : mov_control(type_human, {}) {}
    void mode(u32 env) { state.env = env & 0xF; }

    void destroy() override {}
    void setup() override {}
    void load_active(u_archive&, u16) override {}
    void save_active(u_archive&) override {}
    bool active() const override { return true; }
    bool is_initialized() const override { return true; }
    _vec3<float> vel() const override { return {0, 0, 0}; }
    void vel(const _vec3<float>&) override {}
    void moving_mode(u32) override {}
    u32 moving_mode() const override { return 0; }
    bool mcs_collidable() const override { return true; }
    void mcs_collidable(bool) override {}
    u32 collision_group() const override { return 0; }
    void collision_group(u32) override {}
    bool activate_box(u32, int) override { return true; }
    bool can_standup() const override { return true; }
    bool can_jump_from_surface() const override { return true; }
    bool step_data(u16& material, _vec3<float>& point, _vec3<float>& normal) override
    {
        if (!grounded)
            return false;
        material = ground;
        point = contact;
        normal = {0, 1, 0};
        return true;
    }
    px::rigid_dynamic* nx_actor_dynamic() const override { return nullptr; }
    bool capsule_ray_pick(const _vec3<float>&, const _vec3<float>&, float, float&) const override { return false; }
    void attach_to_platform(const gtl::weak_ptr<uobject>*, u32) override {}
    void detach_from_platform(uobject*) override {}
    void attach_to_ladder(uphysics::iphysics_owner*) override {}
    void detach_from_ladder(uphysics::iphysics_owner*) override {}
    void on_attach(uobject*) override {}
    void on_detach(uobject*) override {}
    void move_to_pos_ex(const _vec3<float>&, float, bool&, float&, hit_info&) override {}
    void move_by_vel_ex(const _vec3<float>&, float, float, int, int, bool&, float&, hit_info&) override {}
    void move_net_ex(const _vec3<float>&, const _vec3<float>&, float) override {}
    void pos_ex(const _vec3<float>&, float) override {}
    void controller_pos(const float*) override {}
    const _vec3<float>& position_unlocked() const override { return contact; }
    void lock_writer() const override {}
    void unlock_writer() const override {}
    void wrap(px::shape*) override {}
    const gtl::weak_ptr<uobject>& owner_object() const override { return m_owner_ref; }
    px::shape* nx_collide_shape() const override { return nullptr; }
    px::rigid_actor* nx_actor() const override { return nullptr; }

    bool grounded = true;
    u16 ground = 0;
    _vec3<float> contact = {0, 0, 0};

private:
    gtl::weak_ptr<uobject> m_owner_ref;
};

// The steps of two surfaces for the shoe collection 3: each effect's sound
// is named "<surface> <kind>", and each has one dust.
class step_library final : public game_material::library {
public:
    step_library()
    {
        for (u32 surface = 0; surface < 2; ++surface)
            for (u32 kind = 0; kind < game_material::step_type_count; ++kind) {
                game_material::effect_desc& effect = descs[surface].effects[kind];
                effect.particles[0] = str_shared((std::string(surface_names[surface]) + " dust").c_str());
                effect.particle_count = 1;
            }
        descs[0].snd_pitch_min = descs[0].snd_pitch_max = 1.25f;
    }
    void name_sounds(usound::manager& sounds)
    {
        for (u32 surface = 0; surface < 2; ++surface)
            for (u32 kind = 0; kind < game_material::step_type_count; ++kind)
                sounds.create(descs[surface].effects[kind].sound,
                              str_shared((std::string(surface_names[surface]) + " " +
                                          game_material::step_type_tokens[kind].name)
                                             .c_str()));
    }
    u16 find(const str_shared& name) const override
    {
        for (u16 i = 0; i < 2; ++i)
            if (name == str_shared(surface_names[i]))
                return i;
        return game_material::no_id;
    }
    const game_material::step_desc* step(u16 collection, u16 material) const override
    {
        return collection == shoe && material < 2 ? &descs[material] : nullptr;
    }
    static constexpr u16 shoe = 3;
    static constexpr const char* surface_names[2] = {"tiles", "water"};
    game_material::step_desc descs[2];
};

} // namespace support
