#pragma once
// The actions that change how the level looks:
//
//   action_change_environment    "actions/engine/set environment": blends
//                                to the preset "env_name" over
//                                "blend_time" seconds ("finish" when the
//                                blend ends), at once for less than a
//                                millisecond; a preset the environment
//                                lacks changes nothing and never finishes
//   action_change_envmap         "actions/engine/set env cubemap": the
//                                renderer's environment cube map and its
//                                factor, at once
//   action_change_env_layer      "actions/engine/set env layer": the
//                                level's sound zone "zone" switches to its
//                                layer "layer", at once
//   action_apply_texture_preset  "actions/engine/replace tpreset": each
//                                target's model becomes its name with the
//                                modifier "tex_preset"; "deactivate" takes
//                                the modifier off again
//   action_swap_model            "actions/engine/replace model": each
//                                target gets the block's model
//   action_texture_prestream     "actions/engine/texture prestream": the
//                                textures "textures" load ahead of need, in
//                                the game's serial step (main thread)
//
// Model names: "base@preset,modifier" (uRender/models/model_names.h).
//
// Level data after "posx", "posy": "env_name" ("choose"), "blend_time"
// (fp32); "cubemap" ("choose"), "factor" ("color, vec4f"); "zone",
// "layer" (stringz, lower-cased when read); "tex_preset" ("choose");
// "model" (the model's name: "ref_model" read, "Model" written);
// "textures" (the names joined by "," as one "choose_array, str_shared"
// string; at most 65,535 names, more are cut there with a "!" line).
// Damaged data keeps the defaults with one "!G" line.
//
// Game thread (the thread that runs the graph), but the prestream's work,
// which runs on the main thread in the serial step.

#include "core/containers/u_vector.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "objects/vs/vs_action.h"

namespace urender {
class model;
}

namespace vs {

class action_change_environment final : public base_action {
public:
    str_shared env_name;
    float blend_time = 1.0f;

    void on_activate() override;
    // The pending "finish" of a blend goes with the graph.
    void unlink() override;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

    // Blends shorter than a millisecond, negative and not-a-number ones
    // switch at once (a negative time would queue the end 49 days ahead).
    static bool immediate(float seconds) { return !(seconds >= 0.001f); }
};

class action_change_envmap final : public simple_action {
public:
    str_shared cubemap;
    _vec4<float> factor = {1, 1, 1, 1};

    void do_activate() override;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

class action_change_env_layer final : public simple_action {
public:
    str_shared zone;
    str_shared layer;

    void do_activate() override;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

class action_apply_texture_preset final : public action {
public:
    str_shared tex_preset;

    action_apply_texture_preset() : action(true) {}

    void execute(const gtl::weak_ptr<uobject>& object) override;
    void execute_detach(const gtl::weak_ptr<uobject>& object) override;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

private:
    void swap_modifier(uobject& object, const char* modifier) const;
};

class action_swap_model final : public action {
public:
    gtl::intrusive_ptr<urender::model> model;

    action_swap_model();
    action_swap_model(const action_swap_model& other);
    ~action_swap_model() override;

    void execute(const gtl::weak_ptr<uobject>& object) override;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

class action_texture_prestream final : public base_action {
public:
    static constexpr u32 max_textures = 0xFFFF;

    u_vector16<str_shared> textures;

    ~action_texture_prestream() override;

    // Queues the work on the game's serial list (not the frame's).
    void do_activate() override;
    void on_activate() override;
    void unlink() override;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

    // The names of `joined`, split at ","; empty names are left out. At
    // most `limit` names: the rest are cut with a "!" line. False when the
    // list could not grow.
    static bool split_names(const char* joined, u32 limit, u_vector16<str_shared>& out);

private:
    void withdraw_serial();
};

} // namespace vs
