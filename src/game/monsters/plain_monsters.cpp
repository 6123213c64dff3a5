/*
 * Gives three monster kinds their brains during construction, each making one only if none is
 * linked, so a brain set earlier is kept.
 */
#include "game/monsters/plain_monsters.h"

#include <memory>

#include "core/archive/u_archive.h"
#include "game/monsters/big_mother/big_mother_brain_unit.h"
#include "game/monsters/librarian/librarian_brain_unit.h"
#include "game/monsters/monster_brain_unit.h"

iconstructable* dark::_construct()
{
    // The base runs first here, so the plain brain only fills a link still empty afterwards.
    iconstructable* made = monster::_construct();
    if (!brain_link())
        brain(std::make_unique<monster_brain_unit>());
    return made;
}

iconstructable* big_mother::_construct()
{
    if (!brain_link())
        brain(std::make_unique<big_mother_brain_unit>());
    return monster::_construct();
}

iconstructable* librarian::_construct()
{
    if (!brain_link())
        brain(std::make_unique<librarian_brain_unit>());
    return monster::_construct();
}
