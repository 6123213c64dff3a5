// Draws the demo level headless in the real engine, in this process, and
// writes what the window shows as PNG pictures, checking what each shows.
//
// The person: the level's control goes to its player ("g_player_control 1",
// as the window run's configuration gives it), and what the player does it
// does on a person's keys and buttons (tools/lib/demo/demo_person.h: SDL
// events through the input layer): the player walks on W, A, S and D to
// where each picture is taken and the mouse turns its view there
// (tools/lib/demo/demo_person_walk.h; the last metre of each walk in the
// engine's debug slow motion, so that a slow frame's step stays short):
// to the row's near end, its eyes along the row, for most pictures,
// beside the demo zone for the compass, before the soldiers, and its view
// turned to the row's second crate for the burst; the level's rifle
// "demo_carried_ak74"
// is in its hands from the start (its view model beside the arms: "the
// held firearm shows its view model", else the program fails); the
// digital wrist timer hangs at the raised arms' wrist with the clock's
// digits on its face ("timer.png"; "the wrist timer shows its digits",
// else the program fails: the face's region against a frame with the
// timer taken off); Tab held
// opens the weapon selection ("hud_frame.png"); the left button held, with
// the view pitched up a little by the mouse and the engine's debug slow
// motion at a tenth, fires until a frame draws a tracer and the muzzle
// light ("tracers.png"); R loads the magazine again and the ammunition
// pop-up shows the magazine and the count ("reload.png"); L, the lighter
// key, lights the lighter in the left hand, whose flame lights the floor
// at the lower left ("lighter.png"); Q at half health takes the medkit
// into the hands, its case showing its three full ampoules of five
// ("medkit.png"); M held, once the hands are at rest again, takes the map
// out, its pointer turns toward the way point a script's action sets on
// the rifle by the hall's side and its page shows the objective text
// the level's script left on it ("map.png", the page's pixels the text
// darkens against the bare page);
// the player walks into soldier B's view and B turns to the camera and
// fires, its muzzle flash and tracers toward it ("npc_fight.png"); then
// from the row's near end the player
// walks to the level's start (S, then A), where the throw key's tap (C,
// "wpn_dynamite") puts the rifle away, throws a grenade and draws the
// rifle again, and the grenade's blast lights the view ("blast.png"); N
// puts the carried night vision on, which lights the row ("nightvision.png",
// brighter than the first frame), and N again takes it off; G held puts
// the carried gas mask on and, held again, takes it off. After the
// hit mark the player walks to the three boxes lying south-west of the
// row, looks down at each until the use prompt offers it and takes it
// with a tap of E: the money, the abzac's cartridges and last the rifle
// cartridges, whose "take" prompt is "prompt.png" and whose pick-up
// counter beside the weapon widget is "pickup.png". Then it walks to the
// trader, looks at it until the use prompt shows and E opens the weapon
// trade screen ("trade.png"), which Escape closes; then it walks to the
// ammunition trader south of it, whose E opens the exchange screen
// ("exchange.png"), which Escape closes. Later it walks to the
// abzac lying west of the row and takes it with E held, and
// in the demo zone, the compass on the hand, the level graph's HUD
// particle block (reached by its signal) starts its sparks on the HUD and
// Tab held opens the selection that shows them all ("hud_frame.png"
// again, "hud_frame.png shows the level graph's HUD effect", else the
// program fails); key 2 puts the held firearm
// away and draws the one of slot 2 ("switch.png").
//
// What no key gives a person yet, the program still does by calls, and
// says so here: the level's start track is stopped; through soldier B's
// fire the player's health is kept up, and after it
// the player is put back where it stood, looking where it looked; a coloured spot light over the row (demo_scene.h), a
// few bullet marks ahead and a lens flare ("demo_flare") are added; the
// HUD is told of night vision at a light level for its light indicator
// (the indicator's levels are not reached by the device's light yet); floating, menu mode and benchmark mode are set
// for the indicator's hiding and the benchmark overlay
// ("hud_benchmark.png"); a cross hit mark is flashed at full power
// ("hitmark.png"); the inventory's shield action raises the carried shield in the left hand
// ("shield.png", its face at the lower left) and puts it down again; a
// grid of screen items of every screen alignment and fit mode is drawn in
// the menus' pass ("ui_items.png"), and after the last picture of the
// window's first size the window is resized to 1920 x 1080 for one more
// with two items ("ui_1920.png"); a
// script's discharge block strikes a bolt from the statue to the ragdoll
// ("lightning.png"); the gamepad
// device menu is opened in gamepad mode ("devices.png"); the player,
// standing beside the row, throws one of the demo's arrows into the last
// crate ("arrow.png"); G held puts the gas mask on and halfway through
// its dress the mask, risen from below, covers the view's lower middle
// ("gasmask_rise.png"); the gas mask's glass, the mask put on by G, is
// fogged to 0.8 as a level's script fogs it, which darkens the picture's
// edges ("gasmask.png"); the main menu's page is opened by its command
// ("main_menu.png": the demo level "000" is the menu level, over which
// Escape and the pause key open no page), and the pause page by the
// command with its name ("mainmenu demo_pause"), then walked by Down,
// Return and Escape ("menu.png").
//
// The frame ("-map 000" by default): after frames until the props have
// been drawn and the sky has loaded, the window's own framebuffer is read
// as each frame is presented: the final frame, then the same view in three
// of the combiner's presentation modes, "<png>_normals.png", "<png>_light.png"
// and "<png>_albedo.png" (the ".png" of the name left out before the
// suffix). The program fails with a line saying what is wrong unless the
// pictures show a sky that is neither white nor black, the floor ahead lit
// by more than the ambient, the lamp's light in the frame and in the light
// accumulation, and the shade lit by the preset "demo_evening"'s
// environment; it says whether the renderer's sun took the preset's
// direction and colour and whether the flare showed. The level graph's
// hint shows its letters; hidden by its key it must fade out and, with
// hints switched off, go.
//
// Run from a working folder of its own, with a fresh user data folder, as
// scripts/run.sh does:  frame_capture <folder of the demo packages> <png>
// Only "!" lines of the log are shown; FRAME_CAPTURE_LOG=1 in the
// environment shows every line.
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <SDL2/SDL.h>

#include "core/log/log.h"
#include "demo/demo_frames.h"
#include "demo/demo_person.h"
#include "demo/demo_person_walk.h"
#include "demo/demo_scene.h"
#include "demo/demo_use.h"
#include "demo/devices/demo_devices.h"
#include "demo/npc/demo_npc_eye.h"
#include "demo/devices/demo_lighter.h"
#include "demo/devices/demo_medkit.h"
#include "demo/devices/demo_map.h"
#include "level/environment_writers.h"
#include "game/hud/chudmanager.h"
#include "game/hud/ext_particles.h"
#include "game/items/trade/trade_screens.h"
#include "game/items/battery/nightvision.h"
#include "game/items/gasmask.h"
#include "game/items/inventory.h"
#include "game/items/inventory_owner.h"
#include "game/items/inventory_player.h"
#include "game/items/left_hand/lighter.h"
#include "game/items/left_hand/shield.h"
#include "game/items/medkit.h"
#include "game/items/map/player_map.h"
#include "game/items/player_items.h"
#include "game/player/ps_actor_flags.h"
#include "game/startup/startup.h"
#include "game/throwables/arrow.h"
#include "game/throwables/bullets/bullet_server.h"
#include "game/throwables/grenades/dynamite.h"
#include "game/world/environment/environment.h"
#include "game/world/station_stand.h"
#include "game/npc/human/human_brain_unit.h"
#include "game/weapons/magazined/weapon_magazined.h"
#include "game_data/hud_config_writer.h"
#include "game_data/weapon_data_writer.h"
#include "game_data/pneumo_writer.h"
#include "graphics/texture_writers.h"
#include "level/demo/demo_session.h"
#include "level/demo/demo_stand.h"
#include "level/level_writer.h"
#include "animation/skeleton/skeleton.h"
#include "core/math/matrix4.h"
#include "core/math/object_math.h"
#include "models/arms_writer.h"
#include "models/hud_prop_writer.h"
#include "objects/base/cplayer.h"
#include "objects/base/human.h"
#include "objects/base/uobject.h"
#include "objects/entities/entities_core.h"
#include "demo/npc/demo_soldier_fight.h"
#include "demo/npc/demo_soldiers.h"
#include "formats/png_writer.h"
#include "menu/menu_files_writer.h"
#include "menu/controls/ui_group_control.h"
#include "menu/menu_manager.h"
#include "uRender/backend/device/backend_OGL.h"
#include "uRender/backend/textures/ogl_tex.h"
#include "uRender/effects/env_lightning.h"
#include "uRender/front/crender.h"
#include "uRender/front/flares.h"
#include "uRender/fonts/subtitle_manager.h"
#include "uRender/front/font.h"
#include "uRender/front/render_settings.h"
#include "uRender/front/scene_inputs.h"
#include "uRender/lights/light_proxy.h"
#include "uRender/lights/light_server.h"
#include "uRender/lights/rlight.h"
#include "uRender/models/instancer.h"
#include "uRender/models/model_particles.h"
#include "uRender/targets/rtx_server_pc.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/benchmark.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_camera.h"
#include "vEdiroz/game/camera_manager.h"
#include "vEdiroz/game/igame.h"
#include "vEdiroz/game/igame_hud.h"
#include "vEdiroz/game/inventory_item.h"
#include "vEdiroz/game/ui_item.h"
#include "vEdiroz/level/igame_level.h"
#include "vEdiroz/input/input.h"
#include "vEdiroz/services/locale.h"
#include "demo/trade/demo_ammo_trader.h"
#include "demo/trade/demo_trade.h"
#include "vEdiroz/services/stable.h"
#include "vEdiroz/window/window.h"
#include "vs_blocks/actions/world/vs_lightning_actions.h"
#include "objects/vs/vs_core.h"
#include "vs_blocks/motion/vs_attach_actions.h"
#include "vs_blocks/refs/entity_refs.h"

namespace {

const char* s_output = nullptr;

bool level_running()
{
    return g_level && engine.state() == cengine::state_running && g_game &&
           g_game->serial_state == igame::serial_idle;
}

// The view down the row, through the eyes of the level's player: the player
// walks on its own keys to the middle of the row's near end (0, 0) and the
// mouse turns it to look along the row (demo_person_walk.h), its eyes at
// its standing eye height; its camera step hands that view to the camera
// manager each frame. From the start and from the far side of the hall
// the walk goes along x first, on the open floor south of the row and of
// the demo zone, then up to the row. The level's start track is stopped
// first, so that the picture shows the scene rather than the track's look
// round. False, with a line, when the level's player is not viewed or did
// not get there.
bool look_down_the_row()
{
    uobject* object = g_level->player();
    cplayer* player = object ? object->dcast_cplayer() : nullptr;
    if (!player || g_level->viewed_entity() != object || !player->cameras()) {
        std::printf("frame_capture: the demo level's player is not the view entity\n");
        return false;
    }
    camera_manager& cameras = *g_game->cameras;
    cameras.stop_tracks();
    cameras._yfov = 60;
    cameras._aspect = float(engine.window().width()) / float(std::max(1u, engine.window().height()));
    float from_x = 0, from_z = 0;
    vfx::person_place_now(from_x, from_z);
    if (!vfx::person_walk_to(0, 0)) {
        std::printf("frame_capture: the player did not walk to the row's near end\n");
        return false;
    }
    float x = 0, z = 0;
    vfx::person_place_now(x, z);
    const vfx::person_view view = vfx::person_view_now();
    if (std::hypot(x - from_x, z - from_z) > 0.2f)
        std::printf("frame_capture: the player walked on its keys from (%.2f, %.2f) to the row's near end (%.3f, "
                    "%.3f), looking along it (yaw %.4f, pitch %.4f)\n",
                    double(from_x), double(from_z), double(x), double(z), double(view.yaw), double(view.pitch));
    return true;
}

// Bullet marks on the floor beside the row, aligned to its grid, from four
// cells of the marks atlas.
void leave_marks()
{
    const gtl::weak_ptr<uobject> floor;
    const float spots[4][2] = {{-0.9f, 2.6f}, {0.8f, 3.1f}, {-1.2f, 4.4f}, {1.1f, 5.3f}};
    const u16 cells[4] = {0x0000, 0x0001, 0x0102, 0x0303};
    for (u32 i = 0; i < 4; ++i)
        g_render->add_bulletmark(cells[i], {spots[i][0], 0, spots[i][1], 1}, {0, 1, 0, 0}, 0.35f, true, floor, 0xFFFF,
                                 0.26f, {0, 0, 0, 0});
}

// A lens flare of the content's "demo_flare" to the right of the row; it
// shows once it has faded in.
flares::instance_ptr add_flare()
{
    flares::manager* manager = g_game->flares;
    flares::instance_ptr flare = manager ? manager->create(str_shared("demo_flare")) : nullptr;
    if (flare)
        flare->position = {4.5f, 2, 10, 1};
    return flare;
}

// Whether the renderer's sun light shines as the preset "demo_evening"
// says: from its (pitch, heading) in degrees, in its colour.
bool sun_matches_the_preset()
{
    const vfx::environment_preset preset = vfx::demo_evening_preset();
    const float x = preset.sun_dir[0] * 3.14159265f / 180, y = preset.sun_dir[1] * 3.14159265f / 180;
    const float travel[3] = {-std::sin(y) * std::cos(x), std::sin(x), std::cos(y) * std::cos(x)};
    const urender::rlight* sun = rimpl.lights() ? rimpl.lights()->sun() : nullptr;
    if (!sun)
        return false;
    const urender::light_data& light = sun->data;
    const float d[3] = {light.direction.x, light.direction.y, light.direction.z};
    const float c[3] = {light.color.x / r_lumscale_sun, light.color.y / r_lumscale_sun, light.color.z / r_lumscale_sun};
    bool same = true;
    for (u32 i = 0; i < 3; ++i)
        same = same && std::fabs(d[i] - travel[i]) < 1e-3f &&
               std::fabs(c[i] - preset.sun_color[i] * preset.sun_color[3]) < 1e-3f;
    return same;
}

// The presented picture: the window's framebuffer read as the frame is
// handed to the window, RGB rows from the top (its alpha is not a
// coverage: the picture is opaque).
struct presented_frame {
    bool wanted = false;
    u32 width = 0, height = 0;
    std::vector<u8> rgb;

    void read()
    {
        if (!wanted)
            return;
        wanted = false;
        vfx::window_pixels window;
        vfx::read_window_pixels(window);
        width = window.width;
        height = window.height;
        rgb.resize(size_t(width) * height * 3);
        for (u32 y = 0; y < height; ++y) {
            const u8* from = &window.rgba[size_t(height - 1 - y) * width * 4];
            u8* to = &rgb[size_t(y) * width * 3];
            for (u32 x = 0; x < width; ++x)
                std::copy_n(from + x * 4, 3, to + x * 3);
        }
    }
};

presented_frame s_presented;

// Runs frames until one has been presented and read; false when none was.
bool capture_presented()
{
    s_presented.wanted = true;
    s_presented.rgb.clear();
    return vfx::demo_frames_until([] { return !s_presented.rgb.empty(); }, 20) && s_presented.width != 0;
}

// The same view as the engine's own frames in another presentation mode:
// the frame loop draws a few in it (the combiner a frame picks is the
// next frame's), then the next presented one is read; the loop goes back
// to the game's picture after.
bool capture_view(urender::server::presentation_mode mode)
{
    engine.frame_presentation = mode;
    vfx::demo_frames_until([] { return false; }, 3);
    const bool captured = capture_presented();
    engine.frame_presentation = 0;
    return captured;
}

bool write_png(const char* path, u32 width, u32 height, const std::vector<u8>& rgb)
{
    std::string error;
    if (!vfx::write_png_rgb(path, width, height, rgb, error)) {
        std::printf("frame_capture: cannot write '%s': %s\n", path, error.c_str());
        return false;
    }
    return true;
}

bool write_presented(const std::string& path, bool captured)
{
    if (!captured || !write_png(path.c_str(), s_presented.width, s_presented.height, s_presented.rgb))
        return false;
    std::printf("frame_capture: wrote the %ux%u frame to '%s'\n", s_presented.width, s_presented.height, path.c_str());
    return true;
}

// "<png>_<view>.png" beside the frame.
std::string beside_frame(const char* view)
{
    std::string path = s_output;
    if (path.size() >= 4 && path.compare(path.size() - 4, 4, ".png") == 0)
        path.resize(path.size() - 4);
    return path + "_" + view + ".png";
}

// The pictures written, kept for the checks of what they show.
struct written_pictures {
    presented_frame frame, light, albedo;
};

// The frame, then the same view in the combiner's presentation modes;
// false unless all four were written.
bool write_pictures(written_pictures& out)
{
    if (!write_presented(s_output, capture_presented()))
        return false;
    out.frame = s_presented;
    struct view {
        urender::server::presentation_mode mode;
        const char* name;
        presented_frame* kept;
    };
    const view views[] = {{9, "normals", nullptr}, {4, "light", &out.light}, {2, "albedo", &out.albedo}};
    bool written = true;
    for (const view& v : views) {
        const bool captured = write_presented(beside_frame(v.name), capture_view(v.mode));
        if (captured && v.kept)
            *v.kept = s_presented;
        written = captured && written;
    }
    return written;
}

// ---- what the pictures must show ------------------------------------------------

// A part of a picture in fractions of its width and height.
struct region {
    float left, top, right, bottom;
};

// The floor ahead of the camera, the sky above the wall, and the floor
// under the lamp just in front of the second crate (seen from the standing
// eye height; the metre-high crates' evening shadows cross the floor in
// front of the third).
constexpr region floor_ahead = {0.3f, 0.73f, 0.7f, 0.91f};
constexpr region sky_band = {0.3f, 0.03f, 0.7f, 0.15f};
constexpr region lamp_pool = {0.37f, 0.71f, 0.48f, 0.75f};

struct mean_rgb {
    float r = 0, g = 0, b = 0;
    float sum() const { return r + g + b; }
};

mean_rgb mean_of(const presented_frame& picture, region part)
{
    const u32 x0 = u32(part.left * float(picture.width)), x1 = u32(part.right * float(picture.width));
    const u32 y0 = u32(part.top * float(picture.height)), y1 = u32(part.bottom * float(picture.height));
    double sum[3] = {};
    u32 count = 0;
    for (u32 y = y0; y < y1; ++y)
        for (u32 x = x0; x < x1; ++x, ++count)
            for (u32 c = 0; c < 3; ++c)
                sum[c] += picture.rgb[(size_t(y) * picture.width + x) * 3 + c];
    const double n = count ? double(count) : 1.0;
    return {float(sum[0] / n), float(sum[1] / n), float(sum[2] / n)};
}

// The light the preset "demo_evening" and the demo sky give a surface
// whose world normal has `up` as its y: the ambient and the sky's light
// (the sky's coefficients scaled by the preset's hemisphere colour), 255
// a light of 1.
mean_rgb environment_light(float up)
{
    const vfx::environment_preset preset = vfx::demo_evening_preset();
    float sky[3][9];
    vfx::demo_sky_coefficients(sky);
    float light[3];
    for (u32 k = 0; k < 3; ++k) {
        const float from_sky = (preset.hemi_color[k] + 0.00001f) * r_lumscale_ao * (sky[k][0] + sky[k][1] * up);
        light[k] = 255 * (r_lumscale_ambient * std::max(0.001f, preset.ambient[k]) + std::max(0.0f, from_sky));
    }
    return {light[0], light[1], light[2]};
}

// What a colour of the surfaces' view gives under a light, 255 for 1.
float lit_sum(const mean_rgb& colour, const mean_rgb& light)
{
    return (colour.r * light.r + colour.g * light.g + colour.b * light.b) / 255;
}

// The wall beyond the row and the front of the second crate, both away
// from the evening sun.
constexpr region shaded_wall = {0.72f, 0.42f, 0.9f, 0.55f};
constexpr region shaded_crate = {0.39f, 0.6f, 0.45f, 0.66f};

// Prints a line for each shaded surface that reads nearly black; true
// when none does: the environment's light reaches the wall and the
// crate's face away from the sun, in the light view at least half of
// what the preset gives a wall, and in the frame their colours show.
bool shade_shows_the_environment_light(const written_pictures& pictures)
{
    bool right = true;
    const mean_rgb side = environment_light(0);
    const struct {
        region part;
        const char* name;
    } shaded[] = {{shaded_wall, "the wall"}, {shaded_crate, "the crate's face away from the sun"}};
    float light[2], frame[2];
    for (u32 i = 0; i < 2; ++i) {
        light[i] = mean_of(pictures.light, shaded[i].part).sum();
        frame[i] = mean_of(pictures.frame, shaded[i].part).sum();
        const float expected = lit_sum(mean_of(pictures.albedo, shaded[i].part), side);
        if (!(light[i] > 0.5f * side.sum()) || !(frame[i] > 0.5f * expected)) {
            std::printf("frame_capture: %s reads nearly black (light %.0f of the environment's %.0f, frame %.0f of "
                        "%.0f)\n",
                        shaded[i].name, light[i], side.sum(), frame[i], expected);
            right = false;
        }
    }
    if (right)
        std::printf("frame_capture: the environment lights the shade (light %.0f on the wall, %.0f on the crate, "
                    "of the preset's %.0f; frame %.0f and %.0f)\n",
                    light[0], light[1], side.sum(), frame[0], frame[1]);
    return right;
}

// Prints a line for each thing the pictures fail to show; true when they
// show all: a sky that is neither white nor black, the floor ahead lit
// well above what the environment alone gives its colour (the sun reaches
// it), and the lamp's orange pool brighter than the floor ahead, in the
// frame and in the light accumulation, whose sky holds no light; the
// shaded surfaces lit by the environment.
bool pictures_show_the_scene(const written_pictures& pictures)
{
    bool right = true;
    auto fail = [&right](const char* what) {
        std::printf("frame_capture: %s\n", what);
        right = false;
    };
    const mean_rgb sky = mean_of(pictures.frame, sky_band);
    if (std::max({sky.r, sky.g, sky.b}) > 235)
        fail("the sky of the frame is white");
    else if (sky.b < 40)
        fail("the sky of the frame is black");
    const mean_rgb up = environment_light(1);
    const float environment_only = lit_sum(mean_of(pictures.albedo, floor_ahead), up);
    const mean_rgb ahead = mean_of(pictures.frame, floor_ahead);
    if (!(ahead.sum() > 1.4f * environment_only + 6))
        fail("the floor ahead in the frame has the environment's light alone (no sun)");
    if (!(mean_of(pictures.frame, lamp_pool).r > ahead.r + 20))
        fail("the lamp's light does not show in the frame");
    const mean_rgb lit = mean_of(pictures.light, floor_ahead);
    if (!(lit.sum() > up.sum() + 30))
        fail("the light accumulation has no sun on the floor ahead");
    if (!(mean_of(pictures.light, lamp_pool).r > lit.r + 20))
        fail("the lamp's light does not show in the light accumulation");
    // Only the clouds' layer over black: the accumulation keeps an earlier
    // frame's light where the sky is.
    const mean_rgb light_sky = mean_of(pictures.light, sky_band);
    if (std::max({light_sky.r, light_sky.g, light_sky.b}) > 40)
        fail("the light accumulation shows stale light in the sky");
    return shade_shows_the_environment_light(pictures) && right;
}

// ---- the HUD ------------------------------------------------------------------------------

// A picture of that name in the frame's folder.
std::string in_frame_folder(const char* name)
{
    const std::string path = s_output;
    const size_t slash = path.find_last_of('/');
    return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + name;
}

// The night-vision light indicator's background where the demo
// configuration puts it, in fractions of the picture (stretched design
// units), a few pixels in from its edges.
region indicator_region()
{
    const float* r = vfx::demo_indicator_rect;
    return {(r[0] + 4) / 1024, (r[1] + 4) / 768, (r[0] + 28) / 1024, (r[1] + r[3] - 4) / 768};
}

bool green(const mean_rgb& c)
{
    return c.g > c.r + 40 && c.g > c.b + 40;
}

// The benchmark overlay's first line, "fps: ...", at (-0.95, -0.95).
constexpr region overlay_corner = {0.02f, 0.018f, 0.11f, 0.04f};

// The HUD over the finished frame, with night vision on: the indicator
// shows where the configuration puts it, and floating or menu mode hide
// it; in benchmark mode the overlay's white text replaces the HUD.
bool hud_frames_show_the_hud(chudmanager& hud, const presented_frame& before)
{
    const bool hidden_floating = [&] {
        hud.add_floating(1);
        const bool captured = capture_presented();
        hud.add_floating(-1);
        return captured && !green(mean_of(s_presented, indicator_region()));
    }();
    const bool hidden_in_menu = [&] {
        console()->execute("menu_mode 1");
        const bool captured = capture_presented();
        console()->execute("menu_mode 0");
        return captured && !green(mean_of(s_presented, indicator_region()));
    }();
    const u8 run = g_bench_run, runs = g_bench_runs_cnt;
    g_benchmark = 1;
    g_bench_run = runs ? runs : 1;
    g_bench_runs_cnt = g_bench_run;
    const bool captured = capture_presented();
    if (captured)
        write_png(in_frame_folder("hud_benchmark.png").c_str(), s_presented.width, s_presented.height,
                  s_presented.rgb);
    g_benchmark = 0;
    g_bench_run = run;
    g_bench_runs_cnt = runs;
    hud.full_reset();
    const mean_rgb text = mean_of(s_presented, overlay_corner), sky = mean_of(before, overlay_corner);
    const bool overlay = captured && text.sum() > sky.sum() + 20;
    std::printf("frame_capture: floating %s the indicator, menu mode %s it; the benchmark overlay %s\n",
                hidden_floating ? "hides" : "does not hide", hidden_in_menu ? "hides" : "does not hide",
                overlay ? "shows its text" : "shows no text");
    return hidden_floating && hidden_in_menu && overlay;
}

// The level's player's inventory: the body makes it when it takes control;
// one made stays. Null without a player.
inventory* made_player_inventory()
{
    uobject* body = g_level->player();
    cplayer* player = body ? body->dcast_cplayer() : nullptr;
    if (inventory_owner* owner = body ? body->dcast_inventory_owner() : nullptr)
        owner->create_inventory_player();
    return player ? player->player_inventory() : nullptr;
}

// The design rectangle around a point as a picture region.
region around(float x, float y, float half_w, float half_h)
{
    return {(x - half_w) / 1024, (y - half_h) / 768, (x + half_w) / 1024, (y + half_h) / 768};
}

float difference(const mean_rgb& a, const mean_rgb& b)
{
    return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b);
}

