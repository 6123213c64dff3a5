#pragma once
// arahind_group_brain_unit: the squad brain the arahinds form; only
// arahinds join it, and an arahind joins no other kind's squad.
//
// Threads: as base_group_brain_unit.

#include "ai/brain/base_group_brain_unit.h"

class arahind_group_brain_unit : public base_group_brain_unit {
public:
    using base_group_brain_unit::base_group_brain_unit;
    arahind_group_brain_unit* is_arahind_group_brain() override { return this; }
};
