#pragma once
// The real engine of the physics demo tests, started once for every test
// of this binary on the packed demo content.

#include "support/demo_engine.h"
#include "support/packed_demo_content.h"

class physics_demo : public support::demo_engine<&support::write_packed_demo_content> {};

namespace physics_test {

// Reads the world between two simulations.
template <class World, class Read>
auto between_steps(World& world, Read read)
{
    world.lock_simulation();
    auto value = read();
    world.unlock_simulation();
    return value;
}

} // namespace physics_test
