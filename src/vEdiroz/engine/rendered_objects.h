#pragma once
// rendered_objects: the world objects drawn in the current frame that asked
// to hear of it (a renderable's report flag or its render job), one entry
// per drawn part, so an object drawn through several parts is listed once
// per part.
//
// The engine owns the one list (cengine::rendered()). The renderer's frame
// empties it before the main view's analysis job starts, the job appends
// what it finds, and the level's forward drawing may append too; a reader
// copies the list out. Every operation takes the list's spin lock, so any
// thread may call any of them. The renderer reaches it through this header
// alone, never through the engine's.
//
// The list holds the objects by their counted base (a world object's one
// gtl::intrusive_base, renderable::counted_object), so that neither it nor
// the renderer needs the object's class; a reader that knows the class casts
// back to it.

#include "core/containers/u_vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/threading/mutex.h"

class rendered_objects {
public:
    rendered_objects();
    ~rendered_objects();
    rendered_objects(const rendered_objects&) = delete;
    rendered_objects& operator=(const rendered_objects&) = delete;

    // Appends a weak pointer to the object (alive: the caller draws it).
    // An entry that finds the list unable to grow is dropped and logged.
    void report(gtl::intrusive_base* object);
    // Empties the list, keeping its memory.
    void clear();
    // The objects listed so far that are still alive, appended to `out`
    // (the list is left as it is).
    void copy(u_vector<gtl::intrusive_base*>& out) const;
    u32 size() const;

private:
    mutable threading::spin_lock m_lock;
    u_vector<gtl::weak_ptr<gtl::intrusive_base>> m_objects;
};
