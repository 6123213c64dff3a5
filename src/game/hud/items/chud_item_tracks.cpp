// Camera tracks of hud items (objects/base/chud_item.h): the game's camera
// manager plays them; the item keeps the names it started. Game thread.

#include <cstdio>

#include "core/math/urandom.h"
#include "network/net_core.h"
#include "objects/base/chud_item.h"
#include "objects/base/uobject.h"
#include "vEdiroz/game/camera_manager.h"
#include "vEdiroz/game/icamera_track.h"
#include "vEdiroz/game/igame.h"

namespace {

// Flag bits a track is started with; a flag word may carry several, and a test against a constant
// passes when any one of its bits is set.
constexpr u32 group_replace = 0x80;
constexpr u32 group_exclusive = 0x04;
// Bits 0x01, 0x02, 0x08 and 0x10: 0x04 is left out because it is stopped by a call of its own
// whose result is needed, and both bits of group_speed_blend are included.
constexpr u32 group_exclusive_clears = 0x1B;
constexpr u32 group_speed_blend = 0x18;
constexpr u32 group_forced_speed = 0x620;
// The top three bits do not reach the manager, though the item's own list keeps the flags
// unmasked.
constexpr u32 group_bits = 0x1FFFFFFF;

camera_manager* cameras()
{
    return g_game ? g_game->cameras : nullptr;
}

// A name already listed keeps the flags it was first recorded with, and a full list takes no more.
// Names in the list are therefore unique.
void record_track(chud_item& item, const str_shared& name, u32 flags)
{
    if (playing_camera_track(item, name) || item.track_count >= chud_item::max_tracks)
        return;
    item.track_groups[item.track_count] = flags;
    item.tracks[item.track_count++] = name;
}

// Closes the gap so the order stays, then blanks the freed slot so that it holds no name. i must
// be below track_count.
void remove_track(chud_item& item, u32 i)
{
    for (u32 j = i + 1; j < item.track_count; ++j) {
        item.tracks[j - 1] = item.tracks[j];
        item.track_groups[j - 1] = item.track_groups[j];
    }
    --item.track_count;
    item.tracks[item.track_count] = str_shared();
    item.track_groups[item.track_count] = 0;
}

// The world object that shows the item owns its tracks; none without a
// container or for a container that is no world object.
gtl::weak_ptr<uobject> track_owner(const chud_item& item)
{
    uobject* object = item.sequence_owner ? item.sequence_owner->container_object() : nullptr;
    return gtl::weak_ptr<uobject>(object);
}

} // namespace

// The result is above zero in every case, which the divisions by it below rely on; the negated
// test sends a NaN to 1 as well.
float chud_item::force_anim_speed() const
{
    if (!net_core::net_survival_mode() || !(anim_speed > 0))
        return 1;
    return anim_speed;
}

icamera_track* play_camera_track(chud_item& item, const str_shared& name, bool reuse, u32 flags, float start,
                                 float factor, float blend)
{
    if (name.size() == 0)
        return nullptr;
    // Recorded before the manager is asked, so the name is listed even when nothing ends up
    // playing.
    record_track(item, name, flags);
    camera_manager* manager = cameras();
    if (!manager)
        return nullptr;
    const float speed = item.force_anim_speed();
    // The caller's start gives way to the complement of what stop_tracks returns: 0.25 makes the
    // new track start at 0.75. With both flags set, the exclusive group's value wins.
    if (flags & group_replace)
        start = 1 - manager->stop_tracks(group_replace, -1);
    if (flags & group_exclusive) {
        start = 1 - manager->stop_tracks(group_exclusive, -1);
        (void)manager->stop_tracks(group_exclusive_clears, -1);
    }
    if (flags & group_speed_blend) {
        (void)manager->stop_tracks(group_speed_blend, -1);
        // Faster animation needs a shorter blend: 0.5 at speed 2 becomes 0.25.
        blend = blend / speed;
    }
    icamera_track* track = manager->play_track(name, reuse, start, track_owner(item), flags & group_bits, blend);
    if (!track)
        return nullptr;
    // Callers pass -1 to leave the track's factor alone; 0 is a real factor and gets through.
    if (factor > -0.001f)
        track->factor(factor);
    if (flags & group_forced_speed)
        track->force_speed(speed);
    return track;
}

icamera_track* play_camera_track_vel(chud_item& item, const str_shared& name, float start, float factor_a,
                                     float factor_b)
{
    // Flags of 0 stop no other group, and the factor of -1 leaves the setting to the two-value
    // call below.
    icamera_track* track = play_camera_track(item, name, true, 0, start, -1, -1);
    if (track)
        track->factor(factor_a, factor_b);
    return track;
}

icamera_track* play_camera_tracks(chud_item& item, const str_shared& name, u32 count, bool reuse, u32 flags,
                                  float start, float factor)
{
    if (count == 0)
        return nullptr;
    // The zero count is turned away above, as it cannot be a divisor. A draw of 7 with a count of
    // 3 gives variant 1, so the name ends in "_1".
    const u32 variant = urandom::game.draw() % count;
    char text[256];
    std::snprintf(text, sizeof text, "%s_%d", name.c_str(), int(variant));
    return play_camera_track(item, str_shared(text), reuse, flags, start, factor, -1);
}

icamera_track* play_camera_track_sngl(const str_shared& name, float start)
{
    camera_manager* manager = cameras();
    return manager ? manager->play_track(name, true, start, gtl::weak_ptr<uobject>(), 0, -1) : nullptr;
}

icamera_track* find_camera_track(const str_shared& name)
{
    camera_manager* manager = cameras();
    return manager ? manager->find_track(name) : nullptr;
}

icamera_track* find_camera_track(u32 mask)
{
    camera_manager* manager = cameras();
    return manager ? manager->find_track(mask) : nullptr;
}

void stop_camera_track(chud_item& item, const str_shared& name)
{
    for (u32 i = 0; i < item.track_count; ++i)
        if (item.tracks[i] == name) {
            // One removal is enough, since record_track lists no name twice.
            remove_track(item, i);
            break;
        }
    if (camera_manager* manager = cameras())
        (void)manager->stop_tracks(name, -1);
}

void stop_camera_tracks(chud_item& item, u32 groups, float fade)
{
    // Runs backwards because remove_track shifts later entries down: going up, the second of two
    // matching neighbours would be skipped.
    for (u32 i = item.track_count; i-- > 0;)
        if (item.track_groups[i] & groups)
            remove_track(item, i);
    if (groups & group_speed_blend)
        fade = fade / item.force_anim_speed();
    if (camera_manager* manager = cameras())
        (void)manager->stop_tracks(groups, fade);
}

void stop_camera_tracks(chud_item& item)
{
    // Without a living owner the item's list is left as it is and the manager is not called.
    const gtl::weak_ptr<uobject> owner = track_owner(item);
    if (!owner.get())
        return;
    while (item.track_count > 0)
        remove_track(item, item.track_count - 1);
    if (camera_manager* manager = cameras())
        (void)manager->stop_tracks(owner, -1);
}

bool playing_camera_track(const chud_item& item, const str_shared& name)
{
    for (u32 i = 0; i < item.track_count; ++i)
        if (item.tracks[i] == name)
            return true;
    return false;
}
