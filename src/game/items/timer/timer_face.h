#pragma once
// The faces of the player's wrist timer. Both show the gas mask's filter
// time (winding the shown value up with an adjustment sound when a fresh
// filter raises it), a script's countdown, or the computer's local clock.
// The digital face draws four digits and a blinking separator as text at
// its model's locators; the analog face turns its model's hands and
// filter dial through its owner (apply_world_time, apply_filter_time).
// Each face also shows or hides its model's light bone by the player's
// light level. The owners (the timer's view models and world entities)
// supply the model and the parameters; the digital face's captions are
// what a drawing pass puts at the locators.
//
// Threads: set_time, parse_time and update_lightmeter on the game thread;
// a drawing pass on the render side reads only what the game thread last
// published for it (the captions, the colour, whether the digits and the
// separator are lit), written and copied under the "caption" mutex: set_time
// publishes it as it ends.

#include <array>

#include "core/math/matrix.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/threading/mutex.h"
#include "core/types.h"
#include "sound/sound.h"

class u_archive;
struct engine_camera;
namespace urender {
class font;
}

// What a face shows.
enum timer_mode : u32 { timer_clock = 0, timer_filter = 1, timer_countdown = 2 };

// What a face needs of its model: bones and locators found by name, a
// bone's drawn bit. A face without a model skips its bone and locators.
class timer_face_model {
public:
    static constexpr u16 none = 0xFFFF;

    // The bone or locator of that name; none when the model lacks it.
    virtual u16 find_bone(const str_shared& name) const = 0;
    virtual bool bone_shown(u16 bone) const = 0;
    virtual void show_bone(u16 bone, bool shown) = 0;
    // The locator's model-space transform; false when the model lacks it.
    virtual bool locator_xform(const str_shared& name, _matrix& out) const = 0;

protected:
    ~timer_face_model() = default;
};

// The local clock as a face reads it; the second held within 0..59 (a leap
// second reads as 59, so no hand or digit shows a minute of 60).
struct local_clock {
    u32 hours, minutes, seconds;
    static local_clock now();
};

// The wind-up, the saved pair and the light bone, shared by both faces.
class timer_face {
public:
    static constexpr u32 none = 0xFFFFFFFF;

    virtual ~timer_face() { deinit(); }

    // The value the wind-up started from ("_filter_time") and the value on
    // the face in seconds ("_adj_time").
    u32 filter_time = none;
    u32 shown_time = none;
    // The filter is being spent.
    bool active = false;
    // Engine ms of the last blink toggle (analog: of the last clock update).
    u32 blink_stamp = 0;
    u16 light_bone = timer_face_model::none;
    usound::sound adjustment;
    timer_face_model* model = nullptr;

    // The time to show (`step`: the frame's ms; `sound` allows the
    // adjustment sound) and the light level's bone rule (true when the
    // bone changed), each face by its own rule.
    virtual void set_time(u32 time, int spend, u32 step, int sound, timer_mode mode) = 0;
    virtual bool update_lightmeter(u8 level) = 0;
    // The face jumps to `seconds` without winding.
    void force_filter_time(u32 seconds) { filter_time = shown_time = seconds; }
    // "_filter_time", "_adj_time", inside the owner's active data.
    void load_active(u_archive& in);
    void save_active(u_archive& out) const;
    // Stops the adjustment sound.
    void deinit() { adjustment.stop(); }

protected:
    // The shared part of init: the sound, the light bone looked up (one "!"
    // line for a model that lacks it, never an index of none), the blink
    // stamp.
    void start(const usound::sound& sound, const str_shared& bone_name, const char* face);
    // The light bone shown or hidden: true when it changed; false without
    // the bone or when it already was so.
    bool show_light_bone(bool visible);
    // The wind-up from the filter time toward `time`, each step stopping
    // at it: false (and nothing changed) when the face already shows it; `from_zero` starts a face
    // with nothing shown at 0 (else it jumps to `time`).
    bool wind(u32 time, bool spend, u32 step, bool sound, bool from_zero);

private:
    void play_adjustment();
    bool m_warned = false;
};