// The mean colour of `part` in a frame drawn without the HUD's items (bit 0
// of the HUD's flags); `fallback` when no frame could be read.
mean_rgb mean_without_hud_items(region part, const mean_rgb& fallback)
{
    igame_hud::flags &= ~1u;
    vfx::demo_frames_until([] { return false; }, 3);
    const bool captured = capture_presented();
    igame_hud::flags |= 1u;
    return captured ? mean_of(s_presented, part) : fallback;
}

// ---- the held firearm ----
// Where the demo view model's pose puts the firearm's body in the picture:
// below the hand.
constexpr region held_firearm_region = {0.70f, 0.88f, 0.74f, 0.96f};
constexpr const char* held_firearm_name = "demo_carried_ak74";

// The level puts its rifle "demo_carried_ak74" in the player's hands from
// the start (its view model shown beside the arms in every frame after):
// frames until it is drawn and at rest. The firearm in the hands, or null
// with a line.
weapon* the_firearm_in_the_hands()
{
    human* body = g_level->player() ? g_level->player()->dcast_human() : nullptr;
    const auto held_at_rest = [body] {
        const weapon* held = body ? body->active_weapon(0) : nullptr;
        const uobject* object = held ? held->item_object() : nullptr;
        return object && object->name() == str_shared(held_firearm_name) && held->current_state() == 0;
    };
    if (!vfx::demo_frames_until(held_at_rest, 2000)) {
        std::printf("frame_capture: the level's player does not hold the rifle '%s'\n", held_firearm_name);
        return nullptr;
    }
    return body->active_weapon(0);
}

// The held firearm in the main frame: the HUD drew its view model (its hud
// item is among the drawn ones), and the region of the view where its pose
// puts its body, below the hand, changes when the HUD's items are left out.
bool held_firearm_shown(const weapon* held, const presented_frame& frame)
{
    const chud_item* view = held ? held->hud_item() : nullptr;
    const bool drawn = view && view->render_active && view->render_state.model_count > 0;
    const mean_rgb with = mean_of(frame, held_firearm_region);
    const mean_rgb without = mean_without_hud_items(held_firearm_region, with);
    vfx::demo_frames_until([] { return false; }, 3);
    const bool shown = drawn && difference(with, without) > 30;
    std::printf("frame_capture: the held firearm %s (%s, its region %.0f %.0f %.0f, without the hud items %.0f %.0f "
                "%.0f)\n",
                shown ? "shows its view model" : "shows no view model",
                drawn ? "its view model drawn" : "its view model not drawn", double(with.r), double(with.g),
                double(with.b), double(without.r), double(without.g), double(without.b));
    return shown;
}

// The player's arms in the main frame: the HUD drew their hud item, and the
// lower right of the view, where their pose puts them, changes when the
// HUD's items are left out of a frame (bit 0 of the HUD's flags).
bool arms_shown(const presented_frame& frame)
{
    chudmanager* hud = g_game->hud ? g_game->hud->dcast_chudmanager() : nullptr;
    u32 drawn = 0;
    if (hud)
        for (const chud_item* item : hud->hud_items().render_copy())
            drawn += item->render_active;
    constexpr region lower_right = {0.75f, 0.75f, 0.95f, 0.95f};
    const mean_rgb with = mean_of(frame, lower_right);
    const mean_rgb without = mean_without_hud_items(lower_right, with);
    const bool shown = drawn > 0 && difference(with, without) > 30;
    std::printf("frame_capture: the player's arms %s (%u hud items drawn, lower right %.0f %.0f %.0f, without "
                "them %.0f %.0f %.0f)\n",
                shown ? "show their view model" : "show no view model", drawn, double(with.r), double(with.g),
                double(with.b), double(without.r), double(without.g), double(without.b));
    return shown;
}

// ---- the wrist timer ----

// Where a point of hud space (x right, y up, z forward from the eye)
// lands in the picture, in fractions of its width and height, through the
// HUD's perspective (the engine's HUD field of view), as the HUD draws its
// items; held within the picture.
_vec2<float> on_screen(const _vector& hud)
{
    const engine_camera& camera = engine.camera();
    const float c = 1 / std::tan(engine.hud_fov() * camera.fov * 3.14159265f / 360);
    const float z = std::max(hud.z, 0.01f);
    const float x = 0.5f + 0.5f * hud.x / z * c / std::max(camera.aspect, 0.1f);
    const float y = 0.5f - 0.5f * hud.y / z * c;
    return {std::clamp(x, 0.05f, 0.95f), std::clamp(y, 0.05f, 0.95f)};
}

std::string timer_digits(const player_timer& timer)
{
    const auto c = timer.digits().captions();
    return std::string(c[0].c_str()) + c[1].c_str() + ":" + c[2].c_str() + c[3].c_str();
}

// The pixels of `part` that pass `test` (given a pixel's red, green, blue).
template <class Test>
u32 pixels_in(const presented_frame& picture, region part, Test&& test)
{
    const u32 x0 = u32(part.left * float(picture.width)), x1 = u32(part.right * float(picture.width));
    const u32 y0 = u32(part.top * float(picture.height)), y1 = u32(part.bottom * float(picture.height));
    u32 count = 0;
    for (u32 y = y0; y < y1; ++y)
        for (u32 x = x0; x < x1; ++x)
            count += test(&picture.rgb[(size_t(y) * picture.width + x) * 3]);
    return count;
}

// A pixel green over red and blue by more than `margin`.
bool greener_than(const u8* p, int margin)
{
    return p[1] > p[0] + margin && p[1] > p[2] + margin;
}

// The pixels of `part` as green as the digits: green over red and blue by
// more than `margin` (60; the lighter's lit case, 80).
u32 green_pixels(const presented_frame& picture, region part, int margin = 60)
{
    return pixels_in(picture, part, [margin](const u8* p) { return greener_than(p, margin); });
}

// The digital timer on the wrist of the raised arms: its view model hangs
// at the arms' locator and the face draws the local clock's digits in
// green at the face's locators; written as "timer.png". Its check: the
// region around the face changes, and turns green, against a frame with
// the timer taken off the wrist.
bool capture_timer()
{
    cplayer* hero = g_level->player() ? g_level->player()->dcast_cplayer() : nullptr;
    if (!hero) {
        std::printf("frame_capture: timer: no player\n");
        return false;
    }
    player_timer& timer = hero->items().timer();
    timer.worn = true;
    chud_item_container::create_player_hands();
    const bool drawn = vfx::demo_frames_until(
        [&timer] {
            const chud_item* view = timer.hud_item();
            return view && view->render_active && view->render_state.model_count > 0;
        },
        200);
    // A whole blink cycle: the clock's digits are parsed.
    vfx::demo_frames_until([] { return false; }, 40);
    vfx::demo_frames_until([&timer] { return timer.digits().separator_shown(); }, 200);
    const bool written = drawn && write_presented(in_frame_folder("timer.png"), capture_presented());
    if (!written) {
        std::printf("frame_capture: timer: %s\n", drawn ? "no frame" : "its view model was not drawn");
        return false;
    }
    const presented_frame with_timer = s_presented;
    // The separator's locator, amid the digits, in hud space.
    player_timer_hud_item_base& view = *timer.view();
    _matrix separator = view.hud_pose;
    if (view.locator_xform(str_shared("locator_text"), separator))
        separator = matrix4::mul(separator, view.hud_pose);
    const _vec2<float> at = on_screen(separator.c);
    const region face = {at.x - 0.035f, at.y - 0.02f, at.x + 0.035f, at.y + 0.02f};
    const mean_rgb with = mean_of(with_timer, face);
    const u32 green_with = green_pixels(with_timer, face);
    timer.worn = false;
    timer.destroy_hud_item();
    vfx::demo_frames_until([] { return false; }, 5);
    const bool captured = capture_presented();
    const mean_rgb without = captured ? mean_of(s_presented, face) : with;
    const u32 green_without = captured ? green_pixels(s_presented, face) : green_with;
    timer.worn = true;
    chud_item_container::create_player_hands();
    const bool shown = difference(with, without) > 20 && green_with >= 20 && green_without * 4 < green_with;
    std::printf("frame_capture: the wrist timer %s (its face at %.2f %.2f: %.0f %.0f %.0f and %u green pixels, without "
                "the timer %.0f %.0f %.0f and %u; digits %s)\n",
                shown ? "shows its digits" : "shows no digits", double(at.x), double(at.y), double(with.r),
                double(with.g), double(with.b), green_with, double(without.r), double(without.g), double(without.b),
                green_without, shown ? timer_digits(timer).c_str() : "-");
    return shown;
}

// The HUD's weapon selection over the frame with the held rifle's
// crosshair, opened as a person opens it: Tab held down past the pop-up's
// delay; its release on the way out closes it.
class opened_selection {
public:
    explicit opened_selection(chudmanager& hud) : m_hud(hud) { vfx::person_key(SDL_SCANCODE_TAB, true); }
    ~opened_selection()
    {
        vfx::person_key(SDL_SCANCODE_TAB, false);
        vfx::demo_frames_until([this] { return !m_hud.weapon_shown(); }, 400);
    }
    opened_selection(const opened_selection&) = delete;
    opened_selection& operator=(const opened_selection&) = delete;

    // Frames until the ribbons have faded in and the crosshair with them.
    bool shown() const
    {
        return vfx::demo_frames_until(
            [this] {
                return m_hud.weapon_shown() && m_hud.weapon().show_fraction() >= 1.0f &&
                       m_hud.crosshair_alpha() >= 1.0f;
            },
            400);
    }

private:
    chudmanager& m_hud;
};

// What the opened selection shows against the frame before: the top band
// darkens the sky, each weapon slot's frame changes its place, the
// crosshair's right arm is white.
bool selection_shows(chudmanager& hud, const presented_frame& before)
{
    const float sky_was = mean_of(before, {0.3f, 0.02f, 0.7f, 0.1f}).sum();
    const float sky_now = mean_of(s_presented, {0.3f, 0.02f, 0.7f, 0.1f}).sum();
    const bool bands = sky_now + 30 < sky_was;
    u32 frames = 0;
    const cui_weapon::wpn_ribbon& ribbon = hud.weapon().weapons();
    for (u32 i = 0; i < ribbon.count; ++i) {
        const float x = ui_item::screen_to_client_x(ribbon.slots[i].position.x);
        const float y = ui_item::screen_to_client_y(ribbon.slots[i].position.y);
        const region frame = around(x, y, vfx::demo_weapon_widget().top_ribbon.slot_size.x / 2 - 8, 40);
        frames += difference(mean_of(before, frame), mean_of(s_presented, frame)) > 20;
    }
    const float e = cui_crosshair::gap(hud.dispersion(), engine.camera().fov);
    const float g = cui_crosshair::horizontal_correction(float(s_presented.width), float(s_presented.height),
                                                         engine.window().aspect_ratio());
    const region arm = around(512 + e / g + 12 * 1024 / float(s_presented.width), 384, 4, 0.8f);
    const mean_rgb arm_colour = mean_of(s_presented, arm);
    const bool crosshair = arm_colour.r > 200 && arm_colour.g > 200 && arm_colour.b > 200;
    std::printf("frame_capture: the weapon selection shows %s, %u of %u slot frames and %s (gap %.1f)\n",
                bands ? "its bands" : "no bands", frames, u32(ribbon.count),
                crosshair ? "the crosshair" : "no crosshair", double(e));
    return bands && frames == ribbon.count && ribbon.count > 0 && crosshair;
}

// Turns night vision on and opens the weapon selection with the crosshair,
// draws a frame, writes it as "hud_frame.png" and says whether the
// indicator's background shows over the scene (its region must have turned
// green against the frame before) and what the selection shows.
bool capture_hud(const presented_frame& before)
{
    chudmanager* hud = g_game->hud ? g_game->hud->dcast_chudmanager() : nullptr;
    if (!hud) {
        std::printf("frame_capture: the game has no HUD manager\n");
        return false;
    }
    // The HUD draws for the level's player: the demo level's placed one.
    uobject* player = g_level->player();
    if (!player || !player->dcast_human()) {
        std::printf("frame_capture: the demo level has no human player for the HUD to draw for\n");
        return false;
    }
    hud->nightvision_on(true);
    hud->update_nightvision_lum(2);
    // The frames still in flight of the last presentation mode go first.
    vfx::demo_frames_until([] { return false; }, 3);
    // The indicator alone first: the selection's top band darkens it.
    const bool captured = capture_presented();
    const mean_rgb was = mean_of(before, indicator_region());
    const mean_rgb now = captured ? mean_of(s_presented, indicator_region()) : mean_rgb{};
    const bool shown = captured && green(now) && std::fabs(now.g - was.g) > 30;
    std::printf("frame_capture: the HUD drew %s (indicator %.0f %.0f %.0f over %.0f %.0f %.0f)\n",
                shown ? "the night-vision light indicator" : "no night-vision light indicator", double(now.r),
                double(now.g), double(now.b), double(was.r), double(was.g), double(was.b));
    bool selection = false;
    {
        opened_selection opened(*hud);
        const bool faded_in = opened.shown();
        selection = faded_in && write_presented(in_frame_folder("hud_frame.png"), capture_presented()) &&
                    selection_shows(*hud, before);
    }
    const bool rest = captured && hud_frames_show_the_hud(*hud, before);
    hud->nightvision_on(false);
    return shown && selection && rest;
}

// The centre of the demo's hit marks, a few pixels in from the edges of
// their rectangle (stretched design units).
region hitmark_region()
{
    const float* r = vfx::demo_hitmark_rect;
    const float in = r[2] / 4;
    return {(r[0] + in) / 1024, (r[1] + in) / 768, (r[0] + r[2] - in) / 1024, (r[1] + r[3] - in) / 768};
}

// Flashes a cross hit mark at full power with the hit marks switched on,
// writes the frame as "hitmark.png" and says whether the centre turned
// the full-power border's red against the frame before.
bool capture_hitmark(const presented_frame& before)
{
    chudmanager* hud = g_game->hud ? g_game->hud->dcast_chudmanager() : nullptr;
    if (!hud)
        return false;
    const u32 flags = ps_actor_flags;
    ps_actor_flags |= ps_actor::hit_marks;
    // Flashed again before every frame until one is presented: a slow frame
    // moves the game clock by up to 200 ms, past the mark's short life.
    s_presented.wanted = true;
    s_presented.rgb.clear();
    const bool presented = vfx::demo_frames_until([hud] {
        hud->show_hitmark(1, 3.0f, 1.0f);
        return !s_presented.rgb.empty();
    }, 20);
    const bool captured = write_presented(in_frame_folder("hitmark.png"), presented && s_presented.width != 0);
    ps_actor_flags = flags;
    const mean_rgb was = mean_of(before, hitmark_region());
    const mean_rgb now = captured ? mean_of(s_presented, hitmark_region()) : mean_rgb{};
    const bool shown = captured && now.r > now.g + 60 && now.r > now.b + 60 && now.r > was.r - 10;
    std::printf("frame_capture: the cross hit mark %s (centre %.0f %.0f %.0f over %.0f %.0f %.0f)\n",
                shown ? "shows at the centre in its full-power red" : "does not show", double(now.r),
                double(now.g), double(now.b), double(was.r), double(was.g), double(was.b));
    hud->full_reset();
    return shown;
}

// The gamepad device menu, opened and shown as the player's hold does it in
// gamepad mode: the small regions at its two controls' centres (the d-pad
// and buttons pictures) change against the frame before, and the next
// weapon's icon above the buttons shows the "on" colour (the
// demo player carries two firearms); written as "devices.png".
bool capture_device_menu(const presented_frame& before)
{
    chudmanager* hud = g_game->hud ? g_game->hud->dcast_chudmanager() : nullptr;
    if (!hud || !g_input) {
        std::printf("frame_capture: no HUD or input for the device menu\n");
        return false;
    }
    g_input->simulate_gamepad(true);
    hud->activate_popup_devices();
    hud->show_popup_devices();
    cui_popup_gpad_menu& menu = hud->popup();
    vfx::demo_frames_until([&menu] { return menu.current_alpha() >= 1.0f; }, 400);
    s_presented.wanted = true;
    s_presented.rgb.clear();
    const bool presented = vfx::demo_frames_until([] { return !s_presented.rgb.empty(); }, 20);
    const bool captured = write_presented(in_frame_folder("devices.png"), presented && s_presented.width != 0);
    const vfx::hud_gpad_menu m = vfx::demo_gpad_menu();
    const auto around = [](const _vec2<float>& at, float half) {
        return region{(at.x - half) / 1024, (at.y - half) / 768, (at.x + half) / 1024, (at.y + half) / 768};
    };
    const float left = captured ? difference(mean_of(s_presented, around(m.base_lctrl_pos, 12)),
                                             mean_of(before, around(m.base_lctrl_pos, 12)))
                                : 0;
    const float right = captured ? difference(mean_of(s_presented, around(m.base_rctrl_pos, 12)),
                                              mean_of(before, around(m.base_rctrl_pos, 12)))
                                 : 0;
    const _vec2<float> above_buttons{m.base_rctrl_pos.x,
                                     m.base_rctrl_pos.y - float(m.pictures[0].wnd_rect.w) / 2 - m.labels_indent};
    const mean_rgb next = captured ? mean_of(s_presented, around(above_buttons, 4)) : mean_rgb{};
    const bool green = next.g > 200 && next.r < 120 && next.b < 120;
    const bool shown = captured && menu.active() && left > 3 && right > 3 && green;
    std::printf("frame_capture: the device menu %s (change %.1f %.1f, next weapon %.0f %.0f %.0f)\n",
                shown ? "shows both controls with their icons in gamepad mode" : "does not show", double(left),
                double(right), double(next.r), double(next.g), double(next.b));
    menu.deactivate(1);
    g_input->simulate_gamepad(false);
    return shown;
}

// How much brighter `part` of `shown` is than of `plain`, per pixel, counting
// only the pixels that brightened (the sum of their channels' rise over the
// part's pixel count): letters drawn where another mark went away (the held
// rifle's crosshair, hidden under the prompt) still count.
float brightening(const presented_frame& shown, const presented_frame& plain, region part)
{
    if (shown.width != plain.width || shown.height != plain.height || shown.rgb.empty() || plain.rgb.empty())
        return 0;
    const u32 x0 = u32(part.left * float(shown.width)), x1 = u32(part.right * float(shown.width));
    const u32 y0 = u32(part.top * float(shown.height)), y1 = u32(part.bottom * float(shown.height));
    float rise = 0;
    u32 count = 0;
    for (u32 y = y0; y < y1 && y < shown.height; ++y)
        for (u32 x = x0; x < x1 && x < shown.width; ++x, ++count) {
            const size_t at = (size_t(y) * shown.width + x) * 3;
            const int lift = int(shown.rgb[at]) + shown.rgb[at + 1] + shown.rgb[at + 2] - plain.rgb[at] -
                             plain.rgb[at + 1] - plain.rgb[at + 2];
            rise += float(std::max(lift, 0));
        }
    return count ? rise / float(count) : 0;
}

