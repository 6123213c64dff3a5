/*
 * Runs one occlusion probe at a time for a light, using a single query slot as the hand-over
 * between steps. process_sync filters the caster list and copies one caster into m_probe,
 * occq_issue draws that copy inside the query, and occq_fetch turns the pixel result into an
 * insertion into or removal from m_occluded. A nonzero slot makes process_sync refuse to replace
 * the probe, so the result is always credited to the model that was drawn. m_occluded stays sorted
 * by address, which the binary search relies on.
 */
#include "uRender/lights/smapvis.h"

#include <bitset>

#include "uRender/backend/stream/backend_layer.h"
#include "uRender/front/crender.h"
#include "uRender/gather/gather_context.h"
#include "vEdiroz/engine/cengine.h"

namespace urender {

namespace {

_occlusion_query_server* query_server()
{
    cbackend_base* device = backend_mt.device();
    return device ? device->query_server() : nullptr;
}

// Removes the items marked processed, keeping the order of the others.
void remove_marked(r_item_list& casters)
{
    u32 kept = 0;
    for (u32 i = 0; i < casters.size(); ++i)
        if (!casters[i].processed)
            casters[kept++] = casters[i];
    (void)casters.resize(kept);
}

} // namespace

u32 smapvis::lower_bound(const model_base* model) const
{
    u32 low = 0, high = m_occluded.size();
    while (low < high) {
        const u32 middle = (low + high) / 2;
        if (m_occluded[middle].get() < model)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

bool smapvis::occluded(const model_base* model) const
{
    const u32 at = lower_bound(model);
    return at < m_occluded.size() && m_occluded[at].get() == model;
}

bool smapvis::process_sync(gather_context& context, bool keep)
{
    r_item_list& casters = context.items_normal;
    if (casters.empty())
        return true;
    // The query's id is written by the main thread under the lock.
    threading::scoped_lock<threading::spin_lock> hold(m_lock);
    if (m_query.slot != 0)
        return false;
    bool marked = false;
    bool dropped = false;
    if (!m_occluded.empty()) {
        std::bitset<match_positions> matched;
        for (r_item_std& item : casters) {
            const u32 at = lower_bound(item.model);
            if (at >= m_occluded.size() || m_occluded[at].get() != item.model)
                continue;
            item.processed = 1;
            // Positions share bits modulo 256, so a match at 259 also keeps position 3; a
            // collision can only delay forgetting a model.
            matched.set(at % match_positions);
            marked = true;
        }
        for (u32 i = 0; !keep && i < m_occluded.size(); ++i)
            if (!matched.test(i % match_positions)) {
                // Entries are only emptied here, so the positions that the matched bits refer to
                // do not shift during the loop.
                m_occluded[i].reset();
                dropped = true;
            }
    }
    // Occluded casters are still in the list here, so they get probed again and can return; frame
    // 1003 with 10 casters picks index 3. The reference must be copied before remove_marked
    // overwrites the list's slots.
    const r_item_std& chosen = casters[engine.frame() % casters.size()];
    m_probe = chosen;
    if (chosen.xform) {
        m_probe_xform[0] = m_probe_xform[1] = *chosen.xform;
        m_probe.xform = m_probe_xform;
    }
    m_probe_model = gtl::intrusive_ptr<model_base>(chosen.model);
    if (marked)
        remove_marked(casters);
    if (dropped) {
        u32 kept = 0;
        for (u32 i = 0; i < m_occluded.size(); ++i)
            if (m_occluded[i])
                m_occluded[kept++] = std::move(m_occluded[i]);
        (void)m_occluded.resize(kept);
    }
    return true;
}

void smapvis::occq_issue()
{
    threading::scoped_lock<threading::spin_lock> hold(m_lock);
    if (!m_probe_model || !m_probe_model->valid())
        return;
    if (_occlusion_query_server* server = query_server())
        server->_alloc(m_query);
    backend_mt.query_begin(&m_query);
    // The copy was taken after marking, so a probe already known as occluded still carries
    // processed = 1.
    m_probe.processed = 0;
    rimpl.rsg_render_single(m_probe, nullptr);
    backend_mt.query_end(&m_query);
}

u32 smapvis::query_result()
{
    _occlusion_query_server* server = query_server();
    if (server)
        return server->_get(m_query);
    // Without a server the slot is cleared here, otherwise pending() would stay true and
    // process_sync would keep returning false.
    m_query.slot = 0;
    return _occlusion_query_server::no_result;
}

u32 smapvis::occq_fetch()
{
    threading::scoped_lock<threading::spin_lock> hold(m_lock);
    if (m_query.slot == 0)
        return 0;
    const u32 result = query_result();
    u32 found = m_occluded.size();
    for (u32 i = 0; i < m_occluded.size(); ++i)
        if (m_occluded[i] == m_probe_model) {
            found = i;
            break;
        }
    if (result != 0 || !m_probe_model) {
        if (found < m_occluded.size())
            m_occluded.erase(found);
    } else if (found == m_occluded.size()) {
        (void)grown(m_occluded.insert(lower_bound(m_probe_model.get()), m_probe_model), "smapvis::occluded");
    }
    m_probe_model.reset();
    return result;
}

} // namespace urender
