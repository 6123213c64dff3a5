/*
 * Holds a table of record sizes by action kind and builds placeholder records from them: a header
 * followed by zeros. The size given to the constructor serves both `mem_usage()` and the cursor's
 * advance in `build`, which keeps the packed list in step.
 */
#include "particles/action_kinds.h"

#include <cstring>
#include <iterator>

namespace upapi {

namespace {

struct kind_size {
    action_type kind;
    u16 size;
};

// The kinds' own running records, in bytes (the header counted in).
constexpr kind_size record_sizes[] = {
    {at_avoid, 20},          {at_bounce, 28},           {at_damping, 24},
    {at_rot_damping, 24},    {at_follow, 16},           {at_gravitate, 16},
    {at_gravity, 16},        {at_jet, 8},               {at_orbit_line, 40},
    {at_orbit_point, 28},    {at_random_accel, 8},      {at_random_displace, 8},
    {at_random_velocity, 8}, {at_random_rot_velocity, 8}, {at_sink, 12},
    {at_sink_velocity, 12},  {at_source, 36},           {at_speed_limit, 12},
    {at_target_color, 24},   {at_target_size, 20},      {at_target_velocity, 20},
    {at_target_rot_velocity, 20}, {at_vortex, 48},      {at_collision, 20},
    {at_scatter, 28},        {at_turbulence, 32},       {at_anim_color, 24},
    {at_anim_size, 24},      {at_anim_vel, 24},         {at_gradient_track, 48},
    {at_anim_aux, 24},
};
// Catches a row added or dropped, but not a kind listed twice.
static_assert(std::size(record_sizes) == 31);

} // namespace

// Compares as int, so that a raw number can be asked about without being an `action_type` first.
// No row has size 0, so 0 is unambiguous.
u16 action_record_size(int kind)
{
    for (const kind_size& k : record_sizes)
        if (int(k.kind) == kind)
            return k.size;
    return 0;
}

epa_record::epa_record(action_type kind, u16 record_size, bool with_physx)
    : ep_action(kind), m_record_size(record_size), m_with_physx(with_physx)
{
}

// The list's builder writes the size once the record is built.
void epa_record::build(void* start, void*& cursor) const
{
    (void)start;
    // Zeroing comes before the header copy, which it would otherwise wipe. For `at_gravity`, 16
    // bytes are cleared, 4 take the header and the cursor moves on by 16.
    u8* at = static_cast<u8*>(cursor);
    std::memset(at, 0, m_record_size);
    PActionBase header = {u8(type), u8(m_with_physx ? PActionBase::runs_with_physx : 0), 0};
    std::memcpy(at, &header, sizeof(header));
    cursor = at + m_record_size;
}

} // namespace upapi
