#pragma once
// u_link_t<Base, T>: a weak reference to an object that remembers the
// object's id, so that it finds the object again by id when the reference
// is empty or dead (after a save was loaded, the object was cloned or
// respawned).
//
// Base says how ids are found and read, and derives nothing else:
//
//   struct my_link_base {
//       static constexpr u16 no_id = 0xFFFF;
//       static gtl::weak_ptr<T> link(u16 id, const identity* extra);  // the lookup
//       static u16 id_of(const T& object);
//   };
//
// (the link passes a null identity: lookup is by id alone).
//
// The entity link (objects/base/u_link.h) looks world objects up in the
// entity registry; the cover link (ai/cover/ucover.h) looks covers up in the
// cover manager. A link that has found a living object costs one check of
// its weak reference per use; a lookup that finds nothing switches lookup
// off until validate_link or a new assignment.
//
// Links are plain values for one thread at a time, like the weak reference
// inside them.

#include "core/memory/intrusive_ptr.h"
#include "core/types.h"

template <class Base, class T>
class u_link_t : public Base {
public:
    using object_ref = gtl::weak_ptr<T>;

    u_link_t() = default;
    explicit u_link_t(u16 id) : m_id(id), m_lookup(id != Base::no_id) {}
    u_link_t(T* object) { set(object); }
    u_link_t(const object_ref& object) { set(object); }
    u_link_t(const u_link_t&) = default;
    u_link_t& operator=(const u_link_t& other)
    {
        if (this != &other) {
            m_object = other.m_object;
            m_id = other.m_id;
            m_lookup = other.m_lookup;
        }
        return *this;
    }
    u_link_t& operator=(T* object)
    {
        set(object);
        return *this;
    }
    u_link_t& operator=(const object_ref& object)
    {
        set(object);
        return *this;
    }

    void set(T* object)
    {
        m_object = object;
        take_id(object);
    }
    void set(const object_ref& object)
    {
        m_object = object;
        take_id(object.get());
    }

    // True when the link refers to a living object, looking its id up when
    // the reference is empty or dead and lookup is still allowed.
    bool try_link()
    {
        if (m_object.get())
            return true;
        if (!m_lookup)
            return false;
        m_object = Base::link(m_id, nullptr);
        T* found = m_object.get();
        if (!found) {
            m_lookup = false;
            return false;
        }
        m_id = Base::id_of(*found);
        return true;
    }
    const object_ref& object()
    {
        try_link();
        return m_object;
    }
    const object_ref& object_nolink() const { return m_object; }
    const object_ref& obj_not_link() const { return m_object; }

    bool operator==(const object_ref& other) { return try_link() && m_object.get() == other.get(); }
    bool operator!=(const object_ref& other) { return !(*this == other); }

    u16 id() const { return m_id; }
    bool valid_link() const { return m_lookup; }
    bool empty() const { return m_id == Base::no_id; }

    void clear()
    {
        m_object.reset();
        m_id = Base::no_id;
        m_lookup = false;
    }
    void validate_link() { m_lookup = m_id != Base::no_id; }
    void validate_link_inner() { validate_link(); }
    // Callers make sure the reference is set; a dead one keeps the id.
    void validate_id()
    {
        if (m_lookup)
            if (T* object = m_object.get())
                m_id = Base::id_of(*object);
    }
    void validate_id_inner() { validate_id(); }
    void validate_guid() {}

    void get(object_ref& object, u16& id, bool& lookup) const
    {
        object = m_object;
        id = m_id;
        lookup = m_lookup;
    }

private:
    void take_id(T* object)
    {
        m_id = object ? Base::id_of(*object) : Base::no_id;
        m_lookup = m_id != Base::no_id;
    }

    object_ref m_object;
    u16 m_id = Base::no_id;
    bool m_lookup = false;
};
