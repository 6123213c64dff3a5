#pragma once
// World objects: the base of every object placed in a level.
//
// Only the object model's virtual casts that the engine shell uses are here
// yet; the object model fills in the rest (construction, links, scheduling,
// renderable parts). A virtual cast returns the object as the asked kind, or
// null when it is not one: the engine is built without RTTI.

class cplayer;

class uobject {
public:
    uobject() = default;
    uobject(const uobject&) = delete;
    uobject& operator=(const uobject&) = delete;
    virtual ~uobject() = default;

    // The object as the player, or null.
    virtual cplayer* dcast_cplayer() { return nullptr; }
};
