#pragma once
// level_overlays: the level's cheat renders, models drawn for a while at an
// object in addition to the normal scene (the light rays of lamps, lasers
// and laser sights, models placed by bullet events).
//
// Callers add or refresh an overlay every frame with a time to live; an
// overlay is identified by (key, model, object), so adding the same one
// again refreshes it, and only to a later expiry. Each add tests the model's
// world box against the frame's published view (cengine::frame_view: adds
// come from jobs beside the camera's commit): an overlay out of view is not
// made, or is dropped at the next draw. With fade the overlay goes from its
// start scale (a) to its end scale (b) over its life and carries a fade
// value falling from 65535 to 0.
//
// Drawing (the last step of the level's forward pass) swaps the live list
// with the back list under the lock, then outside it draws every overlay of
// the back list whose object exists, marks that object's top parent visible
// for the frame and adds the overlay again (refreshed, frustum-tested) while
// time is left; expired overlays and those out of view are not carried over.
//
// Threads: overlays are added from the threads that update their objects;
// the spin lock guards the live list. The drawing thread holds it only for
// the swap, so adds made while it draws go into the new live list.

#include "core/containers/u_vector.h"
#include "core/math/matrix.h"
#include "core/memory/intrusive_ptr.h"
#include "core/threading/mutex.h"
#include "uRender/front/server.h"

class uobject;

class level_overlays {
public:
    using object_ref = gtl::weak_ptr<uobject>;
    using model_ptr = gtl::intrusive_ptr<urender::model>;

    struct cheat_render {
        urender::model_fade fade;
        matrix_43T transform;
        // The start and end scale of the three axes.
        _vec3<float> a = {1, 1, 1};
        _vec3<float> b = {1, 1, 1};
        object_ref object;
        model_ptr model;
        // Engine milliseconds at which the overlay ends.
        u32 expiry = 0;
        // Its time to live when it was set, milliseconds.
        u32 duration = 0;
        u32 key = 0;
    };

    // Scales (1, 1, radius).
    void add_cheat_render(const object_ref& object, const model_ptr& model, const _vector& position,
                          const _matrix& orientation, float radius, u32 duration, u32 key, bool fade);
    // The orientation's axes scaled by a, at the position, for `duration`
    // milliseconds from now.
    void add_cheat_render(const object_ref& object, const model_ptr& model, const _vector& position,
                          const _matrix& orientation, const _vec3<float>& a, const _vec3<float>& b, u32 duration,
                          u32 key, bool fade);
    // The core form: nothing when the object is gone.
    void add_cheat_render(const object_ref& object, const model_ptr& model, const matrix_43T& transform,
                          const _vec3<float>& a, const _vec3<float>& b, u32 expiry, u32 duration, u32 key, bool fade);
    // The object's first overlay with the key ends at the next draw.
    void remove_cheat_render(const object_ref& object, u32 key);

    // The overlays' part of the forward pass.
    void render(gather_context& context);

    // A copy of the live overlay of (key, model, object); false when none.
    bool find(const object_ref& object, const model_ptr& model, u32 key, cheat_render& out);
    u32 live_count();

private:
    // Under the lock: the live entry of (key, model, object), or null.
    cheat_render* find_live(const object_ref& object, const model_ptr& model, u32 key);

    threading::spin_lock m_lock;
    u_vector16<cheat_render> m_live;
    u_vector16<cheat_render> m_back;
};
