#pragma once
// The loading-screen files of the game-object tests' configuration: the
// loading data (with the typewriter's "random_div" 0 and a hint count of 0,
// both mended by the game), two map-loader entries out of order and the
// screens the tests load.

#include "formats/content_writers.h"
#include "game_data/loading_screen_writers.h"

namespace loading_screen_content {

inline vfx::screen_record progress_screen()
{
    vfx::screen_record screen;
    screen.head.name = "progress_screen";
    screen.head.press_any_key = true;
    screen.fade_time = 1000;
    screen.text = "ab cd";
    screen.text_rect = {0, 0, 1024, 384};
    screen.progress_map = "test_progress";
    screen.picture = "test_picture";
    // Normalised bottoms 1.2 and 1.05 after the layout: both move up 0.2.
    screen.labels.push_back({16, 0, {1, 0, 0, 1}, "", {0, 614.4f, 100, 0}, false});
    screen.labels.push_back({16, 0, {0, 1, 0, 1}, "", {0, 585.6f, 100, 0}, false});
    return screen;
}

inline vfx::screen_record plain_screen()
{
    vfx::screen_record screen;
    screen.head.name = "plain_screen";
    screen.fade_time = 1000;
    screen.text = "ab\ncd";
    screen.text_rect = {0, 0, 1024, 384};
    screen.picture = "test_picture";
    screen.textures = {"wide_512", "test_picture"};
    return screen;
}

inline void add(vfx::chunk_file& config)
{
    vfx::loader_data_record loader = vfx::demo_loader_data();
    loader.typewriter.random_div = 0;
    loader.typewriter.click_time = 0;
    loader.typewriter.hints_time = 2000;
    loader.hint_count = 0;
    config.chunk(vfx::config_chunk_id("content\\scripts\\loader_data.bin"), vfx::loader_data_file(loader));
    vfx::screen_head_record b, a;
    b.name = "b";
    a.name = "a";
    config.chunk(vfx::config_chunk_id("content\\scripts\\maploader_datas.bin"), vfx::maploader_datas_table({b, a}));
    for (const vfx::screen_record& screen : {progress_screen(), plain_screen()})
        config.chunk(vfx::config_chunk_id("content\\scripts\\" + screen.head.name + ".bin"),
                     vfx::screen_description(screen));
}

} // namespace loading_screen_content
