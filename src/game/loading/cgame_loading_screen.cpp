// The loading screen's sequence: the start of a load (loading data and the
// map's description read again, the effect started, the state reset), the
// wait for the screen's resources, the screen's sounds and the end of the
// load. The drawing is cgame_loading_draw.cpp.

#include <cstdio>

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/strings/sz.h"
#include "core/u_core.h"
#include "game/cgame/cgame.h"
#include "network/net_core.h"
#include "sound/sound_manager.h"
#include "uRender/front/font.h"
#include "uRender/front/server.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/shell_services.h"
#include "vEdiroz/services/xbox_state.h"
#include "vEdiroz/types/types_load.h"

namespace {

constexpr u32 music_flags = 0x4BB;
constexpr u32 voice_flags = 0x4AA;
constexpr float voice_after_seconds = 1.0f;
constexpr u32 screen_particles_group = 0;
// A listed texture of exactly this width counts as ready whatever part of it is resident.
constexpr u32 width_ready_anyway = 512;
// Lower limit of the fade time, which is used as a divisor all over the screen's code.
constexpr float minimum_fade_seconds = 0.1f;

const subtitle_manager::font_id screen_fonts[] = {subtitle_manager::font_regular, subtitle_manager::font_typewriter,
                                                  subtitle_manager::font_symbols, subtitle_manager::font_menu};

bool fully_resident(const urender::texture_ptr& texture)
{
    // An absent texture counts as resident; otherwise the wait for the screen's resources could
    // not end.
    if (!texture)
        return true;
    u32 width = 0, height = 0, resident = 0;
    texture->get_bounds(width, height, resident);
    return resident == width;
}

// An archive over a script file of the configuration; null (logged) when
// the file is missing or empty.
u_archive_ptr open_script(const char* name, const char* what)
{
    if (!engine.created())
        return nullptr;
    char path[1024];
    sz_printf(path, sizeof(path), "%s%s%s", "content\\scripts\\", name, ".bin");
    const gtl::intrusive_ptr<vfs::ireader> chunk = engine.load_config(path);
    // An empty chunk is treated like a missing file, so the caller keeps the data it already has.
    u_archive_ptr in = chunk->size() > 0 ? create_u_archive_stream(chunk) : nullptr;
    if (!in)
        rlog("!G %s \"%s\" is missing or cannot be read: the previous one stays", what, path);
    return in;
}

void play_at_volume(usound::sound& sound, u32 flags, u32 delay_ms, float volume)
{
    usound::play_params params;
    params.flags = flags;
    // The sound starts with a neutral volume and the wanted one is put on its feedback, provided
    // the start left one that is still playing.
    params.volume = 1.0f;
    params.delay = delay_ms;
    g_sound->play(sound, params);
    if (sound.feedback && !sound.feedback->finished())
        sound.feedback->volume(volume);
}

} // namespace

void cgame::load_maploader_datas()
{
    types_load_notok<igame::maploader_data>()(m_mapldr_datas, "loader", 0, "maploader_datas");
}

void cgame::read_loader_data()
{
    if (u_archive_ptr in = open_script("loader_data", "loading data"))
        loaderdata.load(*in);
}

int cgame::maploader_mp(const str_shared& name)
{
    if (u_archive_ptr in = open_script(name.c_str(), "screen description"))
        mapldr.load(*in);
    // Runs even when the description could not be read; the mode is then the one already held in
    // mapldr.
    net_core::mp(mapldr.mp_mode);
    return mapldr.mp_mode;
}

void cgame::start_loader_particles()
{
    if (loaderdata.particles_name.size() != 0)
        loader_particles.play(loaderdata.particles_name, screen_particles_group, true, false, 0, nullptr, {});
    // Set even when no effect is named, or the drawing would come back here on each frame.
    loading.particles_started = 1;
}

