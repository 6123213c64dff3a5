#pragma once
// monster_base: the part of every NPC body (and of the liana hazard) that
// strikes by contact. It carries two things:
// - the collision-attack bounds of the owner's class record: a contact's
//   power and impulse become a random blow between a lower and an upper
//   bound, or nothing when the contact is weaker than the lower bound
//   (collision_hit_params);
// - the optional additional shell: a physics body built from the shell
//   name the owner's skeleton data gives, which follows the animated body
//   each frame and is switched between collision groups 4 (off) and 2
//   (on). Brains switch it on for melee attacks and leaps.
//
//   body.add_shell().add_shell_active(1, body_ref);   // a leap in attack mode
//
// The owner holds it by value; its class record points `params` at the
// block inside it (static_params, read at its place in the owner's
// record). The shell is owned: made on the owner's level-data load or
// resurrection, destroyed on unload, physics destruction and death.
//
// Threads: the thread that updates the owner writes every field (its
// frame, its brain's steps, its load and death); the physics world reads
// `params` through collision_hit_params from the physics thread while the
// owner lives, and the record it points at does not change then.

#include "core/math/matrix.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

class cphysics_shell;
class u_archive;
class uobject;

class monster_base {
public:
    // The collision-attack block of the owner's class record, four fp32 in
    // file order; no version test.
    struct static_params {
        float coll_attack_power_lb = 0, coll_attack_power_ub = 0;
        float coll_attack_impulse_lb = 0, coll_attack_impulse_ub = 0;

        void load(u_archive& in, u16 version);
        void save(u_archive& out) const;
    };

    monster_base() = default;
    ~monster_base();
    monster_base(const monster_base&) = delete;
    monster_base& operator=(const monster_base&) = delete;

    // Level data: makes the shell when the owner wants one (see
    // create_add_shell_ex); reads and writes nothing.
    void load_dynamic(u_archive& in, const gtl::weak_ptr<uobject>& owner);
    void save_dynamic(u_archive& out) const;
    void unload_dynamic() { destroy_add_shell(); }
    // Switches the shell off and destroys it, if any.
    void destroy_add_shell();
    // Makes the shell when the owner has a model with a skeleton, wants
    // one (uobject::need_add_shell) and its skeleton data names one.
    void create_add_shell_ex(const gtl::weak_ptr<uobject>& owner);
    // Makes the shell from the shell name in group 4, its contacts marked
    // 1, and switches it on. A failed creation leaves no shell: every later
    // switch and update then only keeps the flag.
    void create_add_shell(const str_shared& name, const gtl::weak_ptr<uobject>& owner);
    // Moves a switched-on shell with the body over dt_ms.
    void update_add_shell(u32 dt_ms, _matrix& xform);
    // On (non-zero) puts the shell in group 2, off in group 4; the same
    // state again changes nothing.
    void add_shell_active(int on, const gtl::weak_ptr<uobject>& owner);
    bool add_shell_on() const { return active != 0; }
    // The blow of a contact: each of power and impulse becomes 0 when its
    // lower bound is greater than it, else lower + r (upper - lower) with r
    // a fresh unit draw of urandom::primary. The bone is not used.
    void collision_hit_params(u16 bone, float& power, float& impulse) const;

    cphysics_shell* shell = nullptr;
    int active = 0;
    const static_params* params = nullptr;
};
