#pragma once
// smapvis: the shadow-map occlusion probes of one light. A shadowed light
// draws every caster its gather finds, although many hide behind others as
// the light sees them. Each frame one caster of the light's gather is
// chosen as the probe; after the shadow map is drawn the probe is drawn
// again into it inside an occlusion query, and the result is read at the
// start of the next frame. A caster whose probe drew nothing is remembered
// as occluded, and later gathers of the light drop it from their caster
// list until a probe finds it visible again.
//
// Threads: process_mt runs on the gather's thread (the gather's completion
// hook); occq_issue and occq_fetch on the main thread. A spin lock
// serialises them per light.

#include "core/containers/u_vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/threading/mutex.h"
#include "uRender/backend/device/occlusion_query.h"
#include "uRender/gather/render_items.h"
#include "uRender/models/model_base.h"

class gather_context;

namespace urender {

class smapvis {
public:
    // Positions of the occluded list one pass can match (taken modulo).
    static constexpr u32 match_positions = 256;

    smapvis() = default;
    smapvis(const smapvis&) = delete;
    smapvis& operator=(const smapvis&) = delete;

    // The gather's completion: process_sync without keeping the occluded
    // models that are no longer casters.
    bool process_mt(gather_context& context) { return process_sync(context, false); }
    // Drops the remembered occluded casters from the gather's caster list
    // and chooses this frame's probe (engine frame modulo the caster count,
    // before the removal). False, touching nothing, while the last probe's
    // result is unread. Unless `keep`, occluded models no longer among the
    // casters are forgotten.
    bool process_sync(gather_context& context, bool keep);
    // Draws the probe inside its query into the current target (the
    // light's shadow map, the light's camera set); nothing for a probe
    // whose model is not valid. Main thread.
    void occq_issue();
    // Reads the probe's result: a probe that drew nothing joins the
    // occluded casters, one that drew leaves them. Returns the result (0
    // when no query was made; no_result of the query server counts as
    // visible). Main thread, the next frame.
    u32 occq_fetch();

    u32 occluded_count() const { return m_occluded.size(); }
    bool occluded(const model_base* model) const;
    bool pending() const { return m_query.slot != 0; }
    const model_base* probe_model() const { return m_probe_model.get(); }

private:
    // The first position whose model is not below `model` (the list is
    // sorted by address).
    u32 lower_bound(const model_base* model) const;
    // The probe's result: the occlusion query server's, or visible
    // without a device.
    u32 query_result();

    r_item_std m_probe;
    // The probe's transform and, as drawn items expect, the previous one.
    matrix_43T m_probe_xform[2] = {};
    _occlusion_query m_query;
    gtl::intrusive_ptr<model_base> m_probe_model;
    u_vector<gtl::intrusive_ptr<model_base>> m_occluded;
    threading::spin_lock m_lock;
};

} // namespace urender
