#pragma once
// This folder, game/loading/, holds the loading screen: its data (below) and
// the game object's drawing and running of it (cgame_loading_draw.cpp,
// cgame_loading_screen.cpp).
//
// The loading screen's data: the description of one map's screen (a
// script file of its own, read into maploader_data_ex) and the layout that
// every screen shares (the script file "loader_data", read into
// loader_data). The sequence and the drawing that use them live in the game
// object (cgame_loading_screen.cpp, cgame_loading_draw.cpp).
//
// Positions are stored in a design space of 1024 by 768 units (x right, y
// down) and held in normalised form (design_to_screen); colours are stored
// as four floats and held packed (0xAARRGGBB).
//
// Reading replaces the previous values, except that a sound still playing
// keeps its source; a field the archive lacks reads as the archive's
// default (the archive logs the damage). Loading thread, before the screen
// is drawn.

#include "core/containers/u_vector.h"
#include "core/math/vector.h"
#include "core/strings/str_shared.h"
#include "core/types.h"
#include "sound/sound.h"
#include "uRender/fonts/subtitle_manager.h"
#include "uRender/front/shader.h"
#include "uRender/front/texture.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/services/locale.h"

class u_archive;

// ---- conversions ----
// (x, y, w, h) in design units to normalised form.
_vec4<float> design_to_screen(const _vec4<float>& design);
// The same, then cut at the screen's bottom (y + h at most 1).
_vec4<float> design_to_screen_clipped(const _vec4<float>& design);
_vec4<float> screen_to_design(const _vec4<float>& screen);
// Each component (0..1) to a byte, rounded, limited to 0..255.
u32 pack_color(const _vec4<float>& color);
_vec4<float> unpack_color(u32 packed);
// A colour byte of x (0..1): rounded, limited to 0..255.
u32 color_channel(float x);

// Reads a sound field into `sound` unless the sound is playing, in which
// case the field is read and dropped so that the playing sound is kept.
void load_sound(usound::sound& sound, u_archive& archive, const char* key);
void save_sound(const usound::sound& sound, u_archive& archive, const char* key);
// A text key field (editor kind "choose").
void load_locale(locale& text, u_archive& archive, const char* key);
void save_locale(const locale& text, u_archive& archive, const char* key);

// The fixed labels of every loading screen.
struct loading_label_def {
    virtual ~loading_label_def() = default;
    virtual void load(u_archive& archive);
    virtual void save(u_archive& archive) const;

    _vec4<float> rect{0, 0, 0, 0};  // normalised, cut at the bottom
    float size = 0;
    u32 color = 0;
    u8 h_align = 0;  // urender::h_alignment
};

struct loading_label : loading_label_def {
    void load(u_archive& archive) override;
    void save(u_archive& archive) const override;

    locale text_key;
};

// The typewriter that types a screen's title and text in.
struct typewriter_def {
    virtual ~typewriter_def() = default;
    virtual void load(u_archive& archive);
    virtual void save(u_archive& archive) const;

    usound::sound main_loop;
    usound::sound final_sound;
    float volume = 0;
    float size = 0;
    float hint_size = 0;
    u32 color = 0;
    u32 line_spacing = 0;
    u32 click_time = 0;  // ms between two letters
    float random_div = 1;  // never 0 once read
    u32 hints_time = 0;  // ms a hint stays
};

// The layout shared by every screen: the script file "loader_data".
struct loader_data {
    struct quick_load_hint {
        str_shared prefix;  // the hints' keys are "<prefix>_<n>", n from 1
        u16 count = 0;
    };

    // Reads the sections "loading_screen" and "loadsave_game_label"; a
    // missing section keeps its fields.
    void load(u_archive& archive);

    loading_label_def loading_label;
    loading_label_def press_any_key_label;
    loading_label_def skip_video_defs;
    ::loading_label loadsave_label;
    ::loading_label save_complete_label;
    typewriter_def typewriter;
    // The particle effect of the screen shown (set by the sequence).
    str_shared particles_name;
    usound::sound final_sound;
    quick_load_hint hints;
};

// One free label of a screen description.
struct maploader_label {
    void load(u_archive& archive);
    void save(u_archive& archive) const;

    _vec4<float> screen_rect{0, 0, 0, 0};  // normalised; w: y + laid-out height
    float font_size = 0;
    u32 line_spacing = 0;
    subtitle_manager::text_units units;
    u32 color = 0;
    locale text;
    _vec4<float> rect{0, 0, 0, 0};  // design units
    u8 fade_in = 0;
};

// The background of a screen: its picture and its particle effect.
struct maploader_picture {
    void load(u_archive& archive);

    str_shared picture;
    str_shared particles_name;
    urender::texture_ptr texture;
};

// A map's full screen description.
struct maploader_data_ex : igame::maploader_data {
    using label = maploader_label;

    void load(u_archive& archive) override;
    void save(u_archive& archive) const override;
    // The editor's callbacks of the "labels" array: a label with empty
    // fields appended (null when the list is full); the label at `index`
    // removed.
    label* add_label();
    void remove_label(u32 index);

    u_vector<label> labels;
    u32 fade_time = 0;  // ms
    usound::sound music;
    u32 music_falloff = 0;
    float music_volume = 0;
    usound::sound voice;
    u32 voice_delay = 0;
    u32 voice_falloff = 0;
    float voice_volume = 0;
    u8 voice_played = 0;
    locale text;
    locale title;
    u32 text_delay = 0;
    _vec4<float> text_rect{0, 0, 0, 0};  // design units
    _vec4<float> text_screen_rect{0, 0, 0, 0};
    _vec4<float> below_title_rect{0, 0, 0, 0};
    float title_indent = 0;
    subtitle_manager::text_units title_units;
    subtitle_manager::text_units text_units;
    str_shared progress_map;
    urender::texture_ptr progress_texture;
    u32 progress_duration = 0;
    u_vector16<str_shared> textures;
    maploader_picture picture;
    urender::shader_ptr shader;
    str_shared technique;  // "normal", "no_map", "no_map_menu" or empty

private:
    void load_labels(u_archive& archive);
    void lift_lowest_label();
    void make_shader();
};

// The run-time state of the loading screen, reset by maploader_begin.
struct maploader_state {
    locale loading_text;
    locale streaming_text;
    locale streaming_return_text;
    float screen_time = 0;  // seconds shown; drives the fades
    locale hint_text;
    u32 last_serial_frame = 0xFFFFFFFFu;
    float hint_time = 0;
    float pulse_time = 0;
    float previous_pulse = 0;
    u32 pulse_rising = 1;
    u32 pulse_count = 0;
    float progress_time = 0;
    float typing_time = 0;  // negative until typing may start
    float next_letter_time = 0;
    u32 letters_shown = 0;
    u8 no_music = 0;
    u8 begun = 1;
    u8 typing_done = 0;
    u8 hidden = 0;
    u8 particles_started = 1;
    u8 frame_gap = 0;
    u8 load_done = 0;
    u8 menu_level_screen = 0;
    u8 long_menu_screen = 0;
    u8 hints_wanted = 0;
    u8 first_frames = 1;
    u8 menu_fade_start = 1;
};