// ---- the boxes taken with E ----
// The three boxes lying on the floor south-west of the row (the money's,
// the abzac's cartridges and the rifle cartridges), each taken as a person
// takes it: the player walks on its keys to stand north of the box
// (box_stand_back metres; south of the boxes stands the level's puppet,
// whose body would fill the view), the mouse turns its view down at it
// until the pickup offers it and the use prompt shows, and a tap of E (the
// "use" key) takes it. The rifle cartridges go last, when nothing else
// lies near them: their prompt is written as "prompt.png" (the view
// raised a little above the box, so that the box lies below the prompt),
// and the pick-up counter that their take shows beside the weapon widget,
// the cartridges added to the carried ones, as "pickup.png". The prompt's
// icon must light its rectangle (vfx::demo_use_icon_rect) and its hint's
// letters the strip to its right against the same view once the take has
// put the prompt down; the counter's slot must change against the
// prompt's frame and show the number the carried cartridges grew by.
constexpr float box_stand_back = 1.0f;
// How far above the box the view looks for the pictures (radians): the box
// then lies some 110 pixels below the centre, under the prompt.
constexpr float box_view_raise = 0.17f;
constexpr int box_prompt_frames = 600;
constexpr u32 box_tries = 5;

struct box_pictures {
    bool prompt = false, pickup = false;
};

uobject* named_object(const char* name) { return g_entities->e_find(str_shared(name)).get(); }

// Taken: gone, emptied into the carried box of its kind, or carried whole.
bool box_taken(const gtl::weak_ptr<uobject>& box)
{
    uobject* object = box.get();
    const inventory_item* item = object ? object->dcast_inventory_item() : nullptr;
    return !item || !object->is_alive() || item->units() == 0 || object->parent.get() == g_level->player();
}

// The pickup offers the box and the HUD shows its use prompt.
bool box_offered(chudmanager& hud, const cplayer& player, const uobject& box)
{
    return player.nearest_item.get() == &box && hud.use_icons().showing();
}

// The player walks to stand north of the box and the mouse turns it to look
// at the box's top, `height` over its origin (raised by `raise`); true
// once the prompt offers it. A walk stopped short (the boxes and the
// puppet round them stand in the way now and then) still looks: the
// prompt decides.
bool look_at_box(chudmanager& hud, cplayer& player, uobject& box, float raise,
                 float height = 2 * vfx::demo_ammo_box_half[1])
{
    const _vector at = box.xform.c;
    if (!vfx::person_walk_to(at.x, at.z + box_stand_back, true))
        std::printf("frame_capture: the player stopped short of its place by the box '%s'\n", box.name().c_str());
    const _vector eye = engine.camera().position;
    const float top = at.y + height;
    const float dx = at.x - eye.x, dy = top - eye.y, dz = at.z - eye.z;
    (void)vfx::person_turn_to({std::atan2(dx, dz), std::atan2(-dy, std::hypot(dx, dz)) - raise});
    if (vfx::demo_frames_until([&] { return box_offered(hud, player, box); }, box_prompt_frames))
        return true;
    const uobject* nearest = player.nearest_item.get();
    const vfx::person_view view = vfx::person_view_now();
    std::printf("frame_capture: looking at the box '%s' (yaw %.3f, pitch %.3f) the pickup offers '%s', the prompt "
                "%s\n",
                box.name().c_str(), double(view.yaw), double(view.pitch), nearest ? nearest->name().c_str() : "nothing",
                hud.use_icons().showing() ? "shows" : "does not show");
    return false;
}

// Taps E until the box is taken, each tap's answer awaited (in frames)
// before the next.
bool take_box_with_e(const gtl::weak_ptr<uobject>& box)
{
    for (u32 i = 0; i < box_tries && !box_taken(box); ++i) {
        vfx::person_tap(SDL_SCANCODE_E, 1);
        (void)vfx::demo_frames_until([&box] { return box_taken(box); }, 200);
    }
    return box_taken(box);
}

// The carried units of the static-data kind of `item` (the boxes of one
// kind merge into one).
u32 carried_of_kind(u32 static_id)
{
    inventory* items = made_player_inventory();
    const inventory_item* carried = items ? items->get_item_sdata_key(s32(static_id), 0) : nullptr;
    return carried ? carried->units() : 0;
}

// E held until the firearm is taken into the hands (a tap only takes what
// goes into the carried boxes).
bool take_firearm_with_e(const gtl::weak_ptr<uobject>& firearm)
{
    vfx::person_key(SDL_SCANCODE_E, true);
    const bool taken = vfx::demo_frames_until([&firearm] { return box_taken(firearm); }, 1000);
    vfx::person_key(SDL_SCANCODE_E, false);
    return taken;
}

bool take_box(chudmanager& hud, cplayer& player, const char* name)
{
    uobject* box = named_object(name);
    if (!box || !look_at_box(hud, player, *box, 0))
        return false;
    const bool taken = take_box_with_e(gtl::weak_ptr<uobject>(box));
    std::printf("frame_capture: E %s the box '%s'\n", taken ? "took" : "did not take", name);
    return taken;
}

// The counter's slot beside the weapon widget: its frame changes the slot
// of `shown` against `plain`, and it shows `count`.
bool pickup_counter_shown(chudmanager& hud, const presented_frame& shown_frame, const presented_frame& plain,
                          u32 count)
{
    cui_shells::item_slot slots[cui_shells::max_slots];
    const u32 held = hud.shells().slots(slots);
    const cui_weapon& widget = hud.weapon();
    const float w = vfx::demo_shell_slot_size[0], h = vfx::demo_shell_slot_size[1];
    const float x0 = 1024 - vfx::demo_active_right_border - w;
    const float y0 = vfx::demo_active_wpn_v_pos - widget.active_border - h;
    const region slot = {x0 / 1024, y0 / 768, (x0 + w) / 1024, (y0 + h) / 768};
    const float change = difference(mean_of(shown_frame, slot), mean_of(plain, slot));
    const bool shown = held == 1 && slots[0].count == count && count != 0 && change > 3;
    std::printf("frame_capture: the pick-up counter %s (%u slot%s, +%u of +%u taken, change %.1f)\n",
                shown ? "shows one slot with the cartridges E took above the weapon pop-up" : "does not show", held,
                held == 1 ? "" : "s", held ? slots[0].count : 0, count, double(change));
    return shown;
}

bool prompt_shown(const presented_frame& offered, const presented_frame& plain)
{
    const float* r = vfx::demo_use_icon_rect;
    const region icon = {r[0] / 1024, r[1] / 768, (r[0] + r[2]) / 1024, (r[1] + r[3]) / 768};
    const region hint = {(r[0] + r[2]) / 1024, r[1] / 768, (r[0] + r[2] + 240) / 1024, (r[1] + r[3]) / 768};
    const float lit = mean_of(offered, icon).sum() - mean_of(plain, icon).sum();
    const float letters = brightening(offered, plain, hint);
    const bool shown = lit > 60 && letters > 3;
    std::printf("frame_capture: the use prompt %s (icon %+.0f, hint %.1f)\n",
                shown ? "shows the 'take' icon with its hint" : "does not show", double(lit), double(letters));
    return shown;
}

// The slots of the earlier takes fade out before the last take, so that
// its counter is the only one (the newest faded slot stays until a newer
// one pushes it out).
bool counters_gone(chudmanager& hud)
{
    const cui_shells& shells = hud.shells();
    cui_shells::item_slot slots[cui_shells::max_slots];
    const u32 held = shells.slots(slots);
    const u32 now = engine.timing().engine_time();
    for (u32 i = 0; i < held; ++i)
        if (s32(now - (slots[i].start + shells.slot_life_time + shells.slot_fadeout)) <= 0)
            return false;
    return true;
}

box_pictures capture_taking_the_boxes()
{
    box_pictures pictures;
    chudmanager* hud = g_game->hud ? g_game->hud->dcast_chudmanager() : nullptr;
    uobject* body = g_level->player();
    cplayer* player = body ? body->dcast_cplayer() : nullptr;
    if (!hud || !player || !take_box(*hud, *player, "demo_money") || !take_box(*hud, *player, "demo_ammo")) {
        std::printf("frame_capture: the boxes were not taken with E\n");
        return pictures;
    }
    const gtl::weak_ptr<uobject> box(named_object("demo_rifle_ammo"));
    if (!box.get() || box_taken(box)) {
        std::printf("frame_capture: the rifle cartridges do not lie on the floor\n");
        return pictures;
    }
    if (!vfx::demo_frames_until([hud] { return counters_gone(*hud); }, 3000)) {
        std::printf("frame_capture: the earlier takes' pick-up counters did not fade out\n");
        return pictures;
    }
    uobject* last = box.get();
    if (!look_at_box(*hud, *player, *last, box_view_raise))
        return pictures;
    vfx::demo_frames_until([] { return false; }, 3);
    const bool offered = box_offered(*hud, *player, *last) &&
                         write_presented(in_frame_folder("prompt.png"), capture_presented());
    const presented_frame prompt_frame = s_presented;
    const u32 before = carried_of_kind(vfx::demo_rifle_ammo_static_id);
    const bool taken = offered && take_box_with_e(box);
    const u32 added = carried_of_kind(vfx::demo_rifle_ammo_static_id) - before;
    // The counter shows once its merging start is over.
    const bool counted = taken && vfx::demo_frames_until([hud] {
        cui_shells::item_slot slots[cui_shells::max_slots];
        return hud->shells().slots(slots) != 0 && s32(engine.timing().engine_time() - slots[0].start) > 0;
    }, 400);
    const bool counter_written = counted && write_presented(in_frame_folder("pickup.png"), capture_presented());
    pictures.pickup = counter_written && pickup_counter_shown(*hud, s_presented, prompt_frame, added);
    const bool plain = taken && vfx::demo_frames_until([hud] { return !hud->use_icons().showing(); }, 200) &&
                       capture_presented();
    std::printf("frame_capture: E took the rifle cartridges (%s, %u added to the %u carried)\n",
                taken ? "taken" : "not taken", added, before);
    pictures.prompt = offered && plain && prompt_shown(prompt_frame, s_presented);
    return pictures;
}

// The weapon trade screen, opened as a person opens it: the player walks
// on its keys to stand before the level's trader (east of it, as the window
// check stands), the mouse turns its view down at the trader's middle until
// the use prompt shows, and a tap of E opens the screen. Against the view
// before the tap, its money plate at the top right changes its corner, its
// exit hint the bottom left, its band along the top darkens the scene, its
// player bar draws its slots at the bottom right; written as "trade.png",
// then Escape closes it and the player walks back to the row.
constexpr float trader_stand_x = -8.9f;
constexpr vfx::person_view trader_view = {-1.5708f, 0.3f};
constexpr int trade_frames = 300;

// Walks to (x, z) before a trader (`who`), looks at it until the use
// prompt shows, keeps that frame in `before`, and taps E; once the screen
// is `open`, its frame is written as `picture` (`captured`). False, with a
// line, when no use prompt showed (E was not pressed).
template <class Open>
bool open_by_e(chudmanager* hud, float x, float z, const char* who, Open is_open, const char* picture,
               presented_frame& before, bool& open, bool& captured)
{
    if (!vfx::person_walk_to(x, z))
        std::printf("frame_capture: the player stopped short of its place before the %s\n", who);
    (void)vfx::person_turn_to(trader_view);
    if (!vfx::demo_frames_until([hud] { return hud->use_icons().showing(); }, trade_frames)) {
        std::printf("frame_capture: no use prompt over the %s\n", who);
        return false;
    }
    vfx::demo_frames_until([] { return false; }, 3);
    if (!capture_presented())
        return false;
    before = s_presented;
    vfx::person_tap(SDL_SCANCODE_E, 1);
    open = vfx::demo_frames_until(is_open, trade_frames);
    vfx::demo_frames_until([] { return false; }, 10);
    captured = open && write_presented(in_frame_folder(picture), capture_presented());
    return true;
}

bool capture_trade()
{
    chudmanager* hud = g_game->hud ? g_game->hud->dcast_chudmanager() : nullptr;
    if (!hud)
        return false;
    presented_frame before;
    bool open = false, captured = false;
    if (!open_by_e(hud, trader_stand_x, vfx::demo_trader_position[2], "trader",
                   [hud] { return hud->is_trade_show(); }, "trade.png", before, open, captured))
        return false;
    const u32 money = hud->trade_deal().money_plate().money;
    vfx::person_tap(SDL_SCANCODE_ESCAPE, 1);
    const bool closed = vfx::demo_frames_until([hud] { return !hud->is_trade_show(); }, trade_frames);
    const region plate = {800.0f / 1024, 0, 1, 130.0f / 768};
    const region hint = {30.0f / 1024, 690.0f / 768, 330.0f / 1024, 740.0f / 768};
    const region band = {100.0f / 1024, 150.0f / 768, 700.0f / 1024, 450.0f / 768};
    const region bar = {780.0f / 1024, 500.0f / 768, 1, 620.0f / 768};
    const float plate_change = captured ? brightening(s_presented, before, plate) : 0;
    const float hint_change = captured ? brightening(s_presented, before, hint) : 0;
    const float band_shade = captured ? mean_of(before, band).sum() - mean_of(s_presented, band).sum() : 0;
    const float bar_change = captured ? brightening(s_presented, before, bar) : 0;
    const bool shown = open && closed && plate_change > 3 && hint_change > 1 && band_shade > 10 && bar_change > 3;
    std::printf("frame_capture: E at the trader: the trade screen %s (money %u, plate %.1f, exit hint %.1f, band "
                "%+.1f, bar %.1f)\n",
                shown ? "shows its money plate and exit hint, and Escape closes it" : "does not show", money,
                double(plate_change), double(hint_change), double(band_shade), double(bar_change));
    return look_down_the_row() && shown;
}

// The exchange screen, opened as a person opens it: the player walks on its
// keys to stand before the ammunition trader south of the weapon trader
// (east of it, along the same x), looks at it until the use prompt shows,
// and a tap of E opens the screen: its bands darken the scene, and its group
// bar draws the three goods groups at the bottom right; written as
// "exchange.png", then Escape closes it and the player walks back to the
// row.
bool capture_exchange()
{
    chudmanager* hud = g_game->hud ? g_game->hud->dcast_chudmanager() : nullptr;
    if (!hud)
        return false;
    cui_bullet_exchange& screen = hud->bullet_exchange();
    presented_frame before;
    bool open = false, captured = false;
    if (!open_by_e(hud, vfx::demo_ammo_trader_stand_x, vfx::demo_ammo_trader_position[2], "ammunition trader",
                   [&screen] { return screen.active(); }, "exchange.png", before, open, captured))
        return false;
    const u32 groups = screen.group_bar.slots.size();
    vfx::person_tap(SDL_SCANCODE_ESCAPE, 1);
    const bool closed = vfx::demo_frames_until([&screen] { return !screen.active(); }, trade_frames);
    const region band = {100.0f / 1024, 150.0f / 768, 700.0f / 1024, 450.0f / 768};
    const region bar = {500.0f / 1024, 500.0f / 768, 1, 620.0f / 768};
    const float band_shade = captured ? mean_of(before, band).sum() - mean_of(s_presented, band).sum() : 0;
    const float bar_change = captured ? brightening(s_presented, before, bar) : 0;
    const bool shown = open && closed && groups == 3 && band_shade > 10 && bar_change > 3;
    std::printf("frame_capture: E at the ammunition trader: the exchange screen %s (groups %u, band %+.1f, bar "
                "%.1f)\n",
                shown ? "shows its goods groups, and Escape closes it" : "does not show", groups,
                double(band_shade), double(bar_change));
    return look_down_the_row() && shown;
}

// ---- the hint ------------------------------------------------------------------------------

// The fraction of the hint's rectangle (vfx::demo_hint_rect) whose pixels
// are much brighter in `shown` than in `plain`: the hint's letters.
float hint_letters(const presented_frame& shown, const presented_frame& plain)
{
    const float* r = vfx::demo_hint_rect;
    const u32 x0 = u32(r[0] / 1024 * float(shown.width)), x1 = u32((r[0] + r[2]) / 1024 * float(shown.width));
    const u32 y0 = u32(r[1] / 768 * float(shown.height)), y1 = u32((r[1] + r[3]) / 768 * float(shown.height));
    if (shown.width != plain.width || shown.height != plain.height || shown.rgb.empty() || plain.rgb.empty())
        return 0;
    u32 bright = 0, count = 0;
    for (u32 y = y0; y < y1; ++y)
        for (u32 x = x0; x < x1; ++x, ++count) {
            const size_t at = (size_t(y) * shown.width + x) * 3;
            const int lift = int(shown.rgb[at]) + shown.rgb[at + 1] + shown.rgb[at + 2] - plain.rgb[at] -
                             plain.rgb[at + 1] - plain.rgb[at + 2];
            bright += lift > 150 ? 1 : 0;
        }
    return count ? float(bright) / float(count) : 0;
}

// The level graph's hint is on screen in `frame`: hidden by its key it
// fades out; shown again and then with hints switched off it goes. Its
// line of thin letters lights about 1 % of its rectangle.
constexpr float letters_shown = 0.004f;

// The hint's unit that names the use key: the text laid out as the hint
// draws it, the unit in the "menu" font. Its text as plain characters and
// its place on screen (fractions of the screen; the hint's fonts draw
// above the y of their units).
struct key_unit {
    bool found = false;
    std::string text;
    region place{};
};

key_unit hint_key_unit(const subtitle_manager::hint_view& hint)
{
    namespace sm = subtitle_manager;
    sm::set_hint_fonts(sm::hint_font_size / sm::design_height, 1.3f, 0xFFFFFFFFu);
    sm::text_units units;
    sm::get_hint_units(locale{hint.key}.value(), sm::font(sm::font_regular2), sm::get_irect(hint.rect),
                       sm::hint_line_spacing(), urender::h_left, urender::v_top, units);
    const float window_width = float(engine.window().width());
    key_unit found;
    for (const sm::text_unit& unit : units) {
        if (!unit.font || unit.font != sm::font(sm::font_menu) || unit.text.size() == 0 || window_width <= 0)
            continue;
        wchar_t wide[64];
        localization::g_stable->decode(unit.text, wide, 64);
        for (const wchar_t* c = wide; *c; ++c)
            found.text.push_back(char(*c));
        const float width = unit.font->size_of(unit.text.c_str()) / window_width * 2;
        const float height = unit.font->get_size(false) / sm::design_height * 2;
        found.place = {(unit.x + 1) / 2, (unit.y - height + 1) / 2, (unit.x + width + 1) / 2, (unit.y + 1) / 2};
        found.found = true;
        break;
    }
    return found;
}

// The hint shows the use key's name, "E", in its text: the unit that names
// it lights its place in `shown` against `hidden`; `shown` is written as
// "hint.png".
bool hint_shows_the_use_key(const subtitle_manager::hint_view& hint, const presented_frame& shown,
                            const presented_frame& hidden)
{
    (void)write_presented(in_frame_folder("hint.png"), !shown.rgb.empty());
    const key_unit key = hint_key_unit(hint);
    const float letters = key.found ? brightening(shown, hidden, key.place) : 0;
    const bool right = key.found && key.text == "E" && letters > 3;
    if (right)
        std::printf("frame_capture: the hint shows the use key\n");
    else
        std::printf("frame_capture: the hint does not show the use key ('%s', lit %.1f)\n", key.text.c_str(),
                    double(letters));
    return right;
}

bool hint_shows_and_goes(const presented_frame& frame)
{
    const locale key{str_shared(vfx::demo_hint_key)};
    const subtitle_manager::hint_view shown = subtitle_manager::current_hint();
    subtitle_manager::hide_hint(key);
    const bool faded = vfx::demo_frames_until([] { return !subtitle_manager::current_hint().shown; }, 400);
    const bool hidden_captured = capture_presented();
    const presented_frame hidden = s_presented;
    const float letters = hint_letters(frame, hidden);
    subtitle_manager::show_hint(key, shown.rect, shown.background);
    vfx::demo_frames_until([] { return subtitle_manager::current_hint().alpha >= 1; }, 400);
    const bool again = capture_presented() && hint_letters(s_presented, hidden) > letters_shown;
    const bool key_shown = again && hint_shows_the_use_key(shown, s_presented, hidden);
    subtitle_manager::hints_available(false);
    const bool off_captured = capture_presented();
    const float left = off_captured ? hint_letters(s_presented, hidden) : 1;
    subtitle_manager::hints_available(true);
    const bool right =
        shown.shown && faded && hidden_captured && letters > letters_shown && again && key_shown && left < 0.002f;
    std::printf("frame_capture: the hint %s (%.1f%% of its rectangle lit, %.1f%% with hints off); it %s\n",
                right ? "shows its text, fades when hidden and goes when hints are off" : "does not behave",
                double(letters * 100), double(left * 100), faded ? "faded out" : "did not fade out");
    return right;
}

// The spot light over the second crate of the row.
gtl::intrusive_ptr<urender::light_proxy> light_the_row()
{
    uobject* crate = g_entities ? g_entities->e_find(str_shared("demo_row_1")).get() : nullptr;
    if (!crate)
        return nullptr;
    const _vector c = crate->center();
    return vfx::add_demo_lamp({c.x, c.y + 0.5f, c.z});
}

// ---- the burst picture ------------------------------------------------------------------------

// The left button held while the game runs at a tenth of its speed, so
// that a bullet is still in the hall when the next frame is drawn; the
// view pitched up a little first, as the mouse pitches it, so that the
// shots fly over the row into the far wall and leave the crates whole.
constexpr float burst_time_scale = 0.1f;
constexpr int burst_frames = 200;
constexpr int burst_pitch_pixels = 60;
// A pixel is brightened when its red, green and blue rose by this much in
// all; a picture shows the fire when this many are.
constexpr int brightened_by = 60;
constexpr u32 least_streak_pixels = 500;

_vector unit_between(const _vector& from, const _vector& to)
{
    const float x = to.x - from.x, y = to.y - from.y, z = to.z - from.z;
    const float length = std::sqrt(x * x + y * y + z * z);
    return length > 0 ? _vector{x / length, y / length, z / length, 0} : _vector{0, 0, 1, 0};
}

// The level's right of a direction (x for a vertical one).
_vector right_of(const _vector& d)
{
    const float length = std::sqrt(d.x * d.x + d.z * d.z);
    return length > 0 ? _vector{d.z / length, 0, -d.x / length, 0} : _vector{1, 0, 0, 0};
}

u32 brightened_pixels(const presented_frame& before, const presented_frame& after)
{
    if (before.rgb.size() != after.rgb.size())
        return 0;
    u32 count = 0;
    for (size_t i = 0; i + 2 < after.rgb.size(); i += 3) {
        const int rise = int(after.rgb[i]) + after.rgb[i + 1] + after.rgb[i + 2] - before.rgb[i] - before.rgb[i + 1] -
                         before.rgb[i + 2];
        count += rise >= brightened_by ? 1 : 0;
    }
    return count;
}

