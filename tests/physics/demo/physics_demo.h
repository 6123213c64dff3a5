#pragma once
// The real engine of the physics demo tests, started once for every test
// of this binary on the packed demo content.

#include "support/demo_engine.h"
#include "support/packed_demo_content.h"

class physics_demo : public support::demo_engine<&support::write_packed_demo_content> {};
