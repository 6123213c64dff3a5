#pragma once
// The actions that change how bodies move and break, and what kind of zone
// a zone object is:
//
//   action_link             "actions/link": joins the physics of the first
//                           object behind "source" and the first behind
//                           "destination" (by "source_bone" and
//                           "destination_bone", at the preferred distance
//                           when there is one) on "activate", takes the
//                           link off on "deactivate"; the game's link rules
//                           choose which shell is joined to which. Outputs
//                           "destination", "source" only; never finishes.
//   action_change_physics   "actions/set physics props": each entity target
//                           goes kinematic ("kinematic" 1) or dynamic (any
//                           other value but 255) and has its breaking
//                           blocked ("breakable" 0) or allowed (any other
//                           value but 255); 255 leaves either as it is.
//   action_kinematic        "actions/kinematic": "kinematic" bool.
//   action_block_breacking  "actions/block breaking": "block_breacking"
//                           bool. This and the kinematic block are
//                           obsolete: "set physics props" does both.
//   action_zone_type        "actions/zone type": each zone target takes
//                           "zone_type"; finishes at the first zone.
//
// The entity blocks finish once per activation, also when no target is an
// entity; a body whose shell is gone or going (its object is being
// destroyed) changes nothing. Damaged level data keeps the defaults, with
// one "!G" line.
//
// Game thread (the thread that runs the graph); the shell calls take the
// shells' own locks.

#include "core/strings/str_shared.h"
#include "objects/vs/vs_action.h"

class cphysics_shell;

namespace vs {

class action_link final : public action {
public:
    pin_output destination;
    pin_output source;
    str_shared destination_bone;
    str_shared source_bone;
    // Below 0: none.
    float preferred_distance = -1;

    action_link() : action(true) {}

    void enumerate_output_pins(output_enumerator each) override;
    void on_activate() override;
    void on_deactivate() override;

    // The two bones, then "use_pref_dist" bool and "pref_dist" fp32: kept
    // as the distance alone (max(0, "pref_dist") when used, else -1).
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

    // The shell to join and its bone, the object it joins and that one's
    // bone; false, with nothing done, when either output reaches no object
    // or the game refuses the pair (it logs `message` or its own line).
    bool prepare(cphysics_shell*& shell, u16& bone, gtl::weak_ptr<uobject>& other, u16& other_bone,
                 const char* message) const;
};

class action_change_physics final : public action {
public:
    static constexpr u8 unchanged = 255;

    u8 kinematic = unchanged;
    u8 breakable = unchanged;

    void execute(const gtl::weak_ptr<uobject>& object) override;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

class action_kinematic final : public action {
public:
    bool kinematic = true;

    bool obsolete() const override { return true; }
    void execute(const gtl::weak_ptr<uobject>& object) override;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

class action_block_breacking final : public action {
public:
    bool block_breacking = true;

    bool obsolete() const override { return true; }
    void execute(const gtl::weak_ptr<uobject>& object) override;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

class action_zone_type final : public action {
public:
    u8 zone_type = 0;

    void execute(const gtl::weak_ptr<uobject>& object) override;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

} // namespace vs