// The left button held fires the rifle in the player's hands until a
// frame draws its tracers and the muzzle light, written as "tracers.png"
// beside the pictures; true when one did and the fire brightened the
// picture.
bool capture_tracers()
{
    human* body = g_level->player() ? g_level->player()->dcast_human() : nullptr;
    weapon* gun = body ? body->active_weapon(0) : nullptr;
    if (!gun || !g_level->bullets) {
        std::printf("frame_capture: the player holds no firearm to fire\n");
        return false;
    }
    vfx::person_motion(0, -burst_pitch_pixels);
    vfx::demo_frames_until([] { return false; }, 20);
    if (!capture_presented())
        return false;
    const presented_frame before = s_presented;
    engine.timing().slowmo_debug(burst_time_scale);
    const u32 loaded = gun->ammo_loaded();
    u32 tracers = 0, streaks = 0;
    bool captured = false;
    vfx::person_button(SDL_BUTTON_LEFT, true);
    for (int i = 0; i < burst_frames && !(tracers > 0 && streaks >= least_streak_pixels); ++i) {
        const u32 drawn = g_level->bullets->tracers_drawn();
        captured = capture_presented();
        tracers = g_level->bullets->tracers_drawn() - drawn;
        streaks = captured ? brightened_pixels(before, s_presented) : 0;
    }
    vfx::person_button(SDL_BUTTON_LEFT, false);
    captured = captured && write_presented(in_frame_folder("tracers.png"), true);
    engine.timing().slowmo_debug(1);
    vfx::demo_frames_until([] { return false; }, 10);
    vfx::person_motion(0, burst_pitch_pixels);
    vfx::demo_frames_until([] { return false; }, 20);
    const bool shown = captured && tracers > 0 && streaks >= least_streak_pixels;
    std::printf("frame_capture: the left button's fire %s (%u rounds fired, %u tracers in the frame, %u pixels "
                "brightened)\n",
                shown ? "shows its tracers and muzzle light" : "shows no tracers", loaded - gun->ammo_loaded(),
                tracers, streaks);
    return shown;
}

// ---- the particles ----
// A short burst at the second crate of the row, in slow motion: the frame
// in which the muzzle's flash and the hit's dust are drawn ("particles.png")
// must be brighter than the frame before round the muzzle and round the
// hit point (the view's centre). It prints the kind-11 models and particles
// drawn in its frame.
constexpr region muzzle_region = {0.55f, 0.6f, 0.95f, 0.98f};
constexpr region hit_region = {0.44f, 0.42f, 0.56f, 0.58f};
constexpr float least_brightening = 4;
// The sky away from both stays as it was: no sprite covers the view.
constexpr region calm_sky = {0.02f, 0.02f, 0.3f, 0.15f};
constexpr float most_sky_brightening = 40;
constexpr int particle_frames = 400;
// Slower than the tracers' burst: the flash's 60 ms then span several
// frames even where each frame takes long.
constexpr float particle_time_scale = 0.03f;
constexpr int particle_settle_frames = 30;

// The mouse turns the player's view so that its centre falls on `target`.
void look_at(const _vector& target)
{
    const _vector eye = engine.camera().position;
    const float dx = target.x - eye.x, dy = target.y - eye.y, dz = target.z - eye.z;
    (void)vfx::person_turn_to({std::atan2(dx, dz), std::atan2(-dy, std::hypot(dx, dz))});
}

struct particle_frame {
    bool captured = false;
    urender::model_particle_effect::draw_totals drawn;
};

// One frame presented, with the particle effects and particles it drew.
particle_frame present_counting_particles()
{
    const urender::model_particle_effect::draw_totals was = urender::model_particle_effect::drawn_totals();
    particle_frame frame;
    frame.captured = capture_presented();
    const urender::model_particle_effect::draw_totals now = urender::model_particle_effect::drawn_totals();
    frame.drawn = {now.effects - was.effects, now.particles - was.particles};
    return frame;
}

// What the burst's frames showed: the flash and the dust are each judged in
// the frame that shows it (on a slow machine the 60 ms flash may be gone
// before the bullet's dust is drawn), and the picture is the frame that
// showed the most.
struct burst_watch {
    bool flash = false, dust = false;
    // The flash's frame also draws the shot's smoke, the dust's frame the
    // smoke too (or the flash and the smoke): with both, the flash, the
    // smoke and the dust were drawn.
    u32 flash_effects = 0, dust_effects = 0;
    float muzzle = 0, hit = 0, sky = 0;
    int score = -1;
    particle_frame best;
    presented_frame picture;

    void see(const particle_frame& frame, const presented_frame& before)
    {
        if (!frame.captured)
            return;
        const float m = brightening(s_presented, before, muzzle_region);
        const float h = brightening(s_presented, before, hit_region);
        const float calm = brightening(s_presented, before, calm_sky);
        muzzle = std::max(muzzle, m);
        hit = std::max(hit, h);
        sky = std::max(sky, calm);
        if (calm > most_sky_brightening)
            return;
        // The tracer crosses the hit point while the flash still burns: the
        // hit's light counts as dust beside the flash only with a third
        // effect, and after the flash with the smoke beside it.
        const bool flashed = m >= least_brightening && frame.drawn.effects >= 2;
        const bool dusty = h >= least_brightening && frame.drawn.effects >= (flashed ? 3u : 2u);
        if (flashed) {
            flash = true;
            flash_effects = std::max(flash_effects, frame.drawn.effects);
        }
        if (dusty) {
            dust = true;
            dust_effects = std::max(dust_effects, frame.drawn.effects);
        }
        const int shown = 1000 * (int(flashed) + int(dusty)) + int(frame.drawn.effects);
        if ((flashed || dusty) && shown > score) {
            score = shown;
            best = frame;
            picture = s_presented;
        }
    }
    bool both_in_one_frame() const { return score >= 2000 + 3; }
    bool seen() const { return flash && dust; }
};

bool capture_particles()
{
    uobject* crate = g_entities ? g_entities->e_find(str_shared("demo_row_1")).get() : nullptr;
    if (!crate) {
        std::printf("frame_capture: the row's second crate is missing\n");
        return false;
    }
    look_at(crate->center());
    vfx::demo_frames_until([] { return false; }, 20);
    if (!capture_presented())
        return false;
    const presented_frame before = s_presented;
    human* body = g_level->player() ? g_level->player()->dcast_human() : nullptr;
    weapon* gun = body ? body->active_weapon(0) : nullptr;
    const u32 loaded = gun ? gun->ammo_loaded() : 0;
    engine.timing().slowmo_debug(particle_time_scale);
    burst_watch watch;
    vfx::person_button(SDL_BUTTON_LEFT, true);
    bool held = true;
    int fired_at = -1;
    for (int i = 0; i < particle_frames && !watch.both_in_one_frame(); ++i) {
        watch.see(present_counting_particles(), before);
        // The first shot's flash and dust are enough: the trigger lets go
        // once a round has left, however many frames that took.
        if (held && (!gun || gun->ammo_loaded() < loaded)) {
            vfx::person_button(SDL_BUTTON_LEFT, false);
            held = false;
            fired_at = i;
        }
        // Seen each in its own frame, the dust stays and the flash will
        // not come again: a few more frames for one that shows both.
        if (watch.seen() && fired_at >= 0 && i > fired_at + particle_settle_frames)
            break;
    }
    vfx::person_button(SDL_BUTTON_LEFT, false);
    engine.timing().slowmo_debug(1);
    const bool shown = watch.seen() && watch.best.drawn.effects > 0;
    if (shown)
        s_presented = watch.picture;
    const bool written = shown && write_presented(in_frame_folder("particles.png"), true);
    if (written)
        std::printf("frame_capture: the burst showed its muzzle flash, smoke and dust: %u effects, %u particles drawn\n",
                    watch.best.drawn.effects, watch.best.drawn.particles);
    else
        std::printf("frame_capture: the burst showed no particles (%u rounds fired, the first in frame %d of %d; "
                    "%u effects with the flash, %u with the dust; the muzzle brighter by %.1f, the hit point by %.1f, "
                    "the sky by %.1f)\n",
                    gun ? loaded - gun->ammo_loaded() : 0, fired_at, particle_frames, watch.flash_effects,
                    watch.dust_effects, watch.muzzle, watch.hit, watch.sky);
    vfx::demo_frames_until([] { return false; }, 60);
    return written;
}

// ---- the thrown grenade's blast ----
// The player walks from the row's near end to the level's start on its own
// keys (S backs it along -z, A strafes it along -x) and the mouse tips its
// view down to the open floor ahead, and the throw key's tap (C, "wpn_dynamite") puts the rifle away,
// throws a grenade of the quick-throw slot and draws the rifle again. The
// grenade's blast where it lands must draw its fire and smoke and light the
// picture round where it went off against the frame before the tap; the
// frame it lit the most is "blast.png".
// The floor and walls ahead, left of the held rifle, where the blast is
// measured when its place is not before the eye; else the box round it.
constexpr region thrown_blast_region = {0.05f, 0.3f, 0.62f, 0.98f};
constexpr float blast_box_half[2] = {0.1f, 0.12f};
constexpr float least_blast_brightening = 2;
constexpr int walk_frames = 600;
constexpr int blast_frames = 1500;
// Frames of the blast watched at most, from the grenade's explosion.
constexpr int blast_fire_frames = 400;
// Nearer than this the walk has reached its mark.
constexpr float walk_reach = 0.1f;

_vector player_place()
{
    const uobject* object = g_level->player();
    return object ? object->xform.c : _vector{0, 0, 0, 1};
}

// Holds the key until the player stands where `there` says, at most
// walk_frames frames; then lets it go and lets the walk settle.
template <class There>
bool walk_on_key(SDL_Scancode key, const There& there)
{
    vfx::person_key(key, true);
    const bool reached = vfx::demo_frames_until([&] { return there(player_place()); }, walk_frames);
    vfx::person_key(key, false);
    vfx::demo_frames_until([] { return false; }, 10);
    return reached;
}

// The mouse tips the view this far down (rad) before the throw, so that the
// grenade comes down on the open floor ahead, whatever the earlier scenes
// left the view. It lands some 8 m on and may slide as far again (the throw
// keeps its own rise whatever the view's pitch), so the blast's light is
// measured round where it went off.
constexpr float blast_throw_pitch = 0.3f;

bool picture_point(const _vector& point, float aspect, float& x, float& y, float half_field_tan = 0.57735027f);

// The box of the picture round where the grenade went off.
region round_the_blast(const _vector& at)
{
    float x = 0, y = 0;
    const float aspect = float(s_presented.width) / float(std::max(1u, s_presented.height));
    if (!picture_point(at, aspect, x, y))
        return thrown_blast_region;
    return {std::max(0.0f, x - blast_box_half[0]), std::max(0.0f, y - blast_box_half[1]),
            std::min(1.0f, x + blast_box_half[0]), std::min(1.0f, y + blast_box_half[1])};
}

bool walk_to_the_start()
{
    const float x = vfx::demo_player_position[0], z = vfx::demo_player_position[2];
    const bool there = vfx::person_walk_to(x, z, true, walk_reach) && vfx::person_turn_to({0, blast_throw_pitch});
    const _vector at = player_place();
    if (!there)
        std::printf("frame_capture: the player did not walk to the start (%.2f, %.2f) looking ahead and down: it "
                    "stands at (%.2f, %.2f)\n",
                    double(x), double(z), double(at.x), double(at.z));
    return there;
}

bool capture_blast()
{
    if (!walk_to_the_start())
        return false;
    vfx::demo_frames_until([] { return false; }, 20);
    if (!capture_presented())
        return false;
    const presented_frame before = s_presented;
    // The grenade the throw key takes, watched (not driven) until it has
    // exploded: a hand grenade's burning fuse draws particles of its own.
    inventory* items = made_player_inventory();
    inventory_item* quick = items ? items->get_item(eslot::grenade, 1) : nullptr;
    const gtl::weak_ptr<uobject> thrown(quick ? quick->item_object() : nullptr);
    if (!thrown.get()) {
        std::printf("frame_capture: the player carries no hand grenade\n");
        return false;
    }
    // The frame the blast lit the most is kept; the fire and smoke are
    // counted over all its frames.
    particle_frame best;
    urender::model_particle_effect::draw_totals most{};
    presented_frame kept;
    float lift = 0;
    vfx::person_tap(SDL_SCANCODE_C, 1);
    int since_blast = -1;
    _vector blast_at{0, 0, 0, 1};
    for (int i = 0; i < blast_frames && since_blast < blast_fire_frames; ++i) {
        const particle_frame frame = present_counting_particles();
        if (since_blast < 0) {
            uobject* object = thrown.get();
            const dynamite* grenade = object ? object->dcast_dynamite() : nullptr;
            if (grenade && !grenade->exploded)
                continue;
            since_blast = 0;
            const _vector at = object ? object->xform.c : _vector{}, from = player_place();
            blast_at = at;
            std::printf("frame_capture: the thrown grenade exploded at (%.2f, %.2f, %.2f), the player at (%.2f, %.2f)\n",
                        double(at.x), double(at.y), double(at.z), double(from.x), double(from.z));
        }
        ++since_blast;
        if (!frame.captured)
            continue;
        most.effects = std::max(most.effects, frame.drawn.effects);
        most.particles = std::max(most.particles, frame.drawn.particles);
        const float frame_lift = brightening(s_presented, before, round_the_blast(blast_at));
        if (frame_lift > lift) {
            best = frame;
            lift = frame_lift;
            kept = s_presented;
        }
        // The fire has burnt down.
        if (most.particles > 0 && frame.drawn.particles == 0)
            break;
    }
    if (since_blast < 0)
        std::printf("frame_capture: the thrown grenade did not explode within %d frames\n", blast_frames);
    bool written = false;
    if (best.captured) {
        std::swap(s_presented, kept);
        written = write_presented(in_frame_folder("blast.png"), true);
        std::swap(s_presented, kept);
    }
    const bool shown = written && most.effects > 0 && lift >= least_blast_brightening;
    if (shown)
        std::printf("frame_capture: the thrown grenade's blast showed fire and smoke: %u effects, %u particles drawn; "
                    "brighter by %.1f\n",
                    most.effects, most.particles, double(lift));
    else
        std::printf("frame_capture: the thrown grenade's blast showed no particles or light (%u effects, %u particles "
                    "drawn; brighter by %.1f)\n",
                    most.effects, most.particles, double(lift));
    look_down_the_row();
    vfx::demo_frames_until([] { return false; }, 20);
    return shown;
}

// ---- the reload ----
// R loads the magazine again from the carried cartridges and the HUD's
// ammunition pop-up shows at the right: once faded in, the frame is
// written as "reload.png". The pop-up's left part, round the magazine icon
// and the loaded count, must show them over its frame, not one white
// block: at most this share of its pixels near white.
constexpr float most_white_in_the_count = 0.5f;

float white_share(const presented_frame& picture, region part)
{
    const u32 x0 = u32(part.left * float(picture.width)), x1 = u32(part.right * float(picture.width));
    const u32 y0 = u32(part.top * float(picture.height)), y1 = u32(part.bottom * float(picture.height));
    u32 white = 0, count = 0;
    for (u32 y = y0; y < y1 && y < picture.height; ++y)
        for (u32 x = x0; x < x1 && x < picture.width; ++x, ++count) {
            const u8* at = &picture.rgb[(size_t(y) * picture.width + x) * 3];
            white += at[0] > 220 && at[1] > 220 && at[2] > 220;
        }
    return count ? float(white) / float(count) : 1.0f;
}

bool capture_reload()
{
    chudmanager* hud = g_game->hud ? g_game->hud->dcast_chudmanager() : nullptr;
    human* body = g_level->player() ? g_level->player()->dcast_human() : nullptr;
    weapon* gun = body ? body->active_weapon(0) : nullptr;
    if (!hud || !gun)
        return false;
    cui_weapon& widget = hud->weapon();
    const u32 before = gun->ammo_loaded();
    vfx::person_tap(SDL_SCANCODE_R, 2);
    const bool loaded = vfx::demo_frames_until([&] { return gun->ammo_loaded() > before && gun->current_state() == 0; },
                                               2000);
    // Faded in: the pop-up's start lies its fade-in behind the clock.
    const u32* start = widget.active_item_time(cui_weapon::active_ammo);
    vfx::demo_frames_until(
        [&] {
            return start && *start != cui_weapon::never &&
                   engine.timing().real_ms() - *start > widget.active_fadein;
        },
        400);
    const bool captured = loaded && write_presented(in_frame_folder("reload.png"), capture_presented());
    // The pop-up's top left T and its size (W, h) in design units.
    const float W = widget.active_wpn_slot_size.x, h = widget.active_ammo_icon_height;
    const float x = 1024 - W - widget.active_right_screen_border;
    const float y = widget.active_wpn_v_pos + widget.active_wpn_slot_size.y + widget.active_border;
    const region count = {x / 1024, y / 768, (x + 0.4f * W) / 1024, (y + h) / 768};
    const float white = captured ? white_share(s_presented, count) : 1.0f;
    const bool shown = captured && white <= most_white_in_the_count;
    std::printf("frame_capture: R loaded the magazine (%u -> %u rounds); the ammunition pop-up %s (%.0f%% of its "
                "count's part white)\n",
                before, gun->ammo_loaded(), shown ? "shows the magazine and the count" : "does not show right",
                double(white * 100));
    return shown;
}

// ---- the lighter ----
// With the rifle in the hands, the lighter key (L, bound as the demo's
// configuration binds it) raises the lighter in the left hand and lights
// its flame; seen down the row as in the first frame, the frame is written
// as "lighter.png". The flame's point light must brighten the floor at
// the lower left of the picture, beside the left hand, against frame.png
// (the HUD's own models lie outside that part), and the lighter's case
// must show there lit: its bright green pixels against frame.png's, and
// its flame above it: warm bright pixels there. The key puts the
// flame out after (quietly when it did not).
constexpr region lower_left_floor = {0.2f, 0.86f, 0.45f, 0.98f};
constexpr region lighter_case_part = {0.05f, 0.65f, 0.4f, 0.9f};
// The case covers some 11000 pixels of the 1024 x 768 frame.
constexpr u32 least_case_pixels = 5000;
// The case's lit green is over red and blue by this much (some 130 lit by
// the flame; its face in the shade, by some 30, fails).
constexpr int case_margin = 80;

// The flame's warm added sprites above the case: near white in red, a
// little less green, far less blue (the hall's white text has blue, its
// floor and bricks are not so bright).
constexpr region lighter_flame_part = {0.1f, 0.35f, 0.3f, 0.66f};
constexpr u32 least_flame_pixels = 150;

u32 flame_pixels(const presented_frame& picture, region part)
{
    return pixels_in(picture, part, [](const u8* p) { return p[0] > 230 && p[1] > 150 && p[2] + 60 < p[1]; });
}

bool capture_lighter(const presented_frame& before)
{
    lighter* flame = vfx::demo_carried_lighter();
    if (!flame || !look_down_the_row()) {
        std::printf("frame_capture: the player carries no lighter\n");
        return false;
    }
    const bool lit = vfx::demo_press_lighter(*flame, true, 600);
    (void)look_down_the_row();
    vfx::demo_frames_until([] { return false; }, 10);
    const bool captured = lit && write_presented(in_frame_folder("lighter.png"), capture_presented());
    const float near = captured ? mean_of(s_presented, lower_left_floor).sum() : 0;
    const float plain = mean_of(before, lower_left_floor).sum();
    const u32 case_shown = captured ? green_pixels(s_presented, lighter_case_part, case_margin) : 0;
    const u32 case_plain = green_pixels(before, lighter_case_part, case_margin);
    const u32 flame_shown = captured ? flame_pixels(s_presented, lighter_flame_part) : 0;
    const u32 flame_plain = flame_pixels(before, lighter_flame_part);
    if (lit && !vfx::demo_press_lighter(*flame, false, 600))
        flame->stop_wick();
    if (!captured) {
        std::printf("frame_capture: the lighter key lit no flame\n");
        return false;
    }
    std::printf("frame_capture: the lighter lit: the floor at the lower left %.0f against %.0f in frame.png\n",
                double(near), double(plain));
    const bool case_drawn = case_shown >= case_plain + least_case_pixels;
    std::printf("frame_capture: the lighter's case %s at the lower left (%u green pixels against %u in "
                "frame.png)\n",
                case_drawn ? "shows" : "does not show", case_shown, case_plain);
    const bool flame_drawn = flame_shown >= flame_plain + least_flame_pixels;
    std::printf("frame_capture: the lighter's flame %s above its case (%u flame pixels against %u in frame.png)\n",
                flame_drawn ? "shows" : "does not show", flame_shown, flame_plain);
    return near > plain + 10 && case_drawn && flame_drawn;
}

// ---- the shield ----
// With the rifle in the hands, the inventory's left-hand shield action (no
// key of the default list takes it) raises the carried shield: the rifle's
// shield motion lifts the left hand, which holds the shield's view model
// by its grip. Seen down the row as in the first frame, the frame is
// written as "shield.png"; the shield's steel-blue face must show at the
// lower left against frame.png. The action puts it down again after.
constexpr region shield_part = {0.0f, 0.45f, 0.5f, 1.0f};
// The face covers some 35000 pixels of the 1024 x 768 frame.
constexpr u32 least_shield_pixels = 10000;

// Blue over red and green (the face's steel blue in the hall's evening
// light, some 15, 24, 53; the floor, the bricks, the crates and the arms
// are warm, and the sky lies above the part).
u32 shield_pixels(const presented_frame& picture, region part)
{
    return pixels_in(picture, part, [](const u8* p) { return p[2] > p[0] + 25 && p[2] > p[1] + 15; });
}

bool capture_shield(const presented_frame& before)
{
    shield* guard = vfx::demo_carried_shield();
    if (!guard || !look_down_the_row()) {
        std::printf("frame_capture: the player carries no shield\n");
        return false;
    }
    const bool up = vfx::demo_shield_action(*guard, true, 600);
    (void)look_down_the_row();
    vfx::demo_frames_until([] { return false; }, 10);
    const bool captured = up && write_presented(in_frame_folder("shield.png"), capture_presented());
    const u32 shown = captured ? shield_pixels(s_presented, shield_part) : 0;
    const u32 plain = shield_pixels(before, shield_part);
    const bool down = up && vfx::demo_shield_action(*guard, false, 600);
    if (!captured) {
        std::printf("frame_capture: the shield action raised no shield\n");
        return false;
    }
    const bool drawn = shown >= plain + least_shield_pixels;
    std::printf("frame_capture: the shield %s at the lower left (%u blue pixels against %u in frame.png)\n",
                drawn ? "shows" : "does not show", shown, plain);
    if (!down)
        std::printf("frame_capture: the shield action did not put the shield down\n");
    return drawn && down;
}

// ---- the medkit ----
// At half health Q ("medkit") takes the carried medkit into the hands: its
// case of five ampoule positions, three of them full, is held low in the
// middle of the view while one is injected ("medkit.png", taken once the
// case has been up for a few frames). The case's skeleton hides the two
// empty ampoules' bones, so the picture must show three ampoules standing
// on the case, not five: the runs of the case's green along a row just
// below the ampoules' tops. The part is the case's, below the crates and
// left of the rifle and the hand holding it, which show green of their own
// (the rifle's stock, and the hand too under a green light such as the
// night vision's lamp).
constexpr region medkit_part = {0.35f, 0.8f, 0.62f, 1.0f};
// The case's green (the demo ragdoll texture) over red and blue.
constexpr int medkit_margin = 30;

