#pragma once
// grizly: the bear-like monster. Its body is the monster body with one
// answer of its own (a flinch replaces the running request at once); it
// thinks with grizly_brain_unit (grizly_brain_unit.h), made in _construct
// unless the body has a brain already.
//
// Threads: the thread that updates the body, as for the monster.

#include "game/monsters/monster.h"

class grizly : public monster {
public:
    iconstructable* _construct() override;
    // The flinch replaces the running request at once.
    void flinch_request(const str_shared& name) override { direct_request(name); }
};
