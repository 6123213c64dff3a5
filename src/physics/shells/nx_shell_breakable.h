#pragma once
// cnxph_shell_breakable: a physics shell that breaks. Wound hits gather a
// break impulse on the element hit; once it passes the shell's threshold
// the element is split along the skeleton's bone tree: the hit bone's
// shapes and each child bone's subtree become new elements (new actors
// carrying those shapes), which fly off with the hit's push, play the break
// particles, or vanish with the death particles. Explosions break every
// element they reach. The saved record restores which pieces exist and
// where they lie; pieces gone before the save stay gone.
//
// Made by cphysics_shell::create_mt_safe for the types st_breakable_blocked
// and st_breakable; the owner sets the threshold and the particle names
// right after. Bones the shell keeps fixed never break off, nor do
// triangle-mesh shapes.
//
// Threads and locks: hit, split_element and block_breaking take the
// shell's write lock; the split routines run inside it and take the main
// scene's locks around each physics access.

#include <vector>

#include "physics/shells/physics_shell.h"

class cnxph_shell_breakable final : public cphysics_shell {
public:
    // Elements an explosion may add before its walk stops.
    static constexpr u32 explosion_element_limit = 51;
    // The density of pieces split off a static actor.
    static constexpr float static_piece_density = 1200;

    void destruct() override;
    bool is_breakable() const override { return true; }
    bool hit(const hit_info& h) override;
    bool split_element(u16 bone) override;
    void block_breaking(bool block) override;
    bool breaking_blocked() const override { return read_flag(phf_breaking_blocked) != 0; }
    int build_from_file(const str_shared& name, int kinematic, int build_option, u32 group_number) override;
    void break_particles_break(const str_shared& name) override { particles_break = name; }
    void break_particles_death(const str_shared& name) override { particles_death = name; }
    str_shared break_particles_death() const override { return particles_death; }
    // Splits the saved pieces off again and puts every piece back where it
    // lay, with its impulse and velocity.
    void load_dynamic_ex(deffered_loading_data*& data) override;

    // The unlocked routines (the caller holds the write lock).
    // New elements were made; elements within the explosion's radius
    // gather power - distance x power / radius.
    bool _explosive_hit(const hit_info& h);
    // Splits the element at the hit's bone, or pushes (or kills) an
    // element that is its bone alone; true when it split.
    bool _hit_element(cnxph_element* element, const hit_info& h);
    bool _split_element(cnxph_element* element, u16 bone, const _vec3<float>& dir, float power);
    // Moves the shapes of the bones (the first the new element's root) out
    // of the element into a new one; null when no shape of the first bone
    // is in it.
    cnxph_element* _split_element(cnxph_element* element, const std::vector<u16>& bones);
    // The bones of the element's shapes in the subtree of `bone`: `bone`
    // itself first, the others in the actor's shape order.
    void _list_bones_of_element(cnxph_element* element, u16 bone, std::vector<u16>& out) const;

    str_shared particles_break;
    str_shared particles_death;

private:
    // Pieces gone when the shell was saved (under the level, or vanished
    // with the death particles) are taken out again: the shapes of bones
    // no saved piece lists leave quietly. Under the write lock.
    void remove_unsaved_bones(const deffered_loading_data& data);
    bool is_fixed_bone(u16 bone) const;
    void push_piece(cnxph_element& piece, const _vec3<float>& dir, float power);
    void play_break(cnxph_element& piece);
    u16 nearest_breakable_bone(cnxph_element* element, const hit_info& h);
};