// The topmost row of the part holding the case's green, or the part's end.
u32 top_green_row(const presented_frame& picture, region part)
{
    const u32 x0 = u32(part.left * float(picture.width)), x1 = u32(part.right * float(picture.width));
    const u32 y0 = u32(part.top * float(picture.height)), y1 = u32(part.bottom * float(picture.height));
    for (u32 y = y0; y < y1; ++y)
        for (u32 x = x0; x < x1; ++x) {
            const u8* p = &picture.rgb[(size_t(y) * picture.width + x) * 3];
            if (greener_than(p, medkit_margin))
                return y;
        }
    return y1;
}

// The runs of green pixels along row y of the part (gaps of a pixel or two
// of shading join a run).
u32 green_runs(const presented_frame& picture, region part, u32 y)
{
    const u32 x0 = u32(part.left * float(picture.width)), x1 = u32(part.right * float(picture.width));
    u32 runs = 0, gap = 3;
    for (u32 x = x0; x < x1; ++x) {
        const u8* p = &picture.rgb[(size_t(y) * picture.width + x) * 3];
        const bool green = greener_than(p, medkit_margin);
        if (green && gap >= 3)
            ++runs;
        gap = green ? 0 : gap + 1;
    }
    return runs;
}

bool capture_medkit()
{
    cplayer* hero = g_level->player() ? g_level->player()->dcast_cplayer() : nullptr;
    uobject* object = g_entities ? g_entities->e_find(str_shared(vfx::demo_carried_medkit_name)).get() : nullptr;
    medkit* kit = object ? object->dcast_medkit() : nullptr;
    if (!hero || !kit || !look_down_the_row()) {
        std::printf("frame_capture: the player carries no medkit\n");
        return false;
    }
    const u32 before = kit->units();
    // The case is up while the medkit holds its view model (lent for the
    // injection, given back after it).
    const auto held = [kit] { return kit->hud_item() != nullptr; };
    // The hands at rest first (the lighter put out just before goes back
    // down); a press the hands do not take is pressed again.
    inventory* carried = hero->player_inventory();
    auto* items = carried ? static_cast<inventory_player*>(carried) : nullptr;
    (void)vfx::demo_frames_until([items] { return items && items->global_idle(1, 0); }, 300);
    bool taken = false;
    for (int press = 0; press < 3 && !taken; ++press) {
        hero->health = vfx::demo_medkit_start_health;
        vfx::person_key(SDL_SCANCODE_Q, true);
        vfx::demo_frames_until([] { return false; }, 2);
        vfx::person_key(SDL_SCANCODE_Q, false);
        taken = vfx::demo_frames_until(held, 200);
    }
    // One frame more, so that the HUD has drawn the case it took up.
    int waited = 0;
    (void)vfx::demo_frames_until([&waited] { return waited++ == 1; }, 2);
    const bool up = taken && held();
    const bool captured = up && write_presented(in_frame_folder("medkit.png"), capture_presented());
    (void)vfx::demo_frames_until([&] { return kit->units() + 1 == before && !held(); }, 600);
    hero->health = 1;
    if (!captured) {
        std::printf("frame_capture: Q did not take the medkit into the hands (taken %d, %u of %u ampoules left)\n",
                    int(taken), kit->units(), before);
        return false;
    }
    const u32 top = top_green_row(s_presented, medkit_part);
    const u32 row = top + 3;
    const u32 runs = row < s_presented.height ? green_runs(s_presented, medkit_part, row) : 0;
    std::printf("frame_capture: the medkit's case in the hands shows %u ampoules (row %u; %u of %u full)\n", runs,
                row, before, medkit::ampoules);
    return runs == before;
}

// ---- the map ----
// The map key (M) takes the map into the hands; its page shows the level
// map picture. The way point set, the pointer turns toward it; the page
// with the one objective the level's script left on the map is "map.png",
// then that text is taken off for a frame of the bare page. Its check: the
// page's pixels the black text darkens against the bare page.
constexpr region map_page_part = {0.4f, 0.3f, 1.0f, 1.0f};
constexpr u32 least_text_pixels = 30;

u32 darkened_pixels(const presented_frame& before, const presented_frame& after, region part)
{
    if (before.width != after.width || before.height != after.height)
        return 0;
    const u32 x0 = u32(part.left * float(after.width)), x1 = u32(part.right * float(after.width));
    const u32 y0 = u32(part.top * float(after.height)), y1 = u32(part.bottom * float(after.height));
    u32 count = 0;
    for (u32 y = y0; y < y1; ++y)
        for (u32 x = x0; x < x1; ++x) {
            const size_t at = (size_t(y) * after.width + x) * 3;
            const int was = before.rgb[at] + before.rgb[at + 1] + before.rgb[at + 2];
            const int now = after.rgb[at] + after.rgb[at + 1] + after.rgb[at + 2];
            // The page is lit as the level's light falls on it (a dim grey
            // in the evening): a text pixel is under half the page's.
            count += was > 90 && now * 2 < was;
        }
    return count;
}

bool capture_map()
{
    player_map* map = vfx::demo_carried_map();
    if (!map || !look_down_the_row() || !vfx::demo_take_out_map(600)) {
        std::printf("frame_capture: the map key did not take the map out (state %u)\n",
                    map ? unsigned(map->current_state()) : 0u);
        return false;
    }
    (void)look_down_the_row();
    // The pointer turned toward the way point first, so that it stands
    // still through both frames.
    const float pointer = vfx::demo_point_map_to_way_point(300);
    // The page with what the level's script left on the map, then the bare
    // page to hold it against: the script's text taken off again.
    const auto page_texts = [map](u32 count) {
        return vfx::demo_frames_until([=] { return map->map_hud() && map->map_hud()->text_count() == count; }, 200);
    };
    const bool copied = vfx::demo_map_holds_the_scripts_text(*map) && page_texts(1);
    vfx::demo_frames_until([] { return false; }, 10);
    const bool captured = copied && write_presented(in_frame_folder("map.png"), capture_presented());
    const presented_frame written = s_presented;
    map->delete_wm_text(locale{.key = str_shared(vfx::demo_map_objective)});
    const bool cleared = page_texts(0);
    vfx::demo_frames_until([] { return false; }, 5);
    const bool bare = captured && cleared && capture_presented();
    const u32 text = bare ? darkened_pixels(s_presented, written, map_page_part) : 0;
    vfx::demo_clear_way_point();
    const bool away = vfx::demo_put_away_map(600);
    std::printf("frame_capture: the map's page %s its text (%u pixels darker than the bare page)%s\n",
                text >= least_text_pixels ? "shows" : "does not show", text, away ? "" : "; the map stayed out");
    if (std::isnan(pointer))
        std::printf("frame_capture: the map's pointer did not turn toward the way point\n");
    else
        std::printf("frame_capture: the map's pointer turned %.0f degrees toward the way point\n", pointer);
    return captured && away && text >= least_text_pixels && !std::isnan(pointer);
}

// A script's discharge block strikes a bolt from the statue to the
// ragdoll, behind the row of crates, living a few seconds (a stroke
// between two objects casts no light): the frame it is drawn in is
// written as "lightning.png" beside the pictures; true when the stroke was
// struck and the bolt brightens the picture.
bool capture_discharge()
{
    auto* environment = static_cast<cenvironment*>(g_environment);
    cenv_effect_lightning* strokes = environment ? environment->lightning_effect() : nullptr;
    if (!strokes || !capture_presented())
        return false;
    const presented_frame before = s_presented;
    vs::action_discharge block;
    block.model_name = str_shared("demo\\stroke");
    block.coloranim_name = str_shared("demo_glow");
    block.var_life_time_from = block.var_life_time_to = 2.5f;
    vs::entity_ref ends[2];
    const u16 ids[2] = {vfx::demo_statue_id, vfx::demo_ragdoll_id};
    vs::pin_output* pins[2] = {&block.from, &block.to};
    for (u32 i = 0; i < 2; ++i) {
        ends[i].e_set_target(ids[i]);
        vs::input_pins inputs;
        vs::collect_inputs(ends[i], inputs);
        if (inputs.empty() || !pins[i]->link(inputs[0])) {
            std::printf("frame_capture: the discharge block could not be aimed\n");
            return false;
        }
    }
    const u32 struck_before = strokes->stroke_count();
    block.link();
    block.do_activate();
    block.unlink();
    const bool struck = strokes->stroke_count() > struck_before;
    vfx::demo_frames_until([] { return false; }, 3);
    const bool captured = struck && write_presented(in_frame_folder("lightning.png"), capture_presented());
    const u32 brightened = captured ? brightened_pixels(before, s_presented) : 0;
    const bool shown = brightened >= least_streak_pixels;
    std::printf("frame_capture: the discharge block's bolt %s (%s, %u pixels brightened)\n",
                shown ? "shows" : "does not show", struck ? "struck" : "not struck", brightened);
    return shown;
}

inventory_item* held_item(const inventory_player& items)
{
    return items.active_item(0, 0, 0);
}

bool hands_idle_within(const inventory_player& items, int frames)
{
    return vfx::demo_frames_until([&items] { return items.global_idle(0, 1); }, frames);
}

// The key held down until the hands hold `slot` (at most 3000 frames),
// let go, and the hands left to end their steps.
bool press_for_slot(const inventory_player& items, SDL_Scancode key, u32 slot)
{
    vfx::person_key(key, true);
    const bool reached = vfx::demo_frames_until(
        [&items, slot] {
            const inventory_item* held = held_item(items);
            return held && held->item_slot() == slot;
        },
        3000);
    vfx::person_key(key, false);
    return reached && hands_idle_within(items, 3000);
}

// How far over its origin the view looks at a firearm lying on the floor.
constexpr float lying_firearm_top = 0.05f;

// Before the compass: the level's player walks to the abzac lying on the
// floor (the boxes were taken with E before), looks at it until the use
// prompt offers it and takes it with E held, as a person does. (The second
// rifle beside it is left lying: E held on it, with the abzac carried,
// draws the abzac and takes nothing.)
bool take_lying_firearm(chudmanager& hud, cplayer& player, const char* name)
{
    uobject* lying = named_object(name);
    if (!lying || !look_at_box(hud, player, *lying, 0, lying_firearm_top))
        return false;
    const bool taken = take_firearm_with_e(gtl::weak_ptr<uobject>(lying));
    std::printf("frame_capture: E held %s '%s'\n", taken ? "took" : "did not take", name);
    return taken;
}

bool take_the_abzac()
{
    chudmanager* hud = g_game->hud ? g_game->hud->dcast_chudmanager() : nullptr;
    uobject* body = g_level->player();
    cplayer* player = body ? body->dcast_cplayer() : nullptr;
    inventory* carried = made_player_inventory();
    const inventory_player* items = carried ? carried->dcast_inventory_player() : nullptr;
    if (!hud || !player || !items) {
        std::printf("frame_capture: the level's player carries no inventory\n");
        return false;
    }
    return hands_idle_within(*items, 3000) && take_lying_firearm(*hud, *player, "demo_abzac") &&
           hands_idle_within(*items, 3000);
}

// The HUD effects of that name in the state (running, or not yet finished).
u32 hud_effects_named(chudmanager& hud, const char* name, bool running)
{
    u32 count = 0;
    for (const ext_particles::item& each : hud.track_particles().effects())
        count += each.name == str_shared(name) &&
                 (running ? each.state == ext_particles::running : each.state != ext_particles::finished);
    return count;
}

// The level graph's HUD particle block, reached by its signal, plays
// vfx::demo_hud_particles_effect on the HUD, over the carried selection's
// "hud_frame.png" below.
bool play_the_hud_effect(chudmanager& hud)
{
    g_level->signal(str_shared(vfx::demo_hud_particles_signal), nullptr, 0);
    const bool started = vfx::demo_frames_until(
        [&hud] { return hud_effects_named(hud, vfx::demo_hud_particles_effect, true) > 0; }, 600);
    // The sparks take a few frames to fill their burst.
    vfx::demo_frames_until([] { return false; }, 10);
    std::printf("frame_capture: the level graph's HUD effect '%s' %s on the HUD\n", vfx::demo_hud_particles_effect,
                started ? "plays" : "does not play");
    return started;
}

// In the demo zone, the weapon selection opened again shows the weapons'
// silhouettes in their slots (the picked one brighter) and the cartridges
// and the money in the ammunition row, and the frame is written as
// "hud_frame.png" over the first one. A line says how many slots show a
// model and how many kinds the row shows.
bool capture_carried_selection(presented_frame& written)
{
    chudmanager* hud = g_game->hud ? g_game->hud->dcast_chudmanager() : nullptr;
    uobject* body = g_level->player();
    if (!hud || !made_player_inventory()) {
        std::printf("frame_capture: the level's player carries no inventory\n");
        return false;
    }
    const bool captured_before = capture_presented();
    const presented_frame before = s_presented;
    bool shown = false;
    u32 models = 0, weapons = 0, drawn = 0;
    float picked_grey = 0, other_grey = 0;
    {
        opened_selection opened(*hud);
        shown = opened.shown() && captured_before &&
                write_presented(in_frame_folder("hud_frame.png"), capture_presented());
        written = s_presented;
        cui_weapon::wpn_ribbon& ribbon = hud->weapon().weapons();
        const cui_weapon::wpn_slot* picked = ribbon.get_active_wpn_slot();
        for (u32 i = 0; i < ribbon.count; ++i) {
            const cui_weapon::wpn_slot& slot = ribbon.slots[i];
            uobject* object = slot.object.get();
            if (!object)
                continue;
            ++weapons;
            models += object->get_ui_entity_model() != nullptr;
            // The silhouette fills the slot's centre in the slot's grey:
            // the picked one white, the others dimmer.
            const float x = ui_item::screen_to_client_x(slot.position.x);
            const float y = ui_item::screen_to_client_y(slot.position.y);
            const mean_rgb centre = mean_of(s_presented, around(x, y, 4, 4));
            const bool grey = std::fabs(centre.r - centre.b) < 12 && centre.r > 100;
            drawn += grey;
            (&slot == picked ? picked_grey : other_grey) = centre.r;
        }
    }
    const bool brighter = picked_grey > other_grey + 20;
    u32 present[cui_weapon::ammo_ribbon::max_slots];
    const u32 kinds = hud->weapon().ammunition().present_slots(body->dcast_human(), present);
    std::printf("frame_capture: the weapon selection carries %u weapons, %u with their models, %u drawn in their slots "
                "(%s: %.0f over %.0f), and %u ammunition kinds\n",
                weapons, models, drawn, brighter ? "the picked one brighter" : "the picked one not brighter",
                double(picked_grey), double(other_grey), kinds);
    // The abzac's cartridges taken with E go into the firearms; the rifle
    // cartridges and the money stay carried, and the row shows the kinds
    // the class allows.
    return shown && weapons >= 2 && models == weapons && drawn == weapons && brighter && kinds >= 2;
}

// ---- the weapon switched by key 2 ----
// After the carried selection the player carries the level's firearms too:
// key 2 ("wpn_3" of the default bindings), pressed as a person presses it
// and held until the hands hold the first primary's slot, puts the
// firearm in the hands away and draws the one of slot 2. Once the hands
// are idle the view down the row is written as "switch.png"; the second
// firearm must be in the hands (another item than before, of slot 2) and
// its view model must show (as held_firearm_shown judges the first).
bool capture_switch()
{
    inventory* carried = made_player_inventory();
    const inventory_player* items = carried ? carried->dcast_inventory_player() : nullptr;
    if (!items || !hands_idle_within(*items, 3000)) {
        std::printf("frame_capture: the player's hands are not idle before key 2\n");
        return false;
    }
    // Key 2 from slot 2 goes back to slot 1: the first key is 1 then.
    if (const inventory_item* held = held_item(*items); held && held->item_slot() == eslot::primary_1)
        (void)press_for_slot(*items, SDL_SCANCODE_1, eslot::secondary);
    inventory_item* before = held_item(*items);
    const bool switched = press_for_slot(*items, SDL_SCANCODE_2, eslot::primary_1);
    inventory_item* after = held_item(*items);
    const bool other = after && after != before && after->item_slot() == eslot::primary_1;
    uobject* from = before ? before->item_object() : nullptr;
    uobject* to = after ? after->item_object() : nullptr;
    const weapon* gun = to ? to->dcast_weapon() : nullptr;
    (void)look_down_the_row();
    vfx::demo_frames_until([] { return false; }, 10);
    const bool captured = switched && other && write_presented(in_frame_folder("switch.png"), capture_presented());
    std::printf("frame_capture: key 2 %s (from '%s' to '%s')\n",
                captured ? "drew the second firearm" : "did not draw the second firearm",
                from ? from->name().c_str() : "nothing", to ? to->name().c_str() : "nothing");
    return captured && held_firearm_shown(gun, s_presented);
}

// ---- the stuck arrow ----
// The player takes the demo's arrows and, standing beside the row, throws
// one at the last crate's far side; it is put into the crate up to its
// point, and the view down the row is written as "arrow.png": the shaft
// (behind the arrow's origin) sticks out of the crate. The pixels round
// the shaft's middle, projected into the view, against the same view
// before the throw: true when enough of them changed.
constexpr u32 least_arrow_pixels = 20;
// A pixel counts as changed between two pictures when the sum of its
// channels' changes reaches this.
constexpr int least_pixel_change = 30;

bool pixel_changed(const presented_frame& before, const presented_frame& after, u32 x, u32 y)
{
    const size_t i = (size_t(y) * after.width + x) * 3;
    int change = 0;
    for (u32 c = 0; c < 3; ++c)
        change += std::abs(int(after.rgb[i + c]) - int(before.rgb[i + c]));
    return change >= least_pixel_change;
}

u32 changed_pixels(const presented_frame& before, const presented_frame& after, region part)
{
    if (before.rgb.size() != after.rgb.size() || after.width == 0)
        return 0;
    const u32 x0 = u32(std::clamp(part.left, 0.0f, 1.0f) * float(after.width));
    const u32 x1 = u32(std::clamp(part.right, 0.0f, 1.0f) * float(after.width));
    const u32 y0 = u32(std::clamp(part.top, 0.0f, 1.0f) * float(after.height));
    const u32 y1 = u32(std::clamp(part.bottom, 0.0f, 1.0f) * float(after.height));
    u32 count = 0;
    for (u32 y = y0; y < y1; ++y)
        for (u32 x = x0; x < x1; ++x)
            count += pixel_changed(before, after, x, y) ? 1 : 0;
    return count;
}

// The point's place in the picture (0 .. 1 each way) through the engine's
// camera with the frame's 60-degree vertical field (or the one whose half
// has the tangent `half_field_tan`); false behind the eye.
bool picture_point(const _vector& point, float aspect, float& x, float& y, float half_field_tan)
{
    const engine_camera& camera = engine.camera();
    const _vector& d = camera.direction;
    const _vector r = right_of(d);
    // The view's up: across the right and the direction, upward.
    _vector u = {d.y * r.z - d.z * r.y, d.z * r.x - d.x * r.z, d.x * r.y - d.y * r.x, 0};
    if (u.y < 0)
        u = {-u.x, -u.y, -u.z, 0};
    const _vector v = {point.x - camera.position.x, point.y - camera.position.y, point.z - camera.position.z, 0};
    const float depth = v.x * d.x + v.y * d.y + v.z * d.z;
    if (depth <= 0)
        return false;
    const float t = half_field_tan;
    x = 0.5f + 0.5f * (v.x * r.x + v.y * r.y + v.z * r.z) / (depth * t * aspect);
    y = 0.5f - 0.5f * (v.x * u.x + v.y * u.y + v.z * u.z) / (depth * t);
    return true;
}

// ---- the compass on the hand ----
// The level's graph hangs the HUD prop, a strapped-on compass, at the demo
// arms' hand locator while the player stands in the demo zone, and on the
// player's exit takes it off the HUD ("deactivate") and moves it back under
// the floor. The player first stands outside the zone looking along it:
// the compass hangs nowhere, and the weapon selection is shown over the view
// once (the picture without the compass). Then the player steps into the zone
// along its view and the carried selection's "hud_frame.png"
// (capture_carried_selection) is taken with the compass on the hand.
constexpr float compass_outside[3] = {vfx::demo_zone_position[0], 0, vfx::demo_zone_position[2] - 2.4f};
constexpr float compass_inside[3] = {vfx::demo_zone_position[0], 0, vfx::demo_zone_position[2] - 0.4f};
// The inner part of the dial's disc (of its radius) whose pixels are
// compared: most of them must change when the compass is put on, and again
// when it is taken off, and the dial must show with some pixels. (The
// pictures before and after are not compared with each other: the carried
// selection between them changes the firearm in the hands, which moves the
// hand a few pixels.)
constexpr float dial_sample_radius = 0.8f;
constexpr float dial_changed = 0.6f;
constexpr u32 least_dial_pixels = 40;

std::atomic<int> s_hud_attached_lines{0};

void count_hud_attached_lines(const char* line)
{
    if (std::strstr(line, vfx::demo_hud_attached_line))
        ++s_hud_attached_lines;
}

struct compass_views {
    presented_frame outside;
    bool off_outside = false;
    bool hung_inside = false;
};

// The level's player walks on its keys to `at` and looks along +z, level
// (along z first: from the row's near end the walk passes south of the
// zone, not through it), and frames until the HUD has settled after the
// step.
void stand_looking_along_the_zone(const float (&at)[3])
{
    if (!vfx::person_walk_to(at[0], at[2], true))
        std::printf("frame_capture: the player did not walk to (%.2f, %.2f) by the demo zone\n", double(at[0]),
                    double(at[2]));
    vfx::demo_frames_until([] { return false; }, 30);
}

uobject* demo_compass() { return g_entities->e_find(vfx::demo_hud_prop_id).get(); }

compass_views step_into_the_demo_zone(chudmanager& hud)
{
    compass_views views;
    log_add_callback(count_hud_attached_lines);
    stand_looking_along_the_zone(compass_outside);
    const uobject* compass = demo_compass();
    views.off_outside = compass && !hud.hud_items().attached(compass) && s_hud_attached_lines.load() == 0;
    {
        opened_selection opened(hud);
        if (opened.shown() && capture_presented())
            views.outside = s_presented;
    }
    stand_looking_along_the_zone(compass_inside);
    views.hung_inside = vfx::demo_frames_until([&] { return hud.hud_items().attached(demo_compass()) != nullptr; }, 200);
    vfx::demo_frames_until([] { return false; }, 10);
    return views;
}

// The point's place in the picture through the hud models' projection,
// which draws the compass with the arms.
bool hud_picture_point(const _vector& point, float aspect, float& x, float& y)
{
    const float hud_field = engine.hud_fov() * engine.camera().fov;
    return picture_point(point, aspect, x, y, std::tan(hud_field * float(M_PI) / 360));
}

// The compass's dial as a picture shows it: its middle and the radii of its
// cream disc across the hand and along the arm, each projected from where
// the compass hangs through the hud models' camera (picture units).
struct dial_in_picture {
    float x = 0, y = 0;
    float across[2] = {}, along[2] = {};
};

