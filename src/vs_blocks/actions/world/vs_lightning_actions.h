#pragma once
// Lightning from a level graph, drawn by the environment's lightning
// effect (vEdiroz/game/environment.h):
//
//   action_lightning_base  (not registered) the bolt model, its colour
//                          animation and the lifetime range; link makes the
//                          model and looks the animation up, unlink lets go
//   action_lightning       "actions/engine/lightning": each "activate"
//                          throws one bolt into the sky around the main
//                          view's camera: lifetime, altitude, longitude,
//                          pitch, heading, bank (and the length, without
//                          adjust_size) drawn in that order from
//                          urandom::primary; the bolt runs from 1,000 m
//                          out down to the ground plane (adjust_size) or
//                          has the drawn length
//   action_discharge       "actions/engine/discharge": a bolt between the
//                          first objects behind "from" and "to" (either may
//                          be missing), its lifetime then its scale drawn
//
// Both registered blocks act inside the "activate" signal and have no
// "finish" and no saved state. Level data after "posx", "posy": "model"
// ("ref_model"), "coloranim" ("choose"), "var_life_time_from",
// "var_life_time_to"; the lightning then "var_altitude_from",
// "var_altitude_to", "var_longitude_from", "var_longitude_to" ("angle,
// fp32"), "var_scale_from", "var_scale_to", "ground_height", "tilt"
// ("angle, fp32"), "adjust_size" (bool); the discharge "var_scale_from",
// "var_scale_to". Damaged data keeps the defaults with one "!G" line.
//
// Without a model or colour animation an activation does nothing; a bolt
// model of no height (which no scale could stretch to a length) is not
// struck.
//
// Game thread (the thread that runs the graph); the environment locks its
// own list.

#include "core/math/matrix.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "objects/vs/vs_base_action.h"

class coloranim;
namespace urender {
class model;
}

namespace vs {

class action_lightning_base : public simple_action {
public:
    str_shared model_name{"static\\weather_fx\\thunderbolt_l1"};
    str_shared coloranim_name{"weathers\\thunderbolt_00"};
    float var_life_time_from = 0.15f;
    float var_life_time_to = 0.3f;
    // From link to unlink.
    gtl::intrusive_ptr<urender::model> model;
    const coloranim* color_anim = nullptr;

    action_lightning_base();
    action_lightning_base(const action_lightning_base& other);
    ~action_lightning_base() override;

    void link() override;
    void unlink() override;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

protected:
    // The base's fields as read, taken only when the whole record read.
    struct base_fields {
        str_shared model_name, coloranim_name;
        float life_from = 0, life_to = 0;
    };
    // False for damaged data.
    static bool read_base_fields(u_archive& in, base_fields& out);
    void take_base_fields(const base_fields& read);
    // Both the model and the colour animation were found.
    bool ready() const { return model && color_anim; }
};

class action_lightning final : public action_lightning_base {
public:
    float var_altitude_from = 0.2094395f;
    float var_altitude_to = 0.2967060f;
    float var_longitude_from = -1.5707964f;
    float var_longitude_to = 1.5707964f;
    float var_scale_from = 3.0f;
    float var_scale_to = 5.0f;
    float ground_height = 0.0f;
    float tilt = 0.2967060f;
    bool adjust_size = true;

    void do_activate() override;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

// The bolt's world transform of one strike: the rows s·X, s·Y, s·Z and the
// top point. `draws` come from the generator in strike order (six, or
// seven without adjust_size), `camera` is the view's position and
// `model_height` the bolt model's; false when the model has no height.
struct lightning_draws {
    float altitude, longitude, pitch, heading, bank, length;
};
bool lightning_transform(const action_lightning& block, const lightning_draws& draws, const _vector& camera,
                         float model_height, _matrix& out);

class action_discharge final : public action_lightning_base {
public:
    pin_output from;
    pin_output to;
    float var_scale_from = 3.0f;
    float var_scale_to = 5.0f;

    void enumerate_output_pins(output_enumerator each) override;
    void do_activate() override;

    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;
};

} // namespace vs
