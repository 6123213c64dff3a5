#pragma once
// urender::ogl_resource: the counted base of every GPU object of the device
// (buffers, textures). The OpenGL object and the main-memory copies go with
// the last reference; see ogl_buffer.h and ogl_tex.h.
//
// Threads: references may be taken and dropped on any thread (atomic counts).

#include "core/memory/intrusive_ptr.h"

namespace urender {

class ogl_resource : public gtl::intrusive_base {
public:
    virtual ~ogl_resource() = default;
};

// A counted reference to an object named by a raw pointer, or null when the
// pointer is null or the object is already dying (its count did not become
// positive). The stray increment of a dying count is harmless: the count
// stays far from zero and is put back when the reference is dropped.
template <class T>
gtl::intrusive_ptr<T> try_reference(T* object)
{
    gtl::intrusive_ptr<T> reference(object);
    if (object && reference->ref_count() <= 0)
        reference.reset();
    return reference;
}

} // namespace urender
