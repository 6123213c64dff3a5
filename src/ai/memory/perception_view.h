#pragma once
// perception_view: what a brain's memory job knows of the world, taken on
// the game thread at the safe point of the frame (perception_world.h), when
// no object updates: the owner itself, up to `capacity` objects within its
// reach (its vision range, the level's player, its current and previous
// enemy and its threat), what its enemy's brain thinks of it, its active
// weapon and the engine's view. The job reads the world only through it,
// never the objects themselves, which other threads update meanwhile.
//
// Objects are named by `identity` (compared, never dereferenced off the
// game thread) and kept by a weak reference for what the brain stores.
//
// Threads: written on the game thread before the job is queued, read by
// the job; a plain value.

#include "animation/skeleton/ground_pos.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/types.h"

class uobject;

// One object as the game thread saw it.
struct sighted_object {
    const uobject* identity = nullptr;
    gtl::weak_ptr<uobject> object;
    _vec3<float> position = {0, 0, 0};
    _vec3<float> center = {0, 0, 0};
    _vec3<float> eye = {0, 0, 0};
    _vec3<float> velocity = {0, 0, 0};
    _vec3<float> forward = {0, 0, 1};
    u32 friend_type = 0;
    u8 alive = 0;
    u8 npc_body = 0;
    u8 player = 0;
    u8 human = 0;
    // It has a brain with all six memories.
    u8 has_memory = 0;
    // It has a brain, and where that brain puts it on the navigation map.
    u8 has_brain = 0;
    ground::pos ground = ground::pos::invalid();
    // Its brain's visual memory sees the view's owner; it keeps the owner
    // as its locked enemy (filled for the objects of a brain's view).
    u8 sees_owner = 0;
    u8 locks_owner = 0;
    // Its brain is alarmed (mental state 40) by a current threat of a
    // living object: that object, where the brain places it now, its real
    // place (NaN unknown) and until when the brain holds it valid. A friend
    // that sees this object clearly takes the threat over.
    u8 alarmed = 0;
    gtl::weak_ptr<uobject> alarm_object;
    _vec3<float> alarm_point = {0, 0, 0};
    _vec3<float> alarm_real = {0, 0, 0};
    u32 alarm_until = 0;
    // A dead body's killer as the body recorded it at death, and where the
    // body lies (its place of death): a friend that sees the body clearly
    // takes the killer as a threat that never expires.
    gtl::weak_ptr<uobject> killer;
    // When its burning fuse ends (an explosive's fuse start plus its fuse
    // time), in engine time; no_fuse for no explosive or an unlit one.
    static constexpr u32 no_fuse = 0xFFFFFFFF;
    u32 fuse_end = no_fuse;
    // What its attack_data answered (a lit explosive: who threw it and
    // until when it endangers); attack_until 0 when it answered false.
    gtl::weak_ptr<uobject> attacker;
    u32 attack_until = 0;
    // A thrown charge still in its flight (iai_fuses::flying).
    u8 flying = 0;
};

// What the perception asks of an explosive: the end of its burning fuse,
// and whether a thrown one still flies. The explosives live above the AI;
// their side implements this and the game installs it at start-up
// (g_ai_fuses, null before and after: nothing burns, nothing flies).
//
// Threads: the game thread, at the perception's safe point.
class iai_fuses {
public:
    virtual ~iai_fuses() = default;
    // The engine time the object's lit fuse ends; sighted_object::no_fuse
    // for an object that is no explosive or whose fuse is not lit.
    virtual u32 fuse_end(const uobject& object) const = 0;
    // The object is a thrown charge still on its way (not yet resting,
    // stuck or held); false for anything else.
    virtual bool flying(const uobject& object) const = 0;
};

extern iai_fuses* g_ai_fuses;

// The owner's active item as its weapon answers: a weapon at all, a
// magazine with its cartridges and size, the muzzle and direction of fire.
struct weapon_view {
    u8 weapon = 0;
    u8 magazine = 0;
    u32 loaded = 0;
    u32 size = 0;
    _vec3<float> fire_point = {0, 0, 0};
    _vec3<float> fire_direction = {0, 0, 1};
};

struct perception_view {
    static constexpr u32 capacity = 24;
    static constexpr u32 none = 0xFFFFFFFF;

    u32 time = 0;
    sighted_object self;
    // The owner's bounding box: width (x) and depth (z).
    float width = 0, depth = 0;
    // The owner's member bit in its squad.
    u32 group_mask = 1;
    sighted_object objects[capacity];
    u32 count = 0;
    // Indices into objects, `none` when absent.
    u32 player = none;
    u32 enemy = none;
    u32 prv_enemy = none;
    u32 threat = none;
    // The owner treats the player as an enemy.
    u8 player_is_enemy = 0;
    weapon_view weapon;
    _vec3<float> view_position = {0, 0, 0};
    _vec3<float> view_direction = {0, 0, 1};

    const sighted_object* find(const uobject* identity) const
    {
        for (u32 i = 0; i < count; ++i)
            if (identity && objects[i].identity == identity)
                return &objects[i];
        return nullptr;
    }
    const sighted_object* at(u32 index) const { return index < count ? &objects[index] : nullptr; }
    // Where the view placed `object`; one it does not hold where the last
    // safe point's table of perceivable objects placed it (a brain whose
    // view was never taken, one outside a squad, still finds a moving body
    // there), and one neither holds (a marker, a wait point: what stands
    // still) where it stands.
    _vec3<float> place_of(const uobject& object) const;
    // The record place_of reads: the view's, else the last safe point's
    // table's; null for an object neither holds.
    const sighted_object* sighting(const uobject& object) const;
    // Its eye, found the same way.
    _vec3<float> eye_of(const uobject& object) const;
};