// A point of the compass's own frame (hud_prop_writer.h) in the world, the
// compass hanging at `hung`.
_vector on_the_compass(const _matrix& hung, const std::array<float, 3>& in_compass)
{
    const std::array<float, 3> v = vfx::demo_arm_in_hud(in_compass, false);
    return {hung.c.x + v[0] * hung.i.x + v[1] * hung.j.x + v[2] * hung.k.x,
            hung.c.y + v[0] * hung.i.y + v[1] * hung.j.y + v[2] * hung.k.y,
            hung.c.z + v[0] * hung.i.z + v[1] * hung.j.z + v[2] * hung.k.z, 1};
}

// False when the dial's middle is behind the eye or near the picture's edge.
bool project_dial(const _matrix& hung, float aspect, dial_in_picture& dial)
{
    const std::array<float, 3>& c = vfx::demo_compass_dial_centre;
    const float r = vfx::demo_compass_dial_radius;
    float across_x = 0, across_y = 0, along_x = 0, along_y = 0;
    const bool seen = hud_picture_point(on_the_compass(hung, c), aspect, dial.x, dial.y) &&
                      hud_picture_point(on_the_compass(hung, {c[0] + r, c[1], c[2]}), aspect, across_x, across_y) &&
                      hud_picture_point(on_the_compass(hung, {c[0], c[1], c[2] + r}), aspect, along_x, along_y);
    dial.across[0] = across_x - dial.x, dial.across[1] = across_y - dial.y;
    dial.along[0] = along_x - dial.x, dial.along[1] = along_y - dial.y;
    return seen && dial.x > 0.05f && dial.x < 0.95f && dial.y > 0.05f && dial.y < 0.95f;
}

struct dial_change {
    u32 changed = 0, pixels = 0;
};

// The pixels within dial_sample_radius of the projected disc, and how many
// of them changed between the two pictures.
dial_change changed_on_the_dial(const presented_frame& before, const presented_frame& after, const dial_in_picture& dial)
{
    dial_change change;
    const float det = dial.across[0] * dial.along[1] - dial.along[0] * dial.across[1];
    if (before.rgb.size() != after.rgb.size() || after.width == 0 || std::fabs(det) < 1e-9f)
        return change;
    const float w = float(after.width), h = float(after.height);
    const float reach_x = std::fabs(dial.across[0]) + std::fabs(dial.along[0]);
    const float reach_y = std::fabs(dial.across[1]) + std::fabs(dial.along[1]);
    const u32 x0 = u32(std::clamp(dial.x - reach_x, 0.0f, 1.0f) * w), x1 = u32(std::clamp(dial.x + reach_x, 0.0f, 1.0f) * w);
    const u32 y0 = u32(std::clamp(dial.y - reach_y, 0.0f, 1.0f) * h), y1 = u32(std::clamp(dial.y + reach_y, 0.0f, 1.0f) * h);
    for (u32 y = y0; y < y1; ++y)
        for (u32 x = x0; x < x1; ++x) {
            // The pixel's offset as (u across + v along) in the disc's radii.
            const float dx = (float(x) + 0.5f) / w - dial.x, dy = (float(y) + 0.5f) / h - dial.y;
            const float u = (dx * dial.along[1] - dial.along[0] * dy) / det;
            const float v = (dial.across[0] * dy - dx * dial.across[1]) / det;
            if (u * u + v * v > dial_sample_radius * dial_sample_radius)
                continue;
            ++change.pixels;
            change.changed += pixel_changed(before, after, x, y) ? 1 : 0;
        }
    return change;
}

// In "hud_frame.png" the compass hangs at the locator itself (its world
// transform the locator's, 1 mm at most apart) and most of its dial's
// pixels, where the dial projects from the compass's transform, differ from
// the picture outside the zone. Then the player steps out along its view:
// the graph's "deactivate" takes it off the HUD, its move puts it back
// under the floor, where it stays, and most of the dial's pixels change
// again, the dial gone from the picture.
bool hud_prop_shown_until_deactivated(const compass_views& views, const presented_frame& hud_frame)
{
    chudmanager* hud = g_game->hud ? g_game->hud->dcast_chudmanager() : nullptr;
    uobject* compass = demo_compass();
    const uobject* logic = g_entities->e_find(vfx::demo_logic_id).get();
    vs::core* graph = logic ? logic->vs_vs() : nullptr;
    const s16 index = vfx::demo_hud_attach_block();
    if (!hud || !compass || !graph || index < 0 || u32(index) >= graph->blocks().size()) {
        log_rem_callback(count_hud_attached_lines);
        std::printf("frame_capture: the level has no HUD prop hung by its graph\n");
        return false;
    }
    const chud_item_registry::hud_attach* record = hud->hud_items().attached(compass);
    const bool hung = views.hung_inside && record && record->locator == str_shared(vfx::demo_hud_point);
    _matrix locator;
    _vector at_locator = {0, 0, 0, 1};
    if (hud->hud_items().calc_attach_matrix(locator, str_shared(vfx::demo_hud_point), m43f_identity)) {
        _matrix view;
        make_hud_view_proj(view);
        at_locator = locator.c;
        xform44p(view, at_locator);
    }
    const _vector& c = compass->xform.c;
    const float apart = std::sqrt((c.x - at_locator.x) * (c.x - at_locator.x) + (c.y - at_locator.y) * (c.y - at_locator.y) +
                                  (c.z - at_locator.z) * (c.z - at_locator.z));
    const float aspect = float(hud_frame.width) / float(std::max(1u, hud_frame.height));
    dial_in_picture dial;
    const bool in_view = project_dial(compass->xform, aspect, dial);
    const presented_frame& outside = views.outside.width ? views.outside : hud_frame;
    const dial_change with = in_view ? changed_on_the_dial(outside, hud_frame, dial) : dial_change{};
    stand_looking_along_the_zone(compass_outside);
    const bool forgotten = vfx::demo_frames_until([&] { return !hud->hud_items().attached(compass); }, 200);
    const auto at_rest = [compass] {
        const _vector& p = compass->xform.c;
        return std::fabs(p.x - vfx::demo_hud_prop_rest[0]) + std::fabs(p.y - vfx::demo_hud_prop_rest[1]) +
                   std::fabs(p.z - vfx::demo_hud_prop_rest[2]) <
               0.001f;
    };
    const bool put_away = vfx::demo_frames_until(at_rest, 200);
    dial_change gone;
    {
        opened_selection opened(*hud);
        if (opened.shown() && capture_presented())
            gone = changed_on_the_dial(hud_frame, s_presented, dial);
    }
    const bool stays = put_away && at_rest();
    log_rem_callback(count_hud_attached_lines);
    const int attached_lines = s_hud_attached_lines.load();
    const bool dial_shown = with.pixels >= least_dial_pixels && float(with.changed) >= dial_changed * float(with.pixels) &&
                            float(gone.changed) >= dial_changed * float(gone.pixels);
    const bool shown = views.off_outside && hung && apart < 0.001f && in_view && dial_shown && attached_lines == 1;
    std::printf("frame_capture: the HUD prop %s at '%s' in hud_frame.png (the compass off outside the demo zone: %s; "
                "hung on the step in, '%s' %d time(s); %.4f m from the locator; its dial at %.3f %.3f, %u of its %u "
                "pixels changed from outside the zone, %u on the step out); deactivated, the HUD %s it%s\n",
                shown ? "shows" : "does not show", vfx::demo_hud_point, views.off_outside ? "yes" : "no",
                vfx::demo_hud_attached_line, attached_lines, double(apart), double(dial.x), double(dial.y), with.changed,
                with.pixels, gone.changed, forgotten ? "forgot" : "kept",
                stays ? " and it stays put aside" : ", not put back under the floor");
    return shown && forgotten && stays;
}

// The player at `at` looking west, its view tilted to `target`.
void aim_west_at(cplayer& player, const _vector& at, const _vector& target)
{
    _matrix place = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {at.x, at.y, at.z, 1}};
    player.force_transform(place, 0);
    player.head_angles(0, -float(M_PI) / 2, 0);
    vfx::demo_frames_until([] { return false; }, 5);
    _vector eye, look;
    player.fire_params(eye, look);
    const _vector want = unit_between(eye, target);
    float pitch = std::asin(std::clamp(want.y, -1.0f, 1.0f));
    player.head_angles(pitch, -float(M_PI) / 2, 0);
    vfx::demo_frames_until([] { return false; }, 5);
    player.fire_params(eye, look);
    // The head's pitch may count downward: then the other sign.
    if ((look.y < 0) != (want.y < 0)) {
        pitch = -pitch;
        player.head_angles(pitch, -float(M_PI) / 2, 0);
        vfx::demo_frames_until([] { return false; }, 5);
    }
}

bool capture_stuck_arrow()
{
    uobject* found = g_entities ? g_entities->e_find(str_shared("demo_arrows")).get() : nullptr;
    arrow* shaft = found ? found->dcast_arrow() : nullptr;
    uobject* body = g_level->player();
    cplayer* player = body ? body->dcast_cplayer() : nullptr;
    inventory* items = player ? player->player_inventory() : nullptr;
    if (!shaft || !items) {
        std::printf("frame_capture: no demo arrows or player inventory for the stuck arrow\n");
        return false;
    }
    if (!look_down_the_row())
        return false;
    vfx::demo_frames_until([] { return false; }, 10);
    if (!capture_presented())
        return false;
    const presented_frame before = s_presented;
    items->take_task(shaft);
    if (!vfx::demo_frames_until([&] { return shaft->parent.get() == body; }, 200)) {
        std::printf("frame_capture: the player did not take the demo arrows\n");
        return false;
    }
    const float crate_x = vfx::demo_row_position[0] + vfx::demo_row_spacing * 3;
    aim_west_at(*player, {crate_x + 3, 0, vfx::demo_row_position[2], 1}, {crate_x, 0.5f, vfx::demo_row_position[2], 1});
    shaft->throw_me(uobject::object_ref(body), 40, true);
    const bool pinned =
        vfx::demo_frames_until([&] { return shaft->parent.get() == nullptr; }, 200) &&
        vfx::demo_frames_until([&] { return shaft->missile_state() == missile_weapon::ms_rest; }, 2000) &&
        vfx::demo_frames_until([&]() -> bool { return shaft->pinned_to_static; }, 2000);
    if (!look_down_the_row())
        return false;
    vfx::demo_frames_until([] { return false; }, 10);
    const bool captured = write_presented(in_frame_folder("arrow.png"), capture_presented());
    const float half = vfx::demo_arrow_length * 0.5f;
    const _vector middle = {shaft->xform.c.x - shaft->xform.k.x * half, shaft->xform.c.y - shaft->xform.k.y * half,
                            shaft->xform.c.z - shaft->xform.k.z * half, 1};
    float x = 0, y = 0;
    const float aspect = float(s_presented.width) / float(std::max(1u, s_presented.height));
    const bool in_view = captured && picture_point(middle, aspect, x, y);
    const u32 changed =
        in_view ? changed_pixels(before, s_presented, {x - 0.05f, y - 0.05f, x + 0.05f, y + 0.05f}) : 0;
    const bool shown = pinned && changed >= least_arrow_pixels;
    std::printf("frame_capture: the stuck arrow %s (%s at %.2f %.2f %.2f, %u pixels changed round %.2f %.2f)\n",
                shown ? "shows in the crate" : "does not show", pinned ? "pinned" : "not pinned",
                double(shaft->xform.c.x), double(shaft->xform.c.y), double(shaft->xform.c.z), changed, double(x),
                double(y));
    return shown;
}

// ---- the turnable stand ----
// The person walks to 1.4 m south of the demo stand, looks down at its
// yoke and presses E: the stand's graph mounts the player, turns the
// stand left by demo_stand_speed for demo_stand_turn_ms and lets it go.
// Looking the same way again, "stand.png" (beside "stand_before.png")
// shows the yoke's arm swung left: its bone carries the stand's angle (the
// "kulemet_yaw" sequence plays it) and the pixels round the arm changed
// against the view before the use.
constexpr float stand_view_pitch = 0.5f, stand_view_distance = 1.4f;
// The middle of the yoke's arm on the stand's model (demo_stand's mesh).
constexpr float stand_arm_at[3] = {0, 1.18f, 0.45f};
constexpr u32 least_stand_pixels = 100;
constexpr int stand_use_frames = 3000;

std::atomic<int> s_stand_free{0};

void count_stand_free(const char* line)
{
    if (std::strstr(line, vfx::demo_stand_free_line))
        ++s_stand_free;
}

// The yoke bone's heading on the stand (degrees), read as the engine reads
// a locator's forward axis.
float yoke_heading(const station_stand& stand)
{
    const uskeleton::skeleton* bones = stand.skeleton();
    if (!bones)
        return 0;
    const _matrix yoke = matrix4::from_43T(bones->attp_transform(1, 0));
    return std::atan2(yoke.k.x, yoke.k.z) * 180 / 3.1415927f;
}

bool look_at_the_stand(const station_stand& stand)
{
    if (!vfx::person_walk_to(stand.xform.c.x, stand.xform.c.z - stand_view_distance, true))
        return false;
    if (!vfx::person_turn_to({0, stand_view_pitch}, 0.002f))
        return false;
    vfx::demo_frames_until([] { return false; }, 10);
    return capture_presented();
}

// E at the stand, then the wait until its graph has let the player go.
bool use_the_stand(station_stand& stand)
{
    s_stand_free = 0;
    log_add_callback(count_stand_free);
    for (int tries = 0; tries < 3 && !stand.active && s_stand_free.load() == 0; ++tries) {
        vfx::person_tap(SDL_SCANCODE_E, 2);
        (void)vfx::demo_frames_until([&stand] { return stand.active || s_stand_free.load() > 0; }, 200);
    }
    const bool freed = vfx::demo_frames_until([] { return s_stand_free.load() > 0; }, stand_use_frames) &&
                       vfx::demo_frames_until([&stand] { return !stand.active && stand.children.empty(); }, 200);
    log_rem_callback(count_stand_free);
    if (!freed)
        std::printf("frame_capture: the stand's use did not end (state %u)\n", stand.state);
    return freed;
}

bool capture_stand()
{
    uobject* found = g_entities ? g_entities->e_find(str_shared(vfx::demo_stand_name)).get() : nullptr;
    station_stand* stand = found ? found->dcast_station_stand() : nullptr;
    if (!stand) {
        std::printf("frame_capture: no demo stand\n");
        return false;
    }
    if (!look_at_the_stand(*stand) || !write_presented(in_frame_folder("stand_before.png"), true))
        return false;
    const presented_frame before = s_presented;
    const float yaw_before = stand->yaw, heading_before = yoke_heading(*stand);
    if (!use_the_stand(*stand) || !look_at_the_stand(*stand))
        return false;
    const bool captured = write_presented(in_frame_folder("stand.png"), true);
    const _vector arm =
        object_math::transform_point(stand->xform, stand_arm_at[0], stand_arm_at[1], stand_arm_at[2], 1);
    float x = 0, y = 0;
    const float aspect = float(s_presented.width) / float(std::max(1u, s_presented.height));
    const bool in_view = captured && picture_point(arm, aspect, x, y);
    const u32 changed =
        in_view ? changed_pixels(before, s_presented, {x - 0.15f, y - 0.15f, x + 0.15f, y + 0.15f}) : 0;
    // The heading grows to the right: a left turn takes it down.
    const float turned = stand->yaw - yaw_before, swung_left = heading_before - yoke_heading(*stand);
    const bool shown = turned > 1 && std::fabs(swung_left - turned) < 3 && changed >= least_stand_pixels;
    std::printf("frame_capture: the stand %s (turned %.1f degrees to %.1f, its yoke swung %.1f left, %u pixels "
                "changed round %.2f %.2f)\n",
                shown ? "shows its yoke turned" : "does not show its turn", double(turned), double(stand->yaw),
                double(swung_left), changed, double(x), double(y));
    return shown;
}

// ---- the armed soldiers ----
// The player stands 6 m before soldier A (right of the row of crates),
// looking past it toward soldier B by the far wall; "npc.png" shows both
// upright: the uniform's green fills the middle of each one's chest
// (projected through the camera). Then the player shoots soldier A dead
// as a person shoots: the mouse aims at the middle of its body, the left
// button is pressed until the rifle fired and let go, the aim taken again
// after each recoil, and R loads an empty magazine. "npc_dead.png", the
// same view once the ragdoll rests (demo/npc/demo_soldiers.h), shows it
// lying: its chest region lost its green and the floor round its feet,
// below its knees, has it.
constexpr u32 least_soldier_pixels = 12;
constexpr u32 most_soldier_presses = 120;
constexpr int shot_frames = 60;
constexpr int soldier_rest_frames = 3000;

struct button_shots {
    u32 presses = 0, fired = 0, hits = 0;
};

// One press of the left button at the soldier's middle: the rifle's round
// awaited, and a few frames for the bullet to land. An empty magazine is
// loaded by R first.
void press_at(human& soldier, weapon& gun, button_shots& shots)
{
    if (gun.ammo_loaded() == 0) {
        vfx::person_tap(SDL_SCANCODE_R, 2);
        (void)vfx::demo_frames_until([&gun] { return gun.ammo_loaded() > 0 && gun.current_state() == 0; }, 2000);
    }
    look_at({soldier.xform.c.x, soldier.center().y, soldier.xform.c.z, 1});
    const float health = soldier.health;
    const u32 loaded = gun.ammo_loaded();
    vfx::person_button(SDL_BUTTON_LEFT, true);
    (void)vfx::demo_frames_until([&gun, loaded] { return gun.ammo_loaded() < loaded; }, shot_frames);
    vfx::person_button(SDL_BUTTON_LEFT, false);
    vfx::demo_frames_until([] { return false; }, 3);
    ++shots.presses;
    shots.fired += loaded > gun.ammo_loaded() ? loaded - gun.ammo_loaded() : 0;
    shots.hits += soldier.health < health;
    if (!soldier.is_alive() && !(soldier.health < health))
        std::printf("frame_capture: soldier A died on a press whose hit did not lower its health (%g, before %g)\n",
                    double(soldier.health), double(health));
}

// The left button pressed at the soldier until it dies or the presses run
// out, then frames until its ragdoll rests.
vfx::demo_soldier_shot shoot_by_button(human& soldier, button_shots& shots)
{
    vfx::demo_soldier_shot shot;
    human* body = g_level->player() ? g_level->player()->dcast_human() : nullptr;
    weapon* gun = body ? body->active_weapon(0) : nullptr;
    if (!gun) {
        std::printf("frame_capture: the player holds no firearm to shoot soldier A with\n");
        return shot;
    }
    while (soldier.is_alive() && shots.presses < most_soldier_presses)
        press_at(soldier, *gun, shots);
    shot.fired = shots.fired;
    shot.hits = shots.hits;
    shot.died = !soldier.is_alive();
    if (shot.died)
        vfx::demo_soldier_rests(soldier, vfx::demo_frame, soldier_rest_frames, shot);
    return shot;
}

// The uniform's green, lit or in shade (the floor, walls, crates and sky
// are none).
bool uniform_pixel(const presented_frame& frame, u32 x, u32 y)
{
    const u8* p = &frame.rgb[(size_t(y) * frame.width + x) * 3];
    return p[1] >= 30 && 2 * p[1] > 3 * p[0] && 4 * p[1] > 5 * p[2];
}

// The uniform's pixels in the box `half_w` x `half_h` (fractions of the
// picture) round the point's projection; 0 when it is behind the eye.
u32 green_round(const presented_frame& frame, const _vector& point, float half_w, float half_h)
{
    float x = 0, y = 0;
    const float aspect = float(frame.width) / float(std::max(1u, frame.height));
    if (!picture_point(point, aspect, x, y))
        return 0;
    const auto col = [&](float f) { return u32(std::clamp(f, 0.0f, 1.0f) * float(frame.width)); };
    const auto row = [&](float f) { return u32(std::clamp(f, 0.0f, 1.0f) * float(frame.height)); };
    u32 count = 0;
    for (u32 r = row(y - half_h); r < row(y + half_h); ++r)
        for (u32 c = col(x - half_w); c < col(x + half_w); ++c)
            count += uniform_pixel(frame, c, r);
    return count;
}

_vector above(const _matrix& at, float height) { return {at.c.x, height, at.c.z, 1}; }

// ---- soldier A's eye ----
// Before it is shot, the view rides soldier A's head for 2 s, as the hall's
// script asks, and leaves it keeping the view's heading
// (demo/npc/demo_npc_eye.h). "npc_eye.png", taken once the view is there,
// is the hall from A's eye with the player's body (the soldier's, which it
// wears meanwhile) before it: the uniform's green round the player's chest
// against the same view with the body hidden. The program fails
// unless the body shows there and the view sat at A's head.
constexpr u32 npc_eye_hold_ms = 2000;
constexpr float most_eye_to_head = 0.6f;

struct eye_picture {
    bool written = false;
    u32 chest = 0, without = 0;
};
eye_picture s_eye_picture;

u32 green_at_the_players_chest()
{
    const uobject* body = g_level->player();
    return body ? green_round(s_presented, above(body->xform, 1.3f), 0.02f, 0.04f) : 0;
}

// The picture with the body drawn, then the same view with the body hidden
// (the third-person counter lowered for a few frames).
bool capture_npc_eye_picture()
{
    uobject* body = g_level->player();
    cplayer* player = body ? body->dcast_cplayer() : nullptr;
    if (!player)
        return false;
    s_eye_picture.written = write_presented(in_frame_folder("npc_eye.png"), capture_presented());
    s_eye_picture.chest = s_eye_picture.written ? green_at_the_players_chest() : 0;
    --player->third_person_view;
    vfx::demo_frames_until([] { return false; }, 3);
    s_eye_picture.without = capture_presented() ? green_at_the_players_chest() : 0;
    ++player->third_person_view;
    return s_eye_picture.written;
}

bool capture_npc_eye(human& a)
{
    s_eye_picture = {};
    const vfx::demo_npc_eye eye = vfx::ride_soldier_eye(a, look_at, capture_npc_eye_picture, npc_eye_hold_ms, 600);
    const u32 with = s_eye_picture.chest, without = s_eye_picture.without;
    const bool shown = with >= least_soldier_pixels && with > 2 * without;
    const bool at_eye = eye.attached && eye.eye_to_head <= most_eye_to_head;
    std::printf("frame_capture: npc_eye.png %s from soldier A's eye (the view %.2f m from its head; green at the "
                "player's chest %u, %u with the body hidden); the detach %s the view's heading (%.3f rad off)\n",
                shown && at_eye ? "shows the player" : "does not show the player", double(eye.eye_to_head), with,
                without, eye.detached ? "kept" : "did not keep", double(eye.heading_kept));
    return shown && at_eye && eye.detached && eye.heading_kept < 0.05f;
}

