#pragma once
// iwaterzone: what a water zone tells the physics world, which turns the
// crossings of its trigger into enter and exit events and floats the bodies
// inside (uobject::dcast_iwaterzone answers it).

class iwaterzone {
public:
    // The height (world y) of the water's surface.
    virtual float surface_level() const = 0;

protected:
    ~iwaterzone() = default;
};
