#pragma once
// This room, actions/entity/, holds the blocks that change a world object's
// own state: its properties and looks here, its shape and special kinds in
// vs_effect_actions.h, its place in vs_place_actions.h.
//
//   action_property        (not registered) the base of the player's and
//                          the NPCs' property blocks: "set", "check",
//                          "remove" on a human's named integer property
//                          ("name", "value"); "out" on success, "out fail"
//                          otherwise; an empty name, a dead target or one
//                          that is no human fires nothing
//   "actions/entity/useful for player"   action_set_useful: an item's two
//                          player-usefulness flags; another object's pickup
//                          flag, when it needs no loot or carries a loot
//                          item; never "finish"
//   "actions/entity/set dao value"       action_set_dao_value: the object's
//                          ambient occlusion ("dao_val" percent) and its
//                          modelled children's; "finish" once per target
//   "actions/entity/set aux value"       action_set_aux_value: the object's
//                          render aux values, blended or animated;
//                          "finish" when the object says the change ended
//   "actions/entity/blink"               action_blink: the script blink
//   "actions/entity/shadowed"            action_shadowed: a lamp's shadows
//   "actions/entity/override-material"   action_override_material: the
//                          animated model's material set by name (0xFFFF
//                          for a name the model lacks)
//   "actions/show_hitmark"               action_show_hitmark: the HUD's
//                          hit marker, "finish" even for a dead target
//   "actions/cap_health"                 action_cap_health: an entity's
//                          health borders; "deactivate" lifts them and
//                          fires "finish detach"
//
// Values from level data are bounded on loading: "dao_val" is clamped to
// 0..100 before it is packed (NaN counts as 0).
//
// Game thread (the thread that runs the graph); each target is changed
// with its owner lock held.

#include <span>

#include "core/strings/str_shared.h"
#include "core/types.h"
#include "objects/vs/iaction_set_aux_value.h"
#include "objects/vs/vs_action.h"

class human;

namespace vs {

class action_property : public block {
public:
    pin_input set{this, on<&action_property::on_set>{}};
    pin_input check{this, on<&action_property::on_check>{}};
    pin_input remove{this, on<&action_property::on_remove>{}};
    pin_output out;
    pin_output out_fail;
    str_shared name;
    s32 value = 1;

    // The property names the level editor offers for "name"; each subclass
    // gives its own. Nothing at run time asks for them.
    virtual std::span<const char* const> names() const = 0;
    void enumerate_input_pins(input_enumerator each) override;
    void enumerate_output_pins(output_enumerator each) override;

    // Each subclass runs the matching do_ step on its own targets.
    virtual void on_set() = 0;
    virtual void on_remove() = 0;
    virtual void on_check() = 0;

    void do_set(const gtl::weak_ptr<uobject>& target);
    void do_remove(const gtl::weak_ptr<uobject>& target);
    void do_check(const gtl::weak_ptr<uobject>& target);

    // "name" stringz, "value" s32.
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

private:
    // The living human behind the target when the name is set; else null.
    human* subject(const gtl::weak_ptr<uobject>& target) const;
    void report(bool ok) const;
};

class action_set_useful final : public action {
public:
    static constexpr u8 flag_useful = 0x01;
    static constexpr u8 flag_require_loot = 0x02;
    u8 flags = flag_useful | flag_require_loot;

    void execute(const gtl::weak_ptr<uobject>& object) override;

    // "flags0" bool8.
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

class action_set_dao_value final : public action {
public:
    // The packed word: the percent in bits 0-29, then the two flags.
    static constexpr u32 value_bits = 0x3FFFFFFF;
    static constexpr u32 flag_auto_dao = 1u << 30;
    static constexpr u32 flag_immediate = 1u << 31;
    u32 packed = 0;

    action_set_dao_value() : action(true) {}

    u32 percent() const { return packed & value_bits; }
    // The stored occlusion value of the percent, 0..65535.
    static u16 dao_of_percent(u32 percent);
    void execute(const gtl::weak_ptr<uobject>& object) override;
    void execute_detach(const gtl::weak_ptr<uobject>& object) override;

    // "dao_val" u32 (clamped to 0..100), "flags" bool8.
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

class action_set_aux_value final : public action, public iaction_set_aux_value {
public:
    action_set_aux_value();
    // Withdraws the pending end from the timer queue.
    ~action_set_aux_value() override;

    void execute(const gtl::weak_ptr<uobject>& object) override;
    void execute_detach(const gtl::weak_ptr<uobject>& object) override;
    void unlink() override;

    // Editor texts.
    str_shared view_info() const;
    str_shared caption() const;

    // "coloranim", "looped", "enabled_x", "enabled_y", "enabled_z",
    // "color" (four floats, three kept), "blend_time" (vec3i ms).
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

private:
    void withdraw_end() const;
};

class action_blink final : public action {
public:
    bool blink_prevent = false;

    action_blink() : action(true) {}

    void execute(const gtl::weak_ptr<uobject>& object) override;
    void execute_detach(const gtl::weak_ptr<uobject>& object) override;

    // "blink_prevent" bool.
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

class action_shadowed final : public action {
public:
    action_shadowed() : action(true) {}

    void execute(const gtl::weak_ptr<uobject>& object) override;
    void execute_detach(const gtl::weak_ptr<uobject>& object) override;
};

class action_override_material final : public action {
public:
    // The selection of a name the model lacks.
    static constexpr u16 no_set = 0xFFFF;
    str_shared preset;

    action_override_material() : action(true) {}

    void execute(const gtl::weak_ptr<uobject>& object) override { select(object, preset); }
    void execute_detach(const gtl::weak_ptr<uobject>& object) override { select(object, str_shared()); }

    // "preset" ("choose").
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

private:
    static void select(const gtl::weak_ptr<uobject>& object, const str_shared& name);
};

class action_show_hitmark final : public action {
public:
    bool hit_attach = false;
    bool hit_friend = false;
    float hit_power = -1.0f;

    void execute(const gtl::weak_ptr<uobject>& object) override;

    // "_hit_attach" bool, "_hit_friend" bool, "_hit_power" fp32.
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

class action_cap_health final : public action {
public:
    static constexpr u8 flag_full_protection = 0x01;
    static constexpr u8 flag_exclude_collision = 0x02;
    pin_output finish_detach;
    float low_health_border = -1.0f;
    float high_health_border = -1.0f;
    u8 flags = 0;

    action_cap_health() : action(true) {}

    void enumerate_output_pins(output_enumerator each) override;
    void execute(const gtl::weak_ptr<uobject>& object) override;
    void execute_detach(const gtl::weak_ptr<uobject>& object) override;

    // "low_health_border", "high_health_border" fp32, "full_protection",
    // "exclude_collision" bool.
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

} // namespace vs