void cgame::maploader_begin(const str_shared& map, int hints)
{
    // The old map's sounds, labels and picture are let go before the new description is read into
    // the same object.
    mapldr.music.stop();
    mapldr.voice.stop();
    mapldr.voice_played = 0;
    mapldr.labels.release();
    mapldr.picture.texture = nullptr;

    loading.loading_text = locale{str_shared("$loading")};
    loading.streaming_text = locale{str_shared("xone_streaming")};
    loading.streaming_return_text = locale{str_shared("xone_return")};
    read_loader_data();
    maploader_mp(map);
    const bool menu_level = map == core.menu_level();

    // Must follow maploader_mp, as the effect's name comes from the map's description.
    loaderdata.particles_name = mapldr.picture.particles_name;
    loading.particles_started = 0;
    start_loader_particles();

    // These fields outlive the reset below. Losing particles_started would make the drawing start
    // the effect a second time.
    const u32 pulse_count = loading.pulse_count;
    const locale loading_text = loading.loading_text;
    const locale streaming_text = loading.streaming_text;
    const locale streaming_return_text = loading.streaming_return_text;
    const u8 particles_started = loading.particles_started;
    loading = maploader_state{};
    loading.loading_text = loading_text;
    loading.streaming_text = streaming_text;
    loading.streaming_return_text = streaming_return_text;
    loading.particles_started = particles_started;
    loading.pulse_count = pulse_count + 1;
    // The typing clock starts below zero by the map's delay: a text_delay of 2000 gives -2, so it
    // needs two seconds to reach zero.
    loading.typing_time = -float(mapldr.text_delay) / 1000;
    core.loading_time = 0;

    if (xbox_state::instance)
        xbox_state::instance->process_game_boot_invitation();

    // A progress map rules out both menu screens, even for the menu level. Without one, the
    // technique depends on whether the long menu screen is used.
    if (mapldr.progress_map.size() != 0) {
        loading.menu_level_screen = 0;
        loading.long_menu_screen = 0;
    } else {
        loading.menu_level_screen = menu_level ? 1 : 0;
        loading.long_menu_screen = menu_level && long_menu_load() ? 1 : 0;
        mapldr.technique = str_shared(loading.long_menu_screen ? "no_map_menu" : "no_map");
    }
    // The hint and the map's own text are laid out in the same rectangle, so hints are wanted only
    // when there is no text.
    loading.hints_wanted = hints != 0 && mapldr.text.value().size() == 0 ? 1 : 0;
    loading.first_frames = 1;
    loading.menu_fade_start = 1;
}

bool cgame::maploader_has_textures() const
{
    for (const str_shared& name : mapldr.textures) {
        urender::texture_ptr texture;
        urender::create_as_file(texture, name.c_str());
        // A name that gives no texture is passed over, so it cannot hold up the load.
        if (!texture)
            continue;
        u32 width = 0, height = 0, resident = 0;
        texture->get_bounds(width, height, resident);
        // A texture 2048 wide with 1024 resident makes the screen wait; one 512 wide with 128
        // resident does not.
        if (resident != width && width != width_ready_anyway)
            return false;
    }
    return true;
}

// Answers for the present moment without waiting: the picture, the listed textures, the progress
// map if one is named, and the fonts must all be ready.
bool cgame::maploader_has_resources()
{
    if (!fully_resident(mapldr.picture.texture) || !maploader_has_textures())
        return false;
    if (mapldr.progress_map.size() != 0 && !fully_resident(mapldr.progress_texture))
        return false;
    for (subtitle_manager::font_id id : screen_fonts)
        if (urender::font* font = subtitle_manager::font(id); font && !font->is_ready())
            return false;
    return true;
}