class player_timer_digital : public timer_face {
public:
    struct static_params {
        float font_size = 1;
        str_shared font_name;
        str_shared locator_text;
        // 0xAARRGGBB, from four 32-bit integers each.
        u32 color = 0xFFFFFFFF;
        u32 color_active = 0xFFFFFFFF;
        u32 color_time = 0xFFFFFFFF;
        u32 color_vs = 0xFFFFFFFF;
        str_shared locators[4];
        str_shared light_bone;
        usound::sound snd_adj;

        void load(u_archive& in);
        void save(u_archive& out) const;
    };

    player_timer_digital();
    ~player_timer_digital() override;

    const static_params* current_params() const { return m_params; }
    void current_params(const static_params& params) { m_params = &params; }

    // Needs the parameters; the filter time keeps its value. Makes the
    // font "font_name" names; a model without a locator the parameters
    // name is told once, in one "!" line.
    void init();
    void set_time(u32 time, int spend, u32 step, int sound, timer_mode mode) override;
    // The four digit captions: tens and units of `high`, then of `low`.
    void parse_time(u32 low, u32 high);
    // Visible when lit (level 2 or 3).
    bool update_lightmeter(u8 level) override { return show_light_bone(level >= 2); }
    // The captions as the render side reads them.
    std::array<str_shared, 4> captions() const;
    // The colour of the mode (and the active flag).
    u32 colour() const;
    // The digits are drawn (under a minute of filter time they blink with
    // the separator).
    bool digits_shown() const;
    bool separator_shown() const { return m_blink; }
    timer_mode mode() const { return m_mode; }
    // Draws the digits and the blinking separator, each as text at its
    // locator ("locator0".."locator3", "locator_text"): `xform` places the
    // model in the world, the camera's view and a perspective of its field
    // of view times `fov_factor` put it on the screen. The text lies in the
    // locator's x-y plane, x along the line, y up, scaled by text_scale of
    // the render size. The render side.
    void render_wms(const engine_camera& camera, const _matrix& xform, float fov_factor);
    // The font's pixels (y down) to the locator's plane (y up): a pixel is
    // 1/W of a unit along the line and 1/H up, for a render size W x H; a
    // render at least three times as wide as high counts a third of its
    // width (three screens side by side), so the digits keep one screen's
    // proportions there. A zero size counts as 1.
    static _matrix text_scale(u32 width, u32 height);

private:
    void render_element(const _matrix& at, const char* text, const _matrix& to_screen);
    // One "!" line for a model that lacks locators the parameters name
    // (the drawing skips them).
    void tell_missing_locators();

    // What the render side draws, as the game thread last left it.
    struct look {
        std::array<str_shared, 4> captions;
        u32 colour = 0xFFFFFFFF;
        bool digits = true;
        bool separator = false;
    };
    look published_look() const;
    // The colour and the lit digits and separator, to the render side.
    void publish_look();

    mutable threading::mutex m_caption_lock;
    gtl::intrusive_ptr<urender::font> m_font;
    look m_look;
    bool m_blink = false;
    timer_mode m_mode = timer_clock;
    bool m_locators_told = false;
    const static_params* m_params = nullptr;
};

class player_timer_analog : public timer_face {
public:
    struct static_params {
        str_shared light_bone;
        usound::sound snd_adj;

        void load(u_archive& in);
        void save(u_archive& out) const;
    };
    // The model's four animation parameters.
    struct hands {
        float sec, min, hour;
    };
    static hands hands_of(u32 seconds, u32 minutes, u32 hours);

    const static_params* current_params() const { return m_params; }
    void current_params(const static_params& params) { m_params = &params; }

    void init();
    // The mode is not used: the hands show the clock in every mode.
    void set_time(u32 time, int spend, u32 step, int sound, timer_mode mode) override;
    // Visible when not lit.
    bool update_lightmeter(u8 level) override { return show_light_bone(level < 2); }

    virtual void apply_world_time(u32 seconds, u32 minutes, u32 hours) = 0;
    virtual void apply_filter_time(float minutes) = 0;

private:
    const static_params* m_params = nullptr;
};
