#pragma once
// iconstructable: the base of everything the class registry makes (world
// objects, the level, the game, the HUD manager, camera tracks), and the
// root of the virtual casts between them. It sits in the shell because the
// shell's own interfaces (igame_level, igame_hud, icamera_track) are made
// that way and the engine's factory hooks hand them out; the registry
// itself is the object model's (objects/spawning/object_factory.h).
//
// Its life has two phases on each side: the creator constructs it and then
// calls _construct (which answers the object to use), and the destroyer
// calls _destruct before deleting it.

class chud_item;
class icamera_track;
class igame_hud;
class igame_level;
class uobject;

class iconstructable {
public:
    virtual iconstructable* _construct() { return this; }
    virtual void _destruct() {}
    virtual ~iconstructable() = default;
    // The world object this is; null for the level, the game and the other
    // singletons the factory makes.
    virtual uobject* dcast_uobject() { return nullptr; }
    // The level this is; null for everything else.
    virtual igame_level* dcast_igame_level() { return nullptr; }
    // The HUD this is; null for everything else.
    virtual igame_hud* dcast_igame_hud() { return nullptr; }
    // The camera track this is; null for everything else.
    virtual icamera_track* dcast_icamera_track() { return nullptr; }
};
