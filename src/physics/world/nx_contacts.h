#pragma once
// Contact records of the physics world: what the simulation's contact
// reports and the character controllers' touches become before the game
// hears of them as hits (uobject::ph_hit) and as the level's static
// collision callback.
//
// Two halves meet here. The unsafe half (simulator thread, controller
// moves on pool workers) validates each contact point and appends one
// contact_desc per accepted point under the contact lock; it changes no
// game object. The processing half (cnxph_world::process_contacts, once per
// queue drain on the physics side) takes the whole list, groups it by the
// touched object, merges the points of one material, and keeps a 400 ms
// memory of (initiator, material, target) so that a body resting or
// bouncing on one surface is reported once. Bodies touching the bottom
// plane under the level are listed for removal from their shells instead.
//
// The lists count their entries in 16 bits: what passes 65,535 records
// between two drains is dropped.

#include <vector>

#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/threading/mutex.h"
#include "core/types.h"
#include "physics/world/hit_info.h"

class uph_shape_base;
class cnx_shape_base;

// One contact point as the unsafe half sees it.
struct incoming_contact {
    // The shape whose body moves into the contact (its owner becomes the
    // hit's initiator) and the shape touched (its owner the hit's target).
    uph_shape_base* shape0 = nullptr;
    uph_shape_base* shape1 = nullptr;
    _vec3<float> normal = {0, 0, 0};
    _vec3<float> point = {0, 0, 0};
    // |velocity of shape0's body| x its mass for a dynamic body, else 0.
    float impulse = 0;
    // shape0's body's velocity at the point minus shape1's.
    _vec3<float> rel_vel = {0, 0, 0};
};

// A stored contact: the hit it becomes, and what the merge reads. The hit's
// `power` is the power ratio (0, or a kinematic push's ratio), its
// `impulse` the contact's impulse, its `second_direction` the contact
// normal, its `explosion_center` invalid.
struct contact_desc {
    hit_info hit;
    // The relative speed the validation found (0 when it was skipped).
    float speed = 0;
    u16 material0 = 0xFFFF;
    u16 material1 = 0xFFFF;
    gtl::weak_ptr<uobject> target;
};

// A delivered (initiator, material, target) remembered for 400 ms.
struct contact_memory_entry {
    gtl::weak_ptr<uobject> initiator;
    gtl::weak_ptr<uobject> target;
    u16 material1 = 0xFFFF;
    u32 stamp = 0;
};

// The world's contact state, every list under the one contact lock.
struct contact_lists {
    static constexpr u32 max_records = 65535;
    // Entries live 400 ms: dropped once now - stamp reaches this.
    static constexpr u32 memory_ms = 401;

    threading::spin_lock lock;
    std::vector<contact_desc> contacts;
    std::vector<contact_memory_entry> memory;
    // The memory's index: entry numbers by (initiator, material, target),
    // open addressing in a power-of-two table at most half full (~0u
    // empty); rebuilt whenever entries leave.
    std::vector<u32> memory_slots;
    std::vector<gtl::weak_ptr<cnx_shape_base>> penetrations;
};

// The validation's thresholds: squared relative speed, kinetic energy, and
// the squared distance from the camera within which contacts are reported.
namespace contact_limits {
inline constexpr float min_speed2 = 0.35f;
inline constexpr float min_energy = 20.25f;
inline constexpr float camera_distance2 = 625.0f;
inline constexpr float min_normal2 = 1e-7f;
} // namespace contact_limits

inline _vec3<float> get_impulse(const _vec3<float>& v, float m)
{
    return {v.x * m, v.y * m, v.z * m};
}
inline float get_energy(const _vec3<float>& v, float m)
{
    return 0.5f * m * (v.x * v.x + v.y * v.y + v.z * v.z);
}
// From a squared speed x.
inline float get_energy(float x, float m)
{
    return 0.5f * x * m;
}

// One record of a group as the sort sees it: its material1 in bits 32-47,
// its index in the low 32 bits (the sort reads no record).
inline u64 contact_sort_key(const contact_desc& record, u32 index)
{
    return u64(record.material1) << 32 | index;
}
inline u32 contact_key_index(u64 key)
{
    return u32(key);
}
inline u16 contact_key_material(u64 key)
{
    return u16(key >> 32);
}

// Orders one group's keys ascending by material1: a shell sort with the
// gaps 1, 4, 13, 40, ... (h = 3h + 1), so that runs of one material lie
// together; equal materials keep no particular order.
void sort_contacts_by_material(u64* keys, u32 count);
