#pragma once
// Writers of the loading screen's data, chunks of "content\config.bin"
// (put there with chunk_file under config_chunk_id("content\\scripts\\<file>.bin")):
//
//   loader_data_file      "loader_data": the sections "loading_screen" (its
//                         labels, the quick-load hints, the typewriter, the
//                         final sound) and "loadsave_game_label"
//   screen_description    one map's screen (its own file, named after it)
//   maploader_datas_table "maploader_datas": the array "loader" of screen heads
//
// Rectangles are written in design units (1024 x 768), colours as four
// floats. Options 0 gives the plain form the content uses;
// archive_def::debug_info adds the field tags.

#include <string>
#include <vector>

#include "formats/content_writers.h"
#include "core/math/vector.h"

namespace vfx {

struct label_def_record {
    _vec4<float> rect{0, 0, 0, 0};
    float size = 16;
    _vec4<float> color{1, 1, 1, 1};
    u8 h_align = 0;
};

struct typewriter_record {
    std::string main_loop;
    std::string final_sound;
    float volume = 1;
    float size = 18;
    float hint_size = 16;
    _vec4<float> color{1, 1, 1, 1};
    u32 line_spacing = 4;
    u32 click_time = 50;
    float random_div = 2;
    u32 hints_time = 5000;
};

struct loader_data_record {
    label_def_record loading_label;
    label_def_record press_any_key_label;
    label_def_record skip_video_defs;
    std::string hint_prefix;
    u16 hint_count = 0;
    typewriter_record typewriter;
    std::string final_sound;
    label_def_record loadsave_label;
    std::string loadsave_text;
    label_def_record save_complete_label;
    std::string save_complete_text;
    // Leave out a section (to test what its absence keeps).
    bool without_loading_screen = false;
};

struct screen_label_record {
    float font_size = 16;
    u32 line_spacing = 4;
    _vec4<float> color{1, 1, 1, 1};
    std::string text;
    _vec4<float> rect{0, 0, 0, 0};
    bool fade_in = false;
};

// The head of a screen: the map-loader table's record.
struct screen_head_record {
    u8 mp_mode = 0;
    std::string map_name;
    std::string name;
    std::string caption;
    u8 max_players = 0;
    u8 opt_players = 0;
    bool press_any_key = false;
};

struct screen_record {
    screen_head_record head;
    u32 fade_time = 500;
    std::string music;
    u32 music_falloff = 0;
    float music_volume = 0;
    std::string voice;
    u32 voice_delay = 0;
    u32 voice_falloff = 0;
    float voice_volume = 0;
    std::string text;
    std::string title;
    u32 text_delay = 0;
    _vec4<float> text_rect{0, 0, 0, 0};
    float title_indent = 0;
    std::string progress_map;
    u32 progress_duration = 0;
    std::vector<screen_label_record> labels;
    std::vector<std::string> textures;
    std::string picture;
    std::string particles;
};

bytes loader_data_file(const loader_data_record& record, u8 options = 0);
bytes screen_description(const screen_record& record, u8 options = 0);
bytes maploader_datas_table(const std::vector<screen_head_record>& heads, u8 options = 0);

// The demo's: hints "demo_hint_1" and "_2", no music, one label; the
// screen of "000" asks for no key press.
loader_data_record demo_loader_data();
screen_record demo_screen_000();
// The second demo level's: the same screen with its own caption.
screen_record demo_screen_yard();
// Adds "loader_data", "maploader_datas" and the screens of both demo
// levels to a configuration file.
void add_demo_loading_screen(chunk_file& config);

} // namespace vfx
