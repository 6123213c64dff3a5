/*
 * Drives the demo level's handcar with key presses and measures how it answers, one engine frame
 * at a time. Each step updates the player and then runs the caller's frame, and each wait has a
 * limit, so a car that does not respond ends the ride instead of hanging it. The game's echoes
 * reach file-wide counters through a log callback; ride_demo_handcar clears them, rides, and
 * copies them into the result that print_demo_handcar_ride judges.
 */
#include "demo/demo_handcar_ride.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "core/log/log.h"
#include "game/world/drezina_hand.h"
#include "level/demo/demo_handcar.h"
#include "objects/base/attachment.h"
#include "objects/base/cplayer.h"
#include "objects/entities/entities_core.h"
#include "objects/scheduler/entity_scheduler.h"
#include "vEdiroz/engine/cengine.h"
#include "vEdiroz/engine/engine_timing.h"

namespace vfx {

namespace {

// Shared by the log callback and the ride, which polls them between frames; file-wide because the
// callback is a plain function with no context argument.
std::atomic<int> s_tuks{0}, s_ends{0}, s_approached{0}, s_arrived{0}, s_medi{0};

void count_handcar_lines(const char* line)
{
    const std::pair<const char*, std::atomic<int>*> counted[] = {
        {demo_handcar_end_line, &s_ends},         {demo_handcar_tuk_line, &s_tuks},
        {demo_handcar_approached_line, &s_approached}, {demo_handcar_arrived_line, &s_arrived},
        {demo_handcar_medi_line, &s_medi}};
    // A line adds to one counter at most: the first text found in it wins.
    for (const auto& [text, count] : counted)
        if (std::strstr(line, text)) {
            ++*count;
            return;
        }
}

// Seating takes the graph's attach, its wait and the mounting's steps.
constexpr int car_choice_frame_limit = 120, car_seat_frame_limit = 600, car_ride_frame_limit = 3000,
              car_arrival_frame_limit = 600;
constexpr u32 ride_brake_ms = 1000, ride_pump_ms = 3000;

// Looked up by name on each call; null without an entity registry, without an entity of that name,
// or when that entity is no hand handcar.
drezina_hand* demo_hand_car()
{
    uobject* found = g_entities ? g_entities->e_find(str_shared(demo_handcar_name)).get() : nullptr;
    return found ? found->dcast_drezina_hand() : nullptr;
}

void ride_step(cplayer& player, void (*frame)())
{
    g_entity_scheduler.run_once(centityscheduler::object_ref(&player));
    frame();
}

// Frames until `done` or the limit; true when done.
template <class Done>
bool ride_frames_until(cplayer& player, void (*frame)(), int limit, Done done)
{
    // The condition is tested before each step and once more after the last, so a limit of 0 still
    // tests it and success on the final frame counts.
    for (int i = 0; i < limit; ++i) {
        if (done())
            return true;
        ride_step(player, frame);
    }
    return done();
}

u32 ride_game_ms() { return engine.timing().engine_time(); }

// The player stands 1.4 m on the -z side of the handcar, facing it and
// looking down at its deck (half a metre high).
void stand_beside_car(cplayer& player, const drezina& car)
{
    _matrix facing = m4f_identity;
    facing.c = {car.xform.c.x, car.xform.c.y + 0.05f, car.xform.c.z - 1.4f, 1};
    player.force_transform(facing, 0);
    player.head_angles(0.75f, 0, 0);
}

// The key is down for two steps and up for one, so that repeated taps arrive as separate presses.
// One tap costs three frames.
void tap_key(cplayer& player, void (*frame)(), ride_press press, ride_key key)
{
    press(key, true);
    ride_step(player, frame);
    ride_step(player, frame);
    press(key, false);
    ride_step(player, frame);
}

} // namespace

demo_handcar_ride start_demo_handcar_ride(cplayer& player, void (*frame)(), ride_press press, u32 pump_ms)
{
    demo_handcar_ride ride;
    drezina_hand* car = demo_hand_car();
    if (!car) {
        ride.missing = demo_handcar_name;
        return ride;
    }
    stand_beside_car(player, *car);
    // The use key waits until the player's nearest item is the handcar; otherwise the message
    // names what was chosen, or '' for nothing.
    if (!ride_frames_until(player, frame, car_choice_frame_limit, [&] { return player.nearest_item.get() == car; })) {
        const uobject* chosen = player.nearest_item.get();
        ride.missing = std::string("use of the handcar by the player (it chose '") +
                       (chosen ? chosen->name().c_str() : "") + "')";
        return ride;
    }
    tap_key(player, frame, press, ride_key::use);
    // Seated needs all three: a driver on the car, the player hung on it, and the car in its
    // neutral state. Pumping starts after that.
    const bool seated = ride_frames_until(player, frame, car_seat_frame_limit, [&] {
        return car->driver && player.parent.get() == car && car->state == drezina::state_neutral;
    });
    if (!seated) {
        ride.missing = "the player seated on the handcar";
        return ride;
    }
    // The signed difference survives the wrap of the 32-bit clock: at 4294967000 plus 3000 ms,
    // `until` is 2704, and 4294967000 - 2704 still reads as -3000, not yet due.
    const u32 until = ride_game_ms() + pump_ms;
    bool left = true;
    for (int i = 0; i < car_ride_frame_limit && s32(ride_game_ms() - until) < 0; ++i, left = !left)
        tap_key(player, frame, press, left ? ride_key::left : ride_key::right);
    return ride;
}

demo_handcar_ride ride_demo_handcar(cplayer& player, void (*frame)(), ride_press press)
{
    // Cleared before the callback is added, so that an earlier ride's echoes are not counted
    // again.
    s_tuks = 0, s_ends = 0, s_approached = 0, s_arrived = 0, s_medi = 0;
    log_add_callback(count_handcar_lines);
    demo_handcar_ride ride = start_demo_handcar_ride(player, frame, press, ride_pump_ms);
    drezina_hand* car = demo_hand_car();
    // When the ride did not start, the speeds stay 0 and `missing` goes back to the caller; the
    // callback is still removed below.
    if (ride.missing.empty() && car) {
        ride.pos_before_brake = car->track_pos, ride.speed_before_brake = car->speed;
        press(ride_key::brake, true);
        // The brake stays down for the whole wait, and the second sample is taken before it is
        // released.
        const u32 until = ride_game_ms() + ride_brake_ms;
        (void)ride_frames_until(player, frame, car_ride_frame_limit, [&] { return s32(ride_game_ms() - until) >= 0; });
        ride.pos_after_brake = car->track_pos, ride.speed_after_brake = car->speed;
        press(ride_key::brake, false);
        bool left = true;
        // Does nothing if the track end was already echoed; otherwise gives up after 3000 taps,
        // which are 9000 frames.
        for (int i = 0; i < car_ride_frame_limit && s_ends.load() == 0; ++i, left = !left)
            tap_key(player, frame, press, left ? ride_key::left : ride_key::right);
        leave_demo_handcar(player);
        // Left alone the handcar comes to rest past its end marker.
        (void)ride_frames_until(player, frame, car_arrival_frame_limit, [] { return s_arrived.load() > 0; });
    }
    log_rem_callback(count_handcar_lines);
    ride.tuks = s_tuks.load(), ride.track_ends = s_ends.load();
    ride.approached = s_approached.load(), ride.arrived = s_arrived.load(), ride.medi_checks = s_medi.load();
    return ride;
}

void leave_demo_handcar(cplayer& player)
{
    drezina_hand* car = demo_hand_car();
    // A car used by somebody else is not deactivated.
    if (car && car->player_user().get() == &player)
        car->deactivate();
    if (player.parent.get() == car)
        (void)detach(gtl::weak_ptr<uobject>(static_cast<uobject*>(&player)));
}

bool print_demo_handcar_ride(const demo_handcar_ride& ride)
{
    if (!ride.missing.empty()) {
        std::printf("demo_walk: handcar: no %s\n", ride.missing.c_str());
        return false;
    }
    std::printf("demo_walk: handcar: before braking: track position %.2f, speed %.2f\n",
                double(ride.pos_before_brake), double(ride.speed_before_brake));
    std::printf("demo_walk: handcar: after braking: track position %.2f, speed %.2f\n",
                double(ride.pos_after_brake), double(ride.speed_after_brake));
    // Strictly less: a car that stood still before and after the brake (0 and 0) fails the ride.
    const bool fell = ride.speed_after_brake < ride.speed_before_brake;
    if (fell)
        std::printf("demo_walk: handcar: the speed fell while braking\n");
    std::printf("demo_walk: handcar: %d rail joint(s), %d track end(s)\n", ride.tuks, ride.track_ends);
    std::printf("demo_walk: handcar: approached its end marker %d time(s), arrived %d time(s), pumped in the "
                "middle band at %d stroke(s)\n",
                ride.approached, ride.arrived, ride.medi_checks);
    // The approach, arrival and middle band counts are printed but do not decide the result.
    return fell && ride.tuks > 0 && ride.track_ends > 0;
}

} // namespace vfx
