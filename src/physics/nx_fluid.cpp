/*
 * Keeps one list of scene and fluid pairs for all scenes behind a spin lock; listing filters it by
 * scene.
 */
#include "physics/nx_fluid.h"

#include <algorithm>

#include "core/threading/mutex.h"

namespace {

struct registered_fluid {
    const px::scene* scene;
    nx_fluid_base* fluid;
};

threading::spin_lock g_fluids_lock;
std::vector<registered_fluid> g_fluids;

} // namespace

void nx_fluid_register(px::scene& scene, nx_fluid_base& fluid)
{
    threading::scoped_lock<threading::spin_lock> hold(g_fluids_lock);
    g_fluids.push_back({&scene, &fluid});
}

void nx_fluid_unregister(px::scene& scene, nx_fluid_base& fluid)
{
    threading::scoped_lock<threading::spin_lock> hold(g_fluids_lock);
    // Both pointers must match; a pair registered twice loses both entries.
    std::erase_if(g_fluids, [&](const registered_fluid& each) { return each.scene == &scene && each.fluid == &fluid; });
}

void nx_fluid_list(const px::scene& scene, std::vector<nx_fluid_base*>& out)
{
    out.clear();
    // Guards the copying only: the raw pointers in `out` don't keep a fluid alive.
    threading::scoped_lock<threading::spin_lock> hold(g_fluids_lock);
    for (const registered_fluid& each : g_fluids)
        if (each.scene == &scene)
            out.push_back(each.fluid);
}
