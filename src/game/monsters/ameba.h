#pragma once
// ameba: the monster that level graphs listen to and blow up. It tells its
// listeners (the "triggers/ameba_die" blocks) of its death, with the
// killing hit's initiator, and of its suicide, with itself; it carries an
// explosive part, which a script's explode request sets off on the ameba's
// own behalf. Its brain (ameba_brain_unit.h) chases, slows down under
// damage and makes it kill itself against a near enemy.
//
// Game thread, like the graph and the hits.

#include "core/containers/u_vector.h"
#include "core/memory/intrusive_ptr.h"
#include "game/throwables/ccartridge.h"
#include "game/throwables/explosive.h"
#include "game/throwables/owned_explosive.h"
#include "game/monsters/monster.h"

class ameba;
class brain_unit_group;

// The interface of a listener; the ameba holds plain pointers: a listener
// leaves the list before it goes.
class iameba_listener {
public:
    virtual ~iameba_listener() = default;
    virtual void on_ameba_death(ameba& who, const gtl::weak_ptr<uobject>& killer) = 0;
    virtual void on_ameba_suicide(ameba& who) = 0;
};

class ameba : public monster {
public:
    // The monster's record, then the explosive's, then the ameba's bursts
    // ("ammo_class" a class name up to version 26, its cartridge section
    // after it), its slow-down, its suicide radius and its blast.
    struct static_params : monster::static_params {
        static constexpr u16 last_named_keys = 26;
        void load(u_archive& in, u16 version);
        void save(u_archive& out) const;

        cexplosive::static_params explosive_params;
        str_shared fire_tag;
        str_shared death_bone0, death_bone1, root_bone;
        ccartridge cartridge;
        // The record carried a cartridge section for "ammo_class".
        bool has_cartridge = false;
        float fire_power = 0, fire_impulse = 0, fire_speed = 0, fire_distance = 0;
        float speed_clamp_falloff = 0, speed_clamp_mul_coef = 0;
        float suicide_radius = 0;
        explosive_data explosive;
    };

    // The call targets of the explosive part's timers, registered at
    // start-up in this order.
    static constexpr const char* call_targets[] = {
        "ameba:do_on_explode",
        "ameba:do_on_real_explode",
        "ameba:do_on_explode_end",
        "ameba:do_stop_light",
    };

    u_vector16<iameba_listener*> listeners;

    ameba();
    ~ameba() override;

    // An ameba_brain_unit unless it has a brain, then the monster's.
    iconstructable* _construct() override;

    ameba* dcast_ameba() override { return this; }
    // Its visual-script graphs carry the newer version tag.
    const char* vss_ver() const override { return "vss_ver_7"; }
    cexplosive* dcast_cexplosive() override { return &m_explosive; }
    // The body's, then the explosive part reads its blocks of the record.
    void on_load_static_data() override;
    // Explodes on its own behalf, whoever asks.
    void vs_explode(const vs::iaction_explode* action, const serializable_vs_callback& callback) override;

    // Entering water, its explosive part is in the water the hit names;
    // leaving it, out of it, unless the part holds its own state 2.
    bool enter_to_water(const hit_info& h) override;
    bool exit_from_water(const hit_info& h) override;

    // The animation event "fire_tag" fires a burst; the others go to the
    // monster.
    void on_event(const uskeleton::time_tag& tag, float time, float late) override;
    // While alive, "buck_shot" bullets of the record's cartridge from the
    // monster's fire point, owned and shot by the ameba. A record without
    // its cartridge fires nothing, with one "!G" line an ameba.
    void fire();

    // Running into an enemy, it kills itself against it.
    void on_movement_hit(const object_ref& other) override;

    // A living ameba is never pushed: its hits lose their impulse before
    // the monster's hit.
    bool hit(hit_info& h) override;
    // It joins any squad.
    bool can_be_in_group(const brain_unit_group& squad) const { return (void)squad, true; }

    // Dies as a body, then tells every listener (over a copy of the
    // list: a listener may leave it while told); a body that died hides
    // its two death bones, plays its death particles and its brain's
    // voice falls silent.
    bool die(const hit_info& h) override;
    // The body's level data, the explosive part's, the two particle names
    // ("suicide_particles", "death_particles"), then the record's death
    // bones and root bone by name (none when the skeleton lacks them).
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) override;
    // The body's, then the explosive part's (its timers and light).
    void unload_dynamic() override;
    // The particle effects of its suicide and its death, as the level
    // names them; each plays at the body where the event happens (an
    // empty name plays nothing).
    str_shared suicide_particles, death_particles;
    // The monster's state, then "bone_0" and "bone_1" (whether each death
    // bone is shown); a bone saved hidden is hidden again on load.
    void load_active(u_archive& in, u16 version) override;
    void save_active(u_archive& out) override;
    // Hides the two death bones.
    void hide();
    // The blast begins: its root bone is hidden (in place of the explosive
    // part's hiding of the whole body).
    void on_before_explosion();
    u16 root_bone() const { return m_root_bone; }
    u16 death_bone(u32 which) const { return m_death_bones[which]; }
    bool death_bone_shown(u32 which) const { return m_bone_shown[which]; }
    // Ends its own life against `victim` while it lives: one health off
    // under its own name, its suicide particles, every listener hears of
    // it, then the zombie triggers that ask to be told of a suicide.
    void commit_suicide(const gtl::weak_ptr<uobject>& victim);
    // The ameba has killed itself (its task then stands idle).
    bool suicided = false;
    // Tells every listener of its suicide.
    void suicide();

    cexplosive& explosive() { return m_explosive; }

private:
    static constexpr u16 no_bone_id = 0xFFFF;
    void show_death_bone(u32 which, bool shown);
    // Short-lived level particles at the body's pose.
    void play_particles_here(const str_shared& effect) const;

    owned_explosive<ameba> m_explosive;
    u16 m_death_bones[2] = {no_bone_id, no_bone_id};
    u16 m_root_bone = no_bone_id;
    bool m_bone_shown[2] = {true, true};
    bool m_warned_no_cartridge = false;
};
