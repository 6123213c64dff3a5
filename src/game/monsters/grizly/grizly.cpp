/*
 * Gives the body its brain before monster::_construct runs, keeping one already set.
 */
#include "game/monsters/grizly/grizly.h"

#include <memory>

#include "game/monsters/grizly/grizly_brain_unit.h"

iconstructable* grizly::_construct()
{
    if (!brain_link())
        brain(std::make_unique<grizly_brain_unit>());
    return monster::_construct();
}
