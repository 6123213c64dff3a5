/*
 * Runs a scene overlap whose results leave through callbacks instead of a hit buffer. The filter
 * object lives for one query, screens shapes before the test, passes each hit on afterwards and
 * remembers whether there was one.
 */
#include "physics/forms/nx_overlap.h"

namespace {

class group_filter final : public px::query_filter_callback {
public:
    group_filter(u32 groups, overlap_receiver& receiver) : m_groups(groups), m_receiver(receiver) {}

    px::hit_type pre_filter(const px::filter_data&, px::shape& shape, px::rigid_actor&, u16) override
    {
        const u32 group = shape.simulation_filter_data().word0 & 31;
        // A mask of 0x22 admits groups 1 and 5; the receiver is asked only once the group has
        // passed.
        return (m_groups >> group) & 1 && m_receiver.wanted(shape) ? px::hit_type::touch : px::hit_type::none;
    }
    px::hit_type post_filter(const px::filter_data&, const px::ray_hit& hit) override
    {
        if (hit.hit_shape && hit.actor) {
            m_receiver.on_hit(*hit.hit_shape, *hit.actor);
            m_any = true;
        }
        return px::hit_type::none;
    }
    bool any() const { return m_any; }

private:
    u32 m_groups;
    overlap_receiver& m_receiver;
    bool m_any = false;
};

} // namespace

bool nx_overlap(px::scene& scene, const px::geometry_holder& geometry, const px::transform& pose, u32 groups,
                u16 query_flags, overlap_receiver& receiver)
{
    group_filter filter(groups, receiver);
    // The filter record is empty because group_filter does the choosing, through the two callback
    // flags added here.
    scene.overlap(geometry, pose, px::filter_data{},
                  u16(query_flags | px::query_flag::prefilter | px::query_flag::postfilter), &filter);
    return filter.any();
}