// Asks for the same textures and fonts that maploader_has_resources checks, so that its answer
// turns true sooner.
void cgame::maploader_prepare_textures()
{
    constexpr float first = 1.0f;
    for (const str_shared& name : mapldr.textures) {
        urender::texture_ptr texture;
        urender::create_as_file(texture, name.c_str());
        if (texture)
            texture->force_priority(first);
    }
    for (const urender::texture_ptr* texture : {&mapldr.picture.texture, &mapldr.progress_texture})
        if (*texture)
            (*texture)->force_priority(first);
    for (subtitle_manager::font_id id : screen_fonts)
        if (urender::font* font = subtitle_manager::font(id))
            font->force_load();
}

void cgame::maploader_play_music()
{
    if (g_hack_black_title_screen)
        return;
    // A piece still playing is left alone. A finished one loses its feedback and is started again
    // below, which makes the music loop for as long as the screen lasts.
    if (mapldr.music.feedback) {
        if (!mapldr.music.feedback->finished())
            return;
        mapldr.music.feedback = nullptr;
    }
    if (engine.state() == cengine::state_running || mapldr.music_volume == 0)
        return;
    play_at_volume(mapldr.music, music_flags, 0, mapldr.music_volume);
}

void cgame::maploader_play_voice()
{
    // screen_time stands still while the screen is black, so the one second before the voice is
    // counted from the visible screen. voice_played keeps it to one start per load.
    if (g_hack_black_title_screen || mapldr.voice_played || engine.state() == cengine::state_running ||
        mapldr.voice_volume == 0 || loading.screen_time < voice_after_seconds)
        return;
    play_at_volume(mapldr.voice, voice_flags, mapldr.voice_delay, mapldr.voice_volume);
    mapldr.voice_played = 1;
}

void cgame::maploader_play_particles()
{
    if (!loading.particles_started)
        start_loader_particles();
}

void cgame::maploader_end(int& warm)
{
    // Restarting screen_time turns the fade-in ramp into the fade-out of the running level. The
    // long menu screen keeps its clock, since its own fade restarts it.
    if (!loading.long_menu_screen) {
        loading.screen_time = 0;
        warm = 1;
    } else {
        warm = 0;
    }
    loading.begun = 0;
    // The loader's own reasons are always there: only what else is left
    // paused is a fault.
    engine.pop_pause(str_shared("qloader"));
    engine.pop_pause(str_shared("loader"));
    if (!engine.pause_stack().empty())
        rlog("!P not empty pause stack when loading new level!");
    mapldr.music.stop_deferred(float(mapldr.music_falloff) / 1000);
    mapldr.voice.stop_deferred(float(mapldr.voice_falloff) / 1000);
    const float fade = float(mapldr.fade_time) / 1000;
    loaderdata.typewriter.main_loop.stop_deferred(fade);
    loaderdata.typewriter.final_sound.stop_deferred(fade);
    loader_particles.stop(ext_particles::all_groups, true);
    // The play methods do nothing at zero volume, so a call during the fall-off cannot start the
    // music or the voice again.
    mapldr.music_volume = 0;
    mapldr.voice_volume = 0;
    return_to_menu = false;
}

float cgame::loader_fade_seconds() const
{
    const float f = float(mapldr.fade_time) / 1000;
    // A fade_time of 750 gives 0.75 seconds; 0 or 50 gives 0.1.
    return f > minimum_fade_seconds ? f : minimum_fade_seconds;
}

float cgame::maploader_calc_hint_fade(float t, int fade_out) const
{
    const float f = loader_fade_seconds();
    const float h = float(loaderdata.typewriter.hints_time) / 1000;
    const auto unit = [](float x) { return x < 0 ? 0.0f : x > 1 ? 1.0f : x; };
    // With a fade of 0.5 and a hint time of 8 seconds, t of 0.25 gives 0.5, t of 5 gives 1 and t
    // of 8.75 gives 0.5 again. Zero is reached at 9, the moment maploader_draw_map drops the hint.
    // Without fade_out the value stays at 1.
    if (t <= f)
        return unit(t / f);
    if (fade_out && t > f + h)
        return unit(1 - (t - f - h) / f);
    return 1;
}
