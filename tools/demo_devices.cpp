// Wears and takes off the demo player's hand device in the real engine, in
// this process: the start ("-map 000" by default), frames until the level
// runs, then the inventory's action 42 puts the device of slot 4 on (its
// dress motion on its view model), the frames run until it is worn, and
// action 42 takes it off again (tools/lib/demo/devices/demo_devices.h);
// "demo_devices: the device was worn after N ms and taken off" says it was
// so; then the gas mask of slot 4 is put on from the filter stock and taken
// off with 25 s left: "demo_devices: the gas mask was worn with 60 s and
// took 25 s back"; then a filter on the floor is taken into the stock, the
// mask worn until its glass fogs to 0.8 and its filter changed by the
// filter key (tools/lib/demo/devices/demo_filters.h): "demo_devices: the
// mask fogged to 0.8 and the filter change refilled 60 s"; then the night
// vision is worn and switched on, the
// battery drained until its effects are held off and the charger cranked
// until they come back (tools/lib/demo/devices/demo_battery.h):
// "demo_devices: night vision held off at 0.05 and came back after N
// strokes"; then the player at half health presses Q and the medkit's
// boost heals it (tools/lib/demo/devices/demo_medkit.h), its case in the
// hands showing the three full ampoules of five: "demo_devices: the
// medkit's case showed 3 of its 5 ampoules", "demo_devices: the medkit
// healed 30"; then the rifle's left hand lights the lighter by
// its key (L, "bind lighter kL"), the key puts it out, and the shield is
// raised by the inventory's shield action (no key of the default list
// takes it), its own view model drawn in the left hand, and put down by
// the action again (tools/lib/demo/devices/demo_lighter.h):
// "demo_devices: the lighter burned and its key put it out, the shield was
// held", after a line with the flame's lean toward a way point and back in
// a walk (both must show); then a lamp is lit over the player and put out
// and a script countdown started (tools/lib/demo/devices/demo_timer.h):
// "demo_devices: light level 2 in the lamp's pool, 0 in the dark; the
// timer showed 00:59"; then the map is taken out with M, its page shows
// the one objective the level's script left of the two it wrote, and the
// map is put away again (tools/lib/demo/devices/demo_map.h):
// "demo_devices: the map showed 1 text"; last the game is saved and loaded and the medkit
// must come back with its two ampoules left: "demo_devices: the medkit kept
// 2 ampoules through a save and load"; then the logic graph's equipment
// triggers, whose echoes were heard from the start, are taken on through
// the charger and the mask's filters (tools/lib/demo/devices/
// demo_equipment_script.h): "demo_devices: the scripts heard demo: gasmask
// begin, ... demo: filters at 30; the loaded triggers listed once and told
// once"; last the mask is hit through its condition stages, its world
// model's crack meshes following, and dropped broken
// (demo_crack_gasmask): "demo_devices: the gas mask's stages at 1, 0.75,
// 0.5, 0.25: none, 0.75, 0.5, 0.25; its cracks crack_1, crack_1, crack_2,
// crack_3; dropped broken, it left the level"; "quit". The exit status is
// 0 when it was so.
//
// Run from a working folder of its own, with a fresh user data folder, as
// scripts/run.sh does:  demo_devices <folder of the demo packages>
// Only "!" lines of the log are shown; DEMO_DEVICES_LOG=1 in the environment
// shows every line.
#include <cstdio>

#include "demo/demo_frames.h"
#include "demo/devices/demo_battery.h"
#include "demo/devices/demo_devices.h"
#include "demo/devices/demo_equipment_script.h"
#include "demo/devices/demo_filters.h"
#include "demo/devices/demo_lighter.h"
#include "demo/devices/demo_map.h"
#include "demo/devices/demo_medkit.h"
#include "demo/devices/demo_timer.h"
#include "game/startup/startup.h"
#include "vEdiroz/console/console.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/level/igame_level.h"

namespace {

bool level_running()
{
    return g_level && engine.state() == cengine::state_running && g_level->frames > 30;
}

int run()
{
    vediroz_initialize();
    if (!vfx::demo_frames_until(level_running, 20000)) {
        std::printf("demo_devices: the demo level did not start\n");
        return 1;
    }
    vfx::demo_hear_equipment_lines();
    const bool worn = vfx::print_demo_device(vfx::demo_wear_device(vfx::demo_frame, 600));
    const bool masked = vfx::print_demo_gasmask(vfx::demo_wear_gasmask(vfx::demo_frame, 600));
    const bool fogged = vfx::print_demo_fog(vfx::demo_fog_and_change(1000));
    const bool powered = vfx::print_demo_battery(vfx::demo_drain_and_crank(vfx::demo_frame, 600));
    const bool healed = vfx::print_demo_heal(vfx::demo_heal(vfx::demo_frame, 600));
    const bool burned = vfx::print_demo_lighter(vfx::demo_light_and_hold(1200));
    const bool lit = vfx::print_demo_light(vfx::demo_light_and_timer(vfx::demo_frame, 600));
    const bool read = vfx::print_demo_map(vfx::demo_read_map(1200));
    vfx::demo_count_equipment_lines_from_now();
    const bool kept = vfx::print_demo_medkit_save(vfx::demo_save_medkit(4000));
    const bool heard = vfx::print_demo_equipment(vfx::demo_charge_and_count_down(vfx::demo_frame, 1200));
    const bool cracked = vfx::print_demo_cracks(vfx::demo_crack_gasmask(vfx::demo_frame, 600));
    console()->execute("quit");
    vfx::demo_frames_until([] { return false; }, 3);
    return worn && masked && fogged && powered && healed && burned && lit && read && kept && heard && cracked ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    vfx::demo_main(argc, argv, "demo_devices <folder of the demo packages>", "DEMO_DEVICES_LOG", run);
}