bool capture_soldiers()
{
    human* a = vfx::demo_soldier("demo_soldier_a");
    human* b = vfx::demo_soldier("demo_soldier_b");
    uobject* body = g_level->player();
    cplayer* player = body ? body->dcast_cplayer() : nullptr;
    if (!a || !b || !player || !a->is_alive()) {
        std::printf("frame_capture: no living demo soldiers or player for the soldiers' pictures\n");
        return false;
    }
    // Back from the row's near end first, then along the open floor south
    // of the demo zone, to a place picked by where soldier A was put: the
    // level's graph walks it to its far cover meanwhile, 3.5 m ahead of
    // that place, where it stands.
    const float* placed = vfx::demo_soldier_a_position;
    if (!vfx::person_walk_to(placed[0] + 3, placed[2] - 6, true)) {
        std::printf("frame_capture: the player did not walk to its place before the soldiers\n");
        return false;
    }
    const _matrix a_place = a->xform;
    const auto view = [&] {
        look_at({(a_place.c.x + b->xform.c.x) / 2, 1.0f, (a_place.c.z + b->xform.c.z) / 2, 1});
        vfx::demo_frames_until([] { return false; }, 10);
    };
    view();
    const bool alive_written = write_presented(in_frame_folder("npc.png"), capture_presented());
    const presented_frame alive = s_presented;
    const u32 a_chest = alive_written ? green_round(alive, above(a_place, 1.3f), 0.01f, 0.02f) : 0;
    const u32 b_chest = alive_written ? green_round(alive, above(b->xform, 1.3f), 0.006f, 0.012f) : 0;
    const bool upright = a_chest >= least_soldier_pixels && b_chest >= least_soldier_pixels / 2;
    const bool eye_shown = capture_npc_eye(*a);
    // The sun's shadow passes are left out while the ragdoll falls: the
    // software rasterizer the checks run on stalls for minutes on a
    // skinned box face it sees edge-on.
    console()->execute("r_sun 0");
    button_shots shots;
    const vfx::demo_soldier_shot shot = shoot_by_button(*a, shots);
    console()->execute("r_sun 1");
    view();
    const bool dead_written = write_presented(in_frame_folder("npc_dead.png"), capture_presented());
    const u32 a_chest_dead = dead_written ? green_round(s_presented, above(a_place, 1.3f), 0.01f, 0.02f) : 0;
    const u32 a_low = dead_written ? green_round(s_presented, above(a->xform, 0.2f), 0.08f, 0.03f) : 0;
    // Half of the chest's green gone: a limb of the ragdoll may rest raised
    // into the round where the chest stood.
    const bool lying = shot.died && shot.resting && a_chest_dead * 2 < a_chest && a_low >= least_soldier_pixels;
    std::printf("frame_capture: the soldiers %s (green at A's chest %u, at B's %u); the left button shot soldier A, "
                "which %s (%u presses, %u rounds, %u hits: green at its chest %u, below its knees %u)\n",
                upright ? "stand upright" : "do not show upright", a_chest, b_chest,
                lying ? "lies dead" : "does not show lying", shots.presses, shots.fired, shots.hits, a_chest_dead,
                a_low);
    if (!lying)
        std::printf("frame_capture: soldier A %s, its ragdoll %s at %.2f m\n", shot.died ? "died" : "lives",
                    shot.resting ? "rests" : "does not rest", double(shot.rest_height));
    return upright && eye_shown && lying;
}

// ---- soldier B's fight ----
// The player walks on its own key (W, its head turned toward each mark as a
// person turns with the mouse) from the row's start past the hall's middle
// into soldier B's view, 6 m before it and off its forward axis, and looks
// at it. B's brain takes the player as its enemy, turns to the camera,
// loads its rifle and fires. Once it stands loaded and turned, its bursts
// are watched in slow motion: a frame drawing the shot's flash must be
// brighter round B's rifle than the last frame that drew no effect, and the
// frame brightest there is "npc_fight.png", with the tracers drawn toward
// the camera counted. The player wears the soldier's body for the fight
// (the level's player has none), so that B's bullets hurt it and the HUD
// marks their hits; it is kept alive meanwhile, and put back where it
// stood, looking where it looked, without the body, after.
constexpr float npc_fight_distance = 6;
constexpr float npc_fight_angle = 0.35f;
// Where the walk turns: clear of the statue and the proc body.
constexpr float npc_fight_waypoint[2] = {4, 10};
// Nearer than this (m) a mark of the walk is reached.
constexpr float npc_walk_reach = 0.5f;
// B stands turned to the player within this (rad).
constexpr float npc_turned = 0.25f;
constexpr int npc_ready_frames = 3000;
constexpr int npc_flash_frames = 3000;
constexpr float npc_fight_time_scale = 0.1f;
constexpr float least_flash_brightening = 4;

// The mouse turns the view toward (x, z), level, and W is held until the
// player stands within reach of it or has passed it: looking where it
// walks, the player keeps to the line.
bool walk_toward(float x, float z)
{
    const _vector from = player_place();
    const float dx = x - from.x, dz = z - from.z;
    if (!vfx::person_turn_to({std::atan2(dx, dz), 0}, 0.01f))
        return false;
    return walk_on_key(SDL_SCANCODE_W, [&](const _vector& at) {
        const float ax = x - at.x, az = z - at.z;
        return std::hypot(ax, az) <= npc_walk_reach || ax * dx + az * dz <= 0;
    });
}

// The box round B's rifle in the picture (fractions); false when it is
// behind the eye.
bool rifle_region(const uobject& rifle, float aspect, region& out)
{
    float x = 0, y = 0;
    if (!picture_point(rifle.xform.c, aspect, x, y))
        return false;
    out = {std::max(0.0f, x - 0.05f), std::max(0.0f, y - 0.07f), std::min(1.0f, x + 0.05f), std::min(1.0f, y + 0.07f)};
    return true;
}

struct npc_fight_watch {
    bool walked = false, held = false, ready = false;
    u32 shots = 0, tracers = 0, flash_effects = 0;
    float flash = 0;
    // Frames in which B's bullets hurt the player, and the most direction
    // markers of hits the HUD drew in one.
    u32 hits = 0, hit_marks = 0;
    presented_frame picture;
};

// The HUD's direction markers of hits on the player drawn now.
u32 shown_hit_marks()
{
    chudmanager* hud = g_game->hud ? g_game->hud->dcast_chudmanager() : nullptr;
    return hud ? hud->hitmarker().count() : 0;
}

// The player kept alive: a health B's bullets took below a half is put
// back whole; a hit is counted with the HUD's markers of it.
void keep_alive(cplayer& player, float& last_health, npc_fight_watch& watch)
{
    if (player.health < last_health) {
        ++watch.hits;
        watch.hit_marks = std::max(watch.hit_marks, shown_hit_marks());
    }
    if (player.is_alive() && player.health < 0.5f)
        player.health = 1;
    last_health = player.health;
}

// Frames, the player kept alive, until `done` answers true; false after
// `limit` frames.
template <class Done>
bool fight_frames_until(cplayer& player, npc_fight_watch& watch, int limit, Done done)
{
    float last_health = player.health;
    return vfx::demo_frames_until(
        [&] {
            keep_alive(player, last_health, watch);
            return done();
        },
        limit);
}

void watch_bursts(cplayer& player, const uobject& rifle_object, weapon_magazined& rifle, npc_fight_watch& watch)
{
    engine.timing().slowmo_debug(npc_fight_time_scale);
    // The frame before the bursts is the first to compare with: the hall
    // may keep effects of its own burning (marks' smoke, a fuse) through
    // every frame, so a frame that draws none may never come.
    presented_frame plain;
    if (capture_presented())
        plain = s_presented;
    u32 loaded = rifle.ammo_loaded();
    float last_health = player.health;
    for (int i = 0; i < npc_flash_frames && !(watch.flash >= least_flash_brightening && watch.tracers > 0); ++i) {
        keep_alive(player, last_health, watch);
        const u32 drawn_before = g_level->bullets->tracers_drawn();
        const particle_frame frame = present_counting_particles();
        if (!frame.captured)
            continue;
        const u32 tracers = g_level->bullets->tracers_drawn() - drawn_before;
        if (rifle.ammo_loaded() < loaded)
            watch.shots += loaded - rifle.ammo_loaded();
        loaded = rifle.ammo_loaded();
        if (frame.drawn.effects == 0) {
            plain = s_presented;
            continue;
        }
        region round_rifle{};
        const float aspect = float(s_presented.width) / float(std::max(1u, s_presented.height));
        if (plain.rgb.empty() || !rifle_region(rifle_object, aspect, round_rifle))
            continue;
        const float lift = brightening(s_presented, plain, round_rifle);
        if (lift > watch.flash) {
            watch.flash = lift;
            watch.flash_effects = frame.drawn.effects;
            watch.tracers = std::max(watch.tracers, tracers);
            watch.picture = s_presented;
        }
    }
    engine.timing().slowmo_debug(1);
}

bool capture_npc_fight()
{
    human* b = vfx::demo_soldier("demo_soldier_b");
    base_brain_unit* unit = b ? b->base_brains() : nullptr;
    human_brain_unit* brain = unit ? unit->is_human_brains() : nullptr;
    uobject* rifle_object = g_entities ? g_entities->e_find(str_shared("demo_soldier_b_ak74")).get() : nullptr;
    weapon_magazined* rifle = rifle_object ? rifle_object->dcast_weapon_magazined() : nullptr;
    uobject* body = g_level->player();
    cplayer* player = body ? body->dcast_cplayer() : nullptr;
    if (!b || !b->is_alive() || !brain || !rifle || !player) {
        std::printf("frame_capture: no living soldier B with its rifle, or no player, for its fight\n");
        return false;
    }
    // Where the player stood and looked: the pictures after this one go on
    // from there.
    const _matrix stood = player->xform;
    const _vec3<float> looked = player->head;
    if (!look_down_the_row())
        return false;
    const float heading = base_npc::heading(b->xform) + npc_fight_angle;
    const float x = b->xform.c.x + std::sin(heading) * npc_fight_distance;
    const float z = b->xform.c.z + std::cos(heading) * npc_fight_distance;
    npc_fight_watch watch;
    watch.walked = walk_toward(npc_fight_waypoint[0], npc_fight_waypoint[1]) && walk_toward(x, z);
    // The level's player has no body: there it wears the soldier's for the
    // fight, whose collision form B's bullets meet (the HUD marks their
    // hits).
    vfx::put_on_soldier_body(*player);
    vfx::demo_frames_until([] { return false; }, 10);
    const auto look_at_b = [b] { look_at(above(b->xform, 1.3f)); };
    look_at_b();
    watch.held = watch.walked && fight_frames_until(*player, watch, npc_ready_frames, [&] {
        return !brain->memory_job_in_flight() && brain->enemy.get() == player;
    });
    // B may have stepped while it took the player for its enemy.
    look_at_b();
    watch.ready = watch.held && fight_frames_until(*player, watch, npc_ready_frames, [&] {
        const float to_player =
            std::atan2(player->xform.c.x - b->xform.c.x, player->xform.c.z - b->xform.c.z);
        const float off = std::fabs(base_npc::wrap_angle(base_npc::heading(b->xform) - to_player));
        return rifle->ammo_loaded() > 0 && !brain->reloading_now() && off <= npc_turned;
    });
    if (watch.ready)
        watch_bursts(*player, *rifle_object, *rifle, watch);
    const bool flashed = watch.flash >= least_flash_brightening;
    if (flashed)
        s_presented = watch.picture;
    const bool written = flashed && write_presented(in_frame_folder("npc_fight.png"), true);
    const _vector at = player_place();
    if (written)
        std::printf("frame_capture: soldier B fired at the camera: its muzzle flash brightened round its rifle by "
                    "%.1f (%u effects, %u tracers drawn, %u shots watched); its bullets hurt the player %u times, "
                    "the HUD marking them (%u markers at most)\n",
                    double(watch.flash), watch.flash_effects, watch.tracers, watch.shots, watch.hits,
                    watch.hit_marks);
    else
        std::printf("frame_capture: soldier B's fight showed no muzzle flash (the player %s at %.2f %.2f, %s, B %s; "
                    "%u shots watched, brightening %.1f)\n",
                    watch.walked ? "walked" : "did not walk", double(at.x), double(at.z),
                    watch.held ? "held as B's enemy" : "not held", watch.ready ? "loaded and turned" : "not ready",
                    watch.shots, double(watch.flash));
    if (player->is_alive() && player->health < 1)
        player->health = 1;
    vfx::put_off_soldier_body(*player);
    player->force_transform(stood, 0);
    player->head_angles(looked.x, looked.y, looked.z);
    vfx::demo_frames_until([] { return false; }, 30);
    return written;
}

// Screen items of every screen alignment (rows: none, left, centre, right)
// in every fit mode (columns: stretch, min-fit, normal, pixels, raw),
// drawn by the main menu's pass in place of the menus, with the window's
// aspect factor at 0.75 so that the aligned rows differ from the
// unaligned one on the 4:3 demo window, and one item turned a quarter
// about its centre; written as "ui_items.png". The program fails unless
// the inner part of each of the 20 quads shows the items' green against
// the frame without them, and the turned one covers its centre and not
// its corners.
class item_grid final : public umainmenu::menu_manager {
public:
    item_grid()
    {
        for (u32 align = 0; align < 4; ++align)
            for (u32 fit = 0; fit < 5; ++fit) {
                ui_item& item = grid.emplace_back();
                item.texture = str_shared("demo\\sun");
                item.color = 0xFF20FF20;
                item.rect = {20.0f + float(fit) * 200.0f, 40.0f + float(align) * 180.0f, 120, 80};
                item.flags = u16(fit << ui_item::flag_fit_shift);
                item.screen_align(align);
            }
        turned.texture = str_shared("demo\\sun");
        turned.color = 0xFF20FF20;
        turned.rect = {900, 700, 100, 20};
        turned.flags = u16(3 << ui_item::flag_fit_shift);
        turned.rotate = 3.1415927f / 2;
    }
    // The first item sets the interface effect's parameters from its
    // texture first, as an icon flagged for it does; the texture's resident
    // width is kept.
    void render() override
    {
        const ui_item& first = grid.front();
        first.calculate_gcolor(false);
        u32 height = 0;
        if (g_render->ui_texture(first.texture, width, height))
            resident = g_render->ui_texture_resident(first.texture);
        for (const ui_item& item : grid)
            item.draw();
        turned.draw();
    }

    std::vector<ui_item> grid;
    ui_item turned;
    u32 width = 0, resident = 0;
};

// A region of `inside` of the quad's middle, in fractions of the frame.
region middle_of(const ui_corners& quad, float inside, const presented_frame& frame)
{
    const float w = float(frame.width), h = float(frame.height);
    const float cx = (quad.x0 + quad.x1) * 0.5f, cy = (quad.y0 + quad.y1) * 0.5f;
    const float dx = (quad.x1 - quad.x0) * inside * 0.5f, dy = (quad.y1 - quad.y0) * inside * 0.5f;
    return {(cx - dx) / w, (cy - dy) / h, (cx + dx) / w, (cy + dy) / h};
}

bool shows_green(const presented_frame& frame, region part)
{
    const mean_rgb m = mean_of(frame, part);
    return m.g > m.r + 60 && m.g > m.b + 60;
}

bool capture_ui_items(const presented_frame& before)
{
    item_grid grid;
    cwindow& window = engine.window();
    window.ignore_aspect(false);
    window.aspect_factor(0.75f);
    umainmenu::install(&grid);
    // The texture loads with the first frames that ask for it.
    vfx::demo_frames_until([] { return false; }, 5);
    const bool captured = write_presented(in_frame_folder("ui_items.png"), capture_presented());
    u32 drawn = 0;
    for (const ui_item& item : grid.grid)
        drawn += captured && shows_green(s_presented, middle_of(item.draw_rect(), 0.4f, s_presented)) &&
                 !shows_green(before, middle_of(item.draw_rect(), 0.4f, before));
    // 100 x 20 at (900, 700) turned a quarter: 20 x 100 about (950, 710),
    // so the quad's ends (its unturned corners) stay clear.
    const ui_corners at = grid.turned.draw_rect();
    const bool centre = captured && shows_green(s_presented, middle_of({945, 700, 955, 720}, 0.8f, s_presented));
    const bool ends = captured && (shows_green(s_presented, middle_of({at.x0, at.y0, at.x0 + 10, at.y1}, 0.8f, s_presented)) ||
                                   shows_green(s_presented, middle_of({at.x1 - 10, at.y0, at.x1, at.y1}, 0.8f, s_presented)));
    umainmenu::install(nullptr);
    window.aspect_factor(1);
    window.ignore_aspect(true);
    // More than half resident: the parameters were set (ui_item.h).
    const bool resident = grid.width != 0 && u64(grid.resident) * 2 > grid.width;
    const bool every = drawn == grid.grid.size() && centre && !ends && resident;
    if (every)
        std::printf("frame_capture: ui: 4 alignments x 5 fit modes drawn, the turned item about its centre, "
                    "the effect's parameters set from a texture resident at %u of %u texels\n",
                    grid.resident, grid.width);
    else
        std::printf("frame_capture: ui: %u of %zu items drawn; the turned item %s its centre%s; the texture "
                    "resident at %u of %u texels\n",
                    drawn, grid.grid.size(), centre ? "covers" : "does not cover", ends ? " and its unturned ends" : "",
                    grid.resident, grid.width);
    return every;
}

// The pixels of `colour` (0xAARRGGBB, within 24 a channel) in a design box
// (x, y, width, height) of the presented frame.
u32 pixels_of_colour(u32 colour, s32 x, s32 y, s32 width, s32 height)
{
    const int r = int(colour >> 16 & 0xFF), g = int(colour >> 8 & 0xFF), b = int(colour & 0xFF);
    const u32 x0 = s_presented.width * u32(x) / 1024, x1 = s_presented.width * u32(x + width) / 1024;
    const u32 y0 = s_presented.height * u32(y) / 768, y1 = s_presented.height * u32(y + height) / 768;
    u32 coloured = 0;
    for (u32 py = y0; py < y1 && py < s_presented.height; ++py)
        for (u32 px = x0; px < x1 && px < s_presented.width; ++px) {
            const u8* p = &s_presented.rgb[(size_t(py) * s_presented.width + px) * 3];
            coloured += std::abs(p[0] - r) < 24 && std::abs(p[1] - g) < 24 && std::abs(p[2] - b) < 24;
        }
    return coloured;
}

// The page's filled rectangle shows its centre colour and its framed hint
// its dark backing over most of their boxes (their texts cover the rest).
// The night vision put on by N, which switches it on as its dress motion
// ends, seen down the row as in the first frame: its lamp's pool on the
// crates and the HUD's indicator ("nightvision.png"); the crate row must be
// brighter than in frame.png. N again takes it off.
bool capture_nightvision(const presented_frame& before)
{
    uobject* object = g_level->player();
    cplayer* player = object ? object->dcast_cplayer() : nullptr;
    nightvision* vision = player ? player->nightvision_item() : nullptr;
    // The level's player holds the player's inventory.
    inventory_player* items = vision ? static_cast<inventory_player*>(player->player_inventory()) : nullptr;
    if (!items || !look_down_the_row()) {
        std::printf("frame_capture: the player carries no night vision\n");
        return false;
    }
    // N ("nightvision") tapped puts the carried night vision on; as its
    // dress motion ends it switches itself on. A tap unheard (the hands
    // busy) is tapped again once its answer could have come.
    const auto lamp_lit = [vision] {
        const urender::light* lamp = vision->lamp().get();
        return lamp && (lamp->data.flags & urender::light_flags::enabled) != 0;
    };
    const auto view_green = [] { return (igame_hud::flags & 0x8) != 0; };
    const auto lamp_on = [&] { return vision->switched() && view_green() && lamp_lit(); };
    bool on = false;
    for (int tap = 0; tap < 3 && !on; ++tap) {
        vfx::person_tap(SDL_SCANCODE_N, 1);
        on = vfx::demo_frames_until(lamp_on, 400);
    }
    (void)look_down_the_row();
    vfx::demo_frames_until([] { return false; }, 10);
    const bool captured = on && write_presented(in_frame_folder("nightvision.png"), capture_presented());
    const float lit = captured ? mean_of(s_presented, shaded_crate).sum() + mean_of(s_presented, floor_ahead).sum() : 0;
    const float plain = mean_of(before, shaded_crate).sum() + mean_of(before, floor_ahead).sum();
    // N again takes it off: the device, the green view and the lamp all go,
    // and stay gone once its fade-in track could have ended.
    vfx::person_tap(SDL_SCANCODE_N, 1);
    const auto all_off = [&] {
        return !player->nightvision_activated() && !items->busy(1, 0) && !view_green() && !lamp_lit();
    };
    const bool taken_off = vfx::demo_frames_until(all_off, 600);
    const bool off = taken_off && !vfx::demo_frames_until([&] { return !all_off(); }, 60);
    if (!off)
        std::printf("frame_capture: N did not take the night vision off (worn %d, busy %d, green view %d, "
                    "lamp %d: %s)\n",
                    int(player->nightvision_activated()), int(items->busy(1, 0)), int(view_green()), int(lamp_lit()),
                    taken_off ? "back on after it was off" : "never all off");
    if (!captured) {
        std::printf("frame_capture: the night vision was %s\n", on ? "switched on, but not captured" : "not switched on by N");
        return false;
    }
    std::printf("frame_capture: night vision on: the crate row %.0f against %.0f in frame.png\n", double(lit),
                double(plain));
    return lit > plain + 10 && off;
}

// The picture's four corners, where the mask glass's rim lies.
constexpr region picture_corners[] = {
    {0.0f, 0.0f, 0.06f, 0.08f}, {0.94f, 0.0f, 1.0f, 0.08f}, {0.0f, 0.92f, 0.06f, 1.0f}, {0.94f, 0.92f, 1.0f, 1.0f}};

float edges_sum(const presented_frame& picture)
{
    float sum = 0;
    for (const region& corner : picture_corners)
        sum += mean_of(picture, corner).sum();
    return sum;
}

// G ("gasmask") held until the mask's dress motion (or its take-off)
// starts, then let go: a tap would wipe the glass instead. Then the
// motion plays to `end`. A hold unheard is held again.
bool hold_g_until(const gasmask& mask, u8 end)
{
    const u8 moving = end == device::state_activated ? device::state_dressing : device::state_removing;
    for (int hold = 0; hold < 3; ++hold) {
        vfx::person_key(SDL_SCANCODE_G, true);
        const bool started = vfx::demo_frames_until(
            [&] { return mask.current_state() == moving || mask.current_state() == end; }, 200);
        vfx::person_key(SDL_SCANCODE_G, false);
        if (started && vfx::demo_frames_until([&] { return mask.current_state() == end; }, 600))
            return true;
    }
    return false;
}

// The lower middle of the picture, where the rising mask passes.
constexpr region mask_rise_part = {0.35f, 0.75f, 0.65f, 0.95f};

