#pragma once
// cnx_bottom_plane: the infinite floor 5 m below the lowest point of the
// level's static collision, which catches bodies that fall through holes
// and edges of the level. It belongs to no object: its contacts are not
// hits (they mark the touching body for removal from its shell).
//
// The world makes it when a level's scene loads, after the super-static
// form, holds the only strong reference to it and drops it at the scene's
// cleanup; the plane's actor then goes through the world's deferred release.

#include "physics/forms/cnx_shape.h"

class cnx_bottom_plane : public vtable_at_top, public cnx_shape {
public:
    static constexpr float depth = 5;

    // Builds the plane in the world's main scene, facing up, at `lowest` - 5;
    // nothing without a scene.
    explicit cnx_bottom_plane(float lowest);
    ~cnx_bottom_plane() override;

    const gtl::weak_ptr<uobject>& owner_object() const override;
};