// G held puts the mask on: halfway through its dress motion its view
// model, risen from below the view, covers the picture's lower middle
// ("gasmask_rise.png"), which must differ from frame.png's there; the mask
// dresses to the end, and G held again takes it off.
bool capture_gasmask_rise(const presented_frame& before)
{
    uobject* object = g_level->player();
    cplayer* player = object ? object->dcast_cplayer() : nullptr;
    gasmask* mask = player ? player->gasmask_item() : nullptr;
    if (!mask || !look_down_the_row()) {
        std::printf("frame_capture: the player carries no gas mask to raise\n");
        return false;
    }
    vfx::person_key(SDL_SCANCODE_G, true);
    const bool dressing = vfx::demo_frames_until([&] { return mask->activation(); }, 200);
    vfx::person_key(SDL_SCANCODE_G, false);
    const u32 half = vfx::demo_gasmask_rise_frames * 1000 / 30 / 2;
    const bool midway = dressing && vfx::demo_frames_until(
                                        [&] { return !mask->activation() || mask->cur_seq_remain_ms() <= half; }, 600);
    const bool captured = midway && mask->activation() &&
                          write_presented(in_frame_folder("gasmask_rise.png"), capture_presented());
    const float risen = captured ? mean_of(s_presented, mask_rise_part).sum() : 0;
    const float plain = mean_of(before, mask_rise_part).sum();
    const bool worn = dressing && vfx::demo_frames_until([&] { return mask->activated_state(); }, 600);
    if (worn && !hold_g_until(*mask, device::state_deactivated))
        std::printf("frame_capture: G held did not take the risen gas mask off\n");
    if (!captured) {
        std::printf("frame_capture: the gas mask was %s\n", dressing ? "put on, but not caught rising" : "not put on by G");
        return false;
    }
    std::printf("frame_capture: the gas mask rising: the picture's lower middle %.0f against %.0f in frame.png\n",
                double(risen), double(plain));
    return std::fabs(risen - plain) > 30 && mask->deactivated();
}

// The gas mask put on by G held and its glass forced to a fog of 0.8 (what
// a level's script gives it), seen down the row as in the first frame: the
// glass's fog and rim over the view ("gasmask.png"); the picture's edges
// (its corners) must be darker than in frame.png by more than a third. G
// held again takes the mask off.
bool capture_gasmask(const presented_frame& before)
{
    uobject* object = g_level->player();
    cplayer* player = object ? object->dcast_cplayer() : nullptr;
    gasmask* mask = player ? player->gasmask_item() : nullptr;
    inventory* items = mask ? player->player_inventory() : nullptr;
    if (!items || !look_down_the_row()) {
        std::printf("frame_capture: the player carries no gas mask\n");
        return false;
    }
    const bool worn = hold_g_until(*mask, device::state_activated);
    mask->vs_gasmask_effect(0.8f);
    const engine_camera& camera = engine.camera();
    const bool fogged = worn && vfx::demo_frames_until([&] { return camera.gasmask_smoothed > 0.79f; }, 1000);
    (void)look_down_the_row();
    vfx::demo_frames_until([] { return false; }, 10);
    const bool captured = fogged && write_presented(in_frame_folder("gasmask.png"), capture_presented());
    const float masked = captured ? edges_sum(s_presented) : 0;
    const float plain = edges_sum(before);
    mask->vs_gasmask_effect(-1.0f);
    if (worn && !hold_g_until(*mask, device::state_deactivated))
        std::printf("frame_capture: G held did not take the gas mask off\n");
    if (!captured) {
        std::printf("frame_capture: the gas mask was %s\n", worn ? "worn but its glass did not fog" : "not worn");
        return false;
    }
    std::printf("frame_capture: gas mask on: the picture's edges %.0f against %.0f in frame.png\n", double(masked),
                double(plain));
    return masked < plain * 0.6f;
}

bool backings_shown(const vfx::menu_page_record& page, bool captured)
{
    u32 panel = 0, band = 0, panel_area = 0, band_area = 0;
    for (const vfx::menu_control_record& control : page.controls) {
        const u32 area = u32(control.size_x * control.size_y);
        if (control.type == vfx::menu_quad_frame_type) {
            panel = captured ? pixels_of_colour(control.center_color, control.position_x, control.position_y,
                                                control.size_x, control.size_y)
                             : 0;
            panel_area = area;
        } else if (control.type == vfx::menu_hint_type && control.draw_frame) {
            band = captured ? pixels_of_colour(0xFF000000, control.position_x, control.position_y, control.size_x,
                                               control.size_y)
                            : 0;
            band_area = area;
        }
    }
    const bool shown = panel_area && band_area && panel * 10 >= panel_area * 6 && band * 10 >= band_area * 5;
    std::printf("frame_capture: the main menu's button panel and its how-to-play band %s (%u of %u and %u of %u "
                "pixels in their colours)\n",
                shown ? "show" : "do not show", panel, panel_area, band, band_area);
    return shown;
}

// The main menu's page "default" opened over the demo level and written as
// "main_menu.png": the program fails unless its title shows, counted as the
// pixels of the title's colour in its box, each of its three buttons
// shows its caption in the colour its scheme gives it (enabled, or
// selected under the cursor), and the buttons' panel and the how-to-play
// band show.
bool capture_main_menu()
{
    if (!mainmenu()->show(str_shared("default"), {})) {
        std::printf("frame_capture: the main menu has no page 'default'\n");
        return false;
    }
    // The page waits for its fonts before it draws: a few frames first.
    vfx::demo_frames_until([] { return false; }, 5);
    const bool captured = write_presented(in_frame_folder("main_menu.png"), capture_presented());
    mainmenu()->hide_active_menu();
    const u32 title = captured ? pixels_of_colour(vfx::demo_title_color, 312, 150, 400, 80) : 0;
    const umainmenu::color_scheme* scheme = mainmenu()->get_color_scheme(umainmenu::ui_control::default_color_scheme);
    u32 buttons = 0;
    std::string counts;
    // The pages live through the loop (a member of a temporary would not).
    const vfx::menus_record menus = vfx::demo_menus();
    for (const vfx::menu_control_record& control : menus.pages[0].controls) {
        if (control.type != vfx::menu_button_type)
            continue;
        const auto in_box = [&](u32 colour) {
            return pixels_of_colour(colour, control.position_x, control.position_y, control.size_x, control.size_y);
        };
        const u32 coloured =
            captured && scheme ? in_box(scheme->button_enabled) + in_box(scheme->button_selected) : 0;
        buttons += coloured >= 20;
        counts += (counts.empty() ? "" : ", ") + std::to_string(coloured);
    }
    const bool shown = title >= 20 && buttons == 3 && backings_shown(menus.pages[0], captured);
    if (shown)
        std::printf("frame_capture: the main menu shows its title and 3 buttons (%u pixels of the title's colour; "
                    "%s of the buttons')\n",
                    title, counts.c_str());
    else
        std::printf("frame_capture: the main menu shows %s and %u of 3 buttons (%u pixels of the title's colour; "
                    "%s of the buttons'%s)\n",
                    title >= 20 ? "its title" : "no title", buttons, title, counts.c_str(),
                    scheme ? "" : ", no colour scheme");
    return shown;
}

// The name of the page's focused control ("" for none).
std::string focused_name(umainmenu::ui_menu& page)
{
    const umainmenu::ui_control* focused = page.focused_control();
    return focused && focused->name().c_str() ? focused->name().c_str() : "";
}

// The pause page "demo_pause" opened over the game by the main menu's
// command with its name ("mainmenu demo_pause", what the pause key runs
// for the page "default"), then driven by a person's keys: written as
// "menu.png" once its slide-in and its group's slide are over, with the
// focus on the first of its three buttons and the game paused; Down moves
// the focus to "btn_leave", Return presses it and opens the confirmation
// "demo_pause_confirm" over the page, which it dims to half; Escape closes
// the confirmation and then the page, and the pause stack is as before.
// The program fails unless each step shows, and the page's panel covers
// most of its box in the picture.
bool capture_pause_menu()
{
    const u32 pauses = engine.pause_stack().size();
    console()->execute("mainmenu demo_pause");
    umainmenu::ui_menu* page = mainmenu()->find(str_shared("demo_pause"));
    if (!page || !page->visible()) {
        std::printf("frame_capture: menu: the page 'demo_pause' did not open\n");
        return false;
    }
    (void)vfx::demo_frames_until([page] { return page->slide_offset().x == 0 && !page->is_mover_active(); }, 600);
    vfx::demo_frames_until([] { return false; }, 3);
    const bool paused = engine.pause_stack().size() == pauses + 1 && engine.timing().paused();
    const bool captured = write_presented(in_frame_folder("menu.png"), capture_presented());
    u32 buttons = 0;
    for (umainmenu::ui_control* control : page->controls())
        buttons += control->dcast_ui_button() && control->visible() && control->group() ? 1 : 0;
    const std::string first = focused_name(*page);
    const u32 panel = captured ? pixels_of_colour(vfx::demo_pause_panel_color, 372, 260, 280, 220) : 0;
    std::printf("frame_capture: menu: '%s' open, %u buttons, focus on '%s' (%s; %u of %u pixels of its panel)\n",
                page->name_text(), buttons, first.c_str(), paused ? "the game paused" : "the game not paused", panel,
                280u * 220u);
    vfx::person_tap(SDL_SCANCODE_DOWN, 2);
    const std::string second = focused_name(*page);
    vfx::person_tap(SDL_SCANCODE_RETURN, 2);
    umainmenu::ui_menu* confirm = mainmenu()->active_menu();
    const bool child_open = confirm && confirm != page && page->child == confirm;
    const std::string child_name = child_open ? confirm->name_text() : "";
    const float dimmed = page->draw_alpha(umainmenu::menu_clock_seconds());
    vfx::person_tap(SDL_SCANCODE_ESCAPE, 2);
    const bool child_closed = child_open && !confirm->visible() && page->visible() && page->child == nullptr;
    vfx::person_tap(SDL_SCANCODE_ESCAPE, 2);
    const bool closed = !page->visible() && mainmenu()->active_menu() == nullptr;
    const bool balanced = engine.pause_stack().size() == pauses;
    std::printf("frame_capture: menu: Down focused '%s', Return opened '%s' (the page at %.2f), Escape closed %s and "
                "then %s; %u pause reasons left\n",
                second.c_str(), child_name.c_str(), double(dimmed), child_closed ? "it" : "nothing",
                closed ? "the page" : "not the page", unsigned(engine.pause_stack().size() - pauses));
    return paused && captured && buttons == 3 && first == "btn_resume" && panel * 10 >= 280u * 220u * 5 &&
           second == "btn_leave" && child_name == "demo_pause_confirm" && dimmed == 0.5f && child_closed && closed &&
           balanced;
}

// The window resized to 1920 x 1080 as a person's resize reaches the
// engine: the window takes the size and its resize event goes through the
// engine's event handling, which asks for the renderer's reset. The program
// fails unless the frame's colour target takes the new render size within
// a few frames and, drawn in the menus' pass, an item centre-aligned at
// design (100, 600, 120 x 80) covers the pixels the design space gives it
// at that size (x 380.625 to 549.375: a scale of 1080 / 768 and a side
// band of 240) and an unaligned one at design x 100 starts at 187.5 (a
// scale of 1920 / 1024); written as "ui_1920.png". The offscreen driver's
// surface keeps the window's first size (1024 x 768), which holds the
// bottom left of the bigger frame: the items sit low enough to be in it,
// and the picture's top and right stay black.
class sized_items final : public umainmenu::menu_manager {
public:
    sized_items()
    {
        const auto green_at = [](ui_item& item, ui_rect rect, u32 align) {
            item.texture = str_shared("demo\\sun");
            item.color = 0xFF20FF20;
            item.rect = rect;
            item.screen_align(align);
        };
        green_at(centred, {100, 600, 120, 80}, ui_item::align_center);
        green_at(unaligned, {100, 520, 120, 40}, ui_item::align_none);
    }
    void render() override
    {
        centred.draw();
        unaligned.draw();
    }

    ui_item centred, unaligned;
};

bool green_pixel(const presented_frame& frame, u32 x, u32 y)
{
    const u8* p = &frame.rgb[(size_t(y) * frame.width + x) * 3];
    return p[1] > p[0] + 60 && p[1] > p[2] + 60;
}

// The green pixels of columns x0 to x1 - 1 over rows y0 to y1 - 1.
u32 green_pixels(const presented_frame& frame, u32 x0, u32 x1, u32 y0, u32 y1)
{
    u32 green = 0;
    for (u32 y = y0; y < y1 && y < frame.height; ++y)
        for (u32 x = x0; x < x1 && x < frame.width; ++x)
            green += green_pixel(frame, x, y);
    return green;
}

// The frame's colour target has the render size of a window of this size:
// its sides scaled by the supersampling the demo runs with.
bool targets_sized(u32 width, u32 height)
{
    const rtexture* colour = rimpl.targets() ? rimpl.targets()->get(urender::rtx_server_pc::clr) : nullptr;
    const urender::ogl_tex* target = colour ? colour->render_target() : nullptr;
    const float scale = engine.window().supersampling_scale();
    return target && target->width() == cwindow::scaled_side(width, scale) &&
           target->height() == cwindow::scaled_side(height, scale);
}

void resize_as_a_person(u32 width, u32 height)
{
    SDL_Window* window = engine.window().handle();
    if (window)
        SDL_SetWindowSize(window, int(width), int(height));
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_RESIZED;
    event.window.windowID = window ? SDL_GetWindowID(window) : 0;
    event.window.data1 = s32(width);
    event.window.data2 = s32(height);
    // What the engine's frame loop does with the event it polls (the demo's
    // frames run the loop's body alone).
    cengine::process_sdl_event(&event);
}

// The item's green covers the middle of its quad (its texture is a soft
// disc) and no pixel of the bands of 6 beside its left and right edges.
bool covers_its_quad(const presented_frame& frame, const ui_corners& quad)
{
    const u32 x0 = u32(std::ceil(quad.x0)), x1 = u32(quad.x1), y0 = u32(std::ceil(quad.y0)), y1 = u32(quad.y1);
    const u32 w = x1 - x0, h = y1 - y0;
    const u32 mx0 = x0 + w * 3 / 10, mx1 = x1 - w * 3 / 10, my0 = y0 + h * 3 / 10, my1 = y1 - h * 3 / 10;
    const u32 middle = green_pixels(frame, mx0, mx1, my0, my1);
    const u32 beside = green_pixels(frame, x0 - 7, x0 - 1, y0, y1) + green_pixels(frame, x1 + 1, x1 + 7, y0, y1);
    return middle * 100 >= (mx1 - mx0) * (my1 - my0) * 95 && beside == 0;
}

// The first and last green column of row y, or 0 and 0.
void green_run(const presented_frame& frame, u32 y, u32& first, u32& last)
{
    first = last = 0;
    for (u32 x = 0; x < frame.width; ++x)
        if (green_pixel(frame, x, y)) {
            first = first ? first : x;
            last = x;
        }
}

bool capture_resized_items()
{
    resize_as_a_person(1920, 1080);
    const bool followed = vfx::demo_frames_until([] { return targets_sized(1920, 1080); }, 50);
    sized_items items;
    umainmenu::install(&items);
    vfx::demo_frames_until([] { return false; }, 3);
    const bool captured = followed && write_presented(in_frame_folder("ui_1920.png"), capture_presented()) &&
                          s_presented.width == 1920 && s_presented.height == 1080;
    umainmenu::install(nullptr);
    const ui_corners at = items.centred.draw_rect(), plain = items.unaligned.draw_rect();
    const bool placed = std::fabs(at.x0 - 380.625f) < 0.01f && std::fabs(at.x1 - 549.375f) < 0.01f &&
                        std::fabs(at.y0 - 843.75f) < 0.01f && std::fabs(plain.x0 - 187.5f) < 0.01f;
    const bool centred = captured && covers_its_quad(s_presented, at);
    const bool unaligned = captured && covers_its_quad(s_presented, plain);
    u32 first = 0, last = 0;
    if (captured)
        green_run(s_presented, 900, first, last);
    const bool shown = placed && centred && unaligned;
    std::printf("frame_capture: ui at 1920 x 1080: the render targets %s the resize; the centre-aligned item %s "
                "its quad from x %.3f to %.3f (green from %u to %u), the unaligned one %s its quad from x %.1f%s\n",
                followed ? "follow" : "do not follow", centred ? "covers" : "does not cover", double(at.x0),
                double(at.x1), first, last, unaligned ? "covers" : "does not cover", double(plain.x0),
                placed ? "" : " (not the design space's corners)");
    return shown;
}

int run()
{
    // The start-up loads the level the command line names.
    vediroz_initialize();
    if (!vfx::demo_frames_until(level_running, 20000)) {
        std::printf("frame_capture: the demo level did not start\n");
        return 1;
    }
    // The level's control goes to its player, as the window run's
    // configuration gives it: the keys and buttons of the person below
    // reach the player.
    console()->execute("g_player_control 1");
    if (!vfx::demo_frames_until([] { return g_level->controlled_entity() == g_level->player(); }, 200)) {
        std::printf("frame_capture: the level's control did not go to its player\n");
        return 1;
    }
    backend_OGL.set_present_hook(fastdelegate::FastDelegate<void()>::bind<&presented_frame::read>(&s_presented));
    // The demo level has no sectors: its frames are drawn without one.
    r_flags |= r_flags_no_sector;
    if (!look_down_the_row())
        return 1;
    gtl::intrusive_ptr<urender::light_proxy> lamp = light_the_row();
    if (!lamp)
        std::printf("frame_capture: no spot light over the row\n");
    leave_marks();
    const weapon* held = the_firearm_in_the_hands();
    flares::instance_ptr flare = add_flare();
    const u32 draws = rimpl.instancing().draws();
    const bool drawn = vfx::demo_frames_until([draws] { return rimpl.instancing().draws() > draws + 1; }, 200);
    // The sky's two steps and the textures' loads.
    vfx::demo_frames_until([] { return false; }, 60);
    written_pictures pictures;
    const bool written = drawn && write_pictures(pictures);
    if (!drawn)
        std::printf("frame_capture: the demo props were not drawn\n");
    const bool right = written && pictures_show_the_scene(pictures);
    const bool hint_right = written && hint_shows_and_goes(pictures.frame);
    const bool arms = written && arms_shown(pictures.frame);
    const bool timer_shown = written && capture_timer();
    const bool firearm_held = written && held_firearm_shown(held, pictures.frame);
    const bool hud_drawn = written && capture_hud(pictures.frame);
    const bool hitmark = written && capture_hitmark(pictures.frame);
    const box_pictures boxes = written ? capture_taking_the_boxes() : box_pictures{};
    const bool prompt = boxes.prompt, pickup = boxes.pickup;
    const bool traded = written && look_down_the_row() && capture_trade();
    const bool exchanged = written && capture_exchange();
    // Before the blasts and bursts below reach soldier A.
    const bool soldiers_shown = capture_soldiers() && look_down_the_row();
    std::printf("frame_capture: the renderer's sun %s the preset 'demo_evening'\n",
                sun_matches_the_preset() ? "matches" : "does not match");
    const bool bolt = capture_discharge();
    const bool shown = flare && vfx::demo_frames_until([&flare] { return flare->fade > 0.99f; }, 200);
    std::printf("frame_capture: the lens flare %s\n", shown ? "faded in" : "did not show");
    const bool burst_shown = capture_tracers();
    const bool particles_shown = capture_particles();
    // Soldier B's fight while it lives: the blast's grenade below reaches
    // it.
    const bool npc_fight_shown = capture_npc_fight();
    const bool blast_shown = capture_blast();
    const bool reloaded = capture_reload();
    const bool lighter_shown = written && capture_lighter(pictures.frame);
    const bool shield_shown = written && capture_shield(pictures.frame);
    const bool medkit_shown = written && capture_medkit();
    const bool map_shown = written && capture_map();
    presented_frame carried_frame;
    chudmanager* hud = g_game->hud ? g_game->hud->dcast_chudmanager() : nullptr;
    const bool firearms_taken = take_the_abzac();
    const compass_views compass = hud ? step_into_the_demo_zone(*hud) : compass_views{};
    const bool hud_effect = firearms_taken && hud && play_the_hud_effect(*hud);
    const bool carried = firearms_taken && capture_carried_selection(carried_frame);
    const bool hud_effect_shown = hud_effect && hud_effects_named(*hud, vfx::demo_hud_particles_effect, true) > 0;
    std::printf("frame_capture: hud_frame.png %s the level graph's HUD effect\n",
                hud_effect_shown ? "shows" : "does not show");
    // The later pictures are taken without it.
    if (hud)
        hud->track_particles().stop(str_shared(vfx::demo_hud_particles_effect), true);
    const bool hud_prop = carried && hud_prop_shown_until_deactivated(compass, carried_frame);
    const bool switch_shown = carried && capture_switch();
    // After the carried selection: its firearms make the next weapon a
    // choice.
    const bool devices = written && capture_device_menu(pictures.frame);
    const bool arrow_shown = capture_stuck_arrow();
    const bool stand_shown = capture_stand();
    const bool items_shown = written && capture_ui_items(pictures.frame);
    const bool night_shown = written && capture_nightvision(pictures.frame);
    const bool mask_risen = written && capture_gasmask_rise(pictures.frame);
    const bool mask_shown = written && capture_gasmask(pictures.frame);
    const bool menu_shown = capture_main_menu();
    const bool pause_shown = capture_pause_menu();
    // Last: every picture before it is of the window's first size.
    const bool resized_shown = capture_resized_items();
    flare = nullptr;
    lamp = nullptr;
    backend_OGL.set_present_hook({});
    console()->execute("quit");
    vfx::demo_frames_until([] { return false; }, 3);
    // Every check by name: a failed one is named here, since run.sh stops
    // at the status before it reads the lines of the pictures.
    const struct {
        const char* name;
        bool passed;
    } checks[] = {
        {"right", right},
        {"hint right", hint_right},
        {"arms", arms},
        {"timer shown", timer_shown},
        {"firearm held", firearm_held},
        {"hud drawn", hud_drawn},
        {"hud prop", hud_prop},
        {"hud effect shown", hud_effect_shown},
        {"hitmark", hitmark},
        {"prompt", prompt},
        {"pickup", pickup},
        {"traded", traded},
        {"exchanged", exchanged},
        {"bolt", bolt},
        {"burst shown", burst_shown},
        {"particles shown", particles_shown},
        {"blast shown", blast_shown},
        {"reloaded", reloaded},
        {"lighter shown", lighter_shown},
        {"shield shown", shield_shown},
        {"medkit shown", medkit_shown},
        {"map shown", map_shown},
        {"carried", carried},
        {"switch shown", switch_shown},
        {"devices", devices},
        {"arrow shown", arrow_shown},
        {"stand shown", stand_shown},
        {"soldiers shown", soldiers_shown},
        {"items shown", items_shown},
        {"night shown", night_shown},
        {"mask risen", mask_risen},
        {"mask shown", mask_shown},
        {"npc fight shown", npc_fight_shown},
        {"menu shown", menu_shown},
        {"pause shown", pause_shown},
        {"resized shown", resized_shown},
    };
    bool every_check = true;
    for (const auto& check : checks)
        if (!check.passed) {
            std::printf("frame_capture: the check '%s' failed\n", check.name);
            every_check = false;
        }
    return every_check ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: frame_capture <folder of the demo packages> <png>\n");
        return 2;
    }
    s_output = argv[2];
    vfx::demo_main(2, argv, "frame_capture <folder of the demo packages> <png>", "FRAME_CAPTURE_LOG", run);
}
