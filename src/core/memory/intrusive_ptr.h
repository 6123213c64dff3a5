#pragma once
// Intrusive reference counting and weak references.
//
// Shared resources (readers, storages, archives, textures, models, sounds,
// world objects) embed their count by deriving from a counted base and are
// held through gtl::intrusive_ptr. World objects refer to one another through
// gtl::weak_ptr, which sees the object disappear without keeping it alive.
//
// Counted bases (the fields are in this order in every one of them):
//   gtl::intrusive_base       shared-part pointer, lock word, count. Used with
//                             thread_safe_inc_dec (atomic counts); the last
//                             release deletes the object.
//   gtl::intrusive_base_pool  the same fields, used with thread_unsafe_inc_dec
//                             (plain counts, one thread per object); the last
//                             release calls the object's destroy_me(), which
//                             hands it back to the pool it came from.
//
// The death step is chosen by the counted base: the counting policies call
// Base::_release<T>(object) once the count is marked dying. A later base
// with its own death step (a render model handed to the renderer instead of
// being deleted) derives from intrusive_base and declares its own static
// `template <class T> static void _release(T*)`, then is used as the Base
// of intrusive_ptr<T, Base>.
//
// Weak references go through a 16-byte shared part taken from a pool on the
// first weak pointer to an object. The object holds one count on its part
// while alive and every weak pointer holds one; at the object's death the
// part's object pointer is cleared, so weak_ptr::get() gives null from then
// on, and the part returns to the pool with its last holder.
//
// Threads: counts of thread-safe objects and all shared-part counts change
// only by atomic operations, so pointers may be copied and released on any
// thread. weak_ptr::get() is a plain read: a caller that needs the object to
// stay alive while it uses it holds a strong reference.

#include <atomic>
#include <type_traits>
#include <utility>

#include "core/containers/container_traits.h"
#include "core/log/debug.h"
#include "core/types.h"

namespace gtl {

// Written into a count that reached zero and whose owner is being destroyed,
// both for objects and for shared parts; a stray increment of a dying count
// stays far from zero, so it can never trigger a second destruction.
inline constexpr s32 dying_mark = s32(0xBFFFFFFDu);

template <class Base>
struct thread_safe_inc_dec;
template <class Base>
struct thread_unsafe_inc_dec;

class intrusive_base {
public:
    // The record weak pointers share. 16 bytes, from a pool of 512-part chunks.
    struct shared_part_mt {
        std::atomic<intrusive_base*> object;   // null once the object is dead
        std::atomic<s32> count;
    };

    intrusive_base() = default;
    // A copy is a new object: unreferenced and without weak pointers.
    intrusive_base(const intrusive_base&) {}
    intrusive_base& operator=(const intrusive_base&) { return *this; }
    ~intrusive_base()
    {
        uassert_msg(m_count.load(std::memory_order_relaxed) == 0 ||
                        m_count.load(std::memory_order_relaxed) == dying_mark,
                    "destroying an object that is still referenced");
        if (m_shared_part.load(std::memory_order_acquire))
            release_shared_parts_cold();
    }

    s32 ref_count() const { return m_count.load(std::memory_order_relaxed); }
    // Takes a reference for a thread that reached the object through a weak
    // pointer, only while the count is above zero: never on a count at zero
    // (its last holder is letting go) or marked dying (it is being
    // destroyed, and a reference would use it, then destroy it again). True
    // when taken.
    bool try_add_ref()
    {
        s32 count = m_count.load(std::memory_order_relaxed);
        while (count > 0)
            if (m_count.compare_exchange_weak(count, count + 1, std::memory_order_relaxed))
                return true;
        return false;
    }

    // Lets go of a reference only while another holder keeps the object:
    // never the last one, whose release destroys the object (a caller that
    // holds a lock the destruction takes lets go of that one later). True
    // when let go.
    bool try_drop_ref()
    {
        s32 count = m_count.load(std::memory_order_relaxed);
        while (count > 1)
            if (m_count.compare_exchange_weak(count, count - 1, std::memory_order_release,
                                              std::memory_order_relaxed))
                return true;
        return false;
    }

    // The object's shared part, made on first use. The caller holds a strong
    // reference or otherwise knows the object is not dying.
    shared_part_mt* get_shared_part_mt()
    {
        shared_part_mt* part = m_shared_part.load(std::memory_order_acquire);
        return part ? part : get_shared_part_mt_cold();
    }

    // The death step of thread-safe objects: an object that is handed to its
    // owner at death (one with on_last_release(), such as a render model the
    // renderer destroys later on its own thread) goes there with its count
    // marked dying; two-phase objects (those with a _destruct(), the
    // iconstructable family) are taken down first, then the object is
    // deleted as T, through its virtual destructor when it has one.
    template <class T>
    static void _release(T* object)
    {
        if constexpr (requires { object->on_last_release(); }) {
            object->on_last_release();
        } else {
            if constexpr (requires { object->_destruct(); })
                object->_destruct();
            delete object;
        }
    }

    // Holds the object's lock word, which guards the making and clearing of
    // its shared part. Re-entrant: a thread that already holds the word goes
    // on without taking it and leaves it held when the guard ends. Spins
    // without yielding, so hold it only around a few instructions.
    // The try form (try_only) gives up at once when another thread holds
    // the word; held() tells whether the scope may go on.
    // The uncontended paths (a re-entry, a free word) are inline: every
    // world object's update takes one, and the call cost as much as the
    // exchange. The spin is a function of the word alone, so the guard
    // never leaves the caller's registers for it.
    class owner_lock {
    public:
        explicit owner_lock(intrusive_base& object, bool try_only = false) : m_object(&object) { take(try_only); }
        // Holds nothing for a null object.
        explicit owner_lock(intrusive_base* object) : m_object(object)
        {
            if (object)
                take(false);
        }
        ~owner_lock()
        {
            if (m_taken)
                m_object->m_lock_word.store(0, std::memory_order_release);
        }
        owner_lock(const owner_lock&) = delete;
        owner_lock& operator=(const owner_lock&) = delete;

        bool held() const { return m_held; }

    private:
        void take(bool try_only)
        {
            const u32 self = current_thread_id();
            // Only this thread writes its id into the word, so a plain read
            // tells a re-entry without the exchange, which is a locked
            // instruction even when it fails.
            if (m_object->m_lock_word.load(std::memory_order_relaxed) == self)
                return;
            u32 owner = 0;
            if (m_object->m_lock_word.compare_exchange_strong(owner, self, std::memory_order_acquire,
                                                              std::memory_order_relaxed)) {
                m_taken = true;
                return;
            }
            m_taken = wait_for_word(m_object->m_lock_word, self, try_only);
            m_held = m_taken;
        }
        // Another thread holds the word: spins until it is free and takes
        // it (true), or gives up at once for the try form (false).
        static bool wait_for_word(std::atomic<u32>& word, u32 self, bool try_only);

        intrusive_base* m_object;
        bool m_taken = false;
        bool m_held = true;
    };

    // The identifier a thread writes into lock words; never 0.
    static u32 current_thread_id()
    {
        const u32 id = t_thread_id;
        return id ? id : first_thread_id();
    }

private:
    template <class>
    friend struct thread_safe_inc_dec;
    template <class>
    friend struct thread_unsafe_inc_dec;

    shared_part_mt* get_shared_part_mt_cold();
    void release_shared_parts_cold();
    // Reads the kernel's id of the calling thread into t_thread_id.
    static u32 first_thread_id();

    // The calling thread's id once asked (0 before): each thread writes only
    // its own.
    static inline thread_local u32 t_thread_id = 0;

    std::atomic<shared_part_mt*> m_shared_part{nullptr};
    std::atomic<u32> m_lock_word{0};   // 0 free, else the owning thread's id
    std::atomic<s32> m_count{0};
};

static_assert(sizeof(intrusive_base::shared_part_mt) == 16);
static_assert(sizeof(intrusive_base) == 16);

// Returns a shared part whose count dropped to zero to the pool.
void shared_part_dealloc(intrusive_base::shared_part_mt* part);
// Called when a release took a shared part's count from 1 to 0.
void shared_part_release_cold(intrusive_base::shared_part_mt* part);

inline void shared_part_addref(intrusive_base::shared_part_mt* part)
{
    part->count.fetch_add(1, std::memory_order_relaxed);
}

// Release ordering so that everything a holder did before letting go is
// seen by the thread that recycles the part (which fences with acquire).
inline void shared_part_release(intrusive_base::shared_part_mt* part)
{
    if (part->count.fetch_sub(1, std::memory_order_release) == 1)
        shared_part_release_cold(part);
}

// Counted base of pooled objects with one owning thread at a time (archives).
class intrusive_base_pool : public intrusive_base {
public:
    // The object's own death step: destroy itself and give its memory back
    // to the pool (or heap) it came from.
    virtual void destroy_me() = 0;

    template <class T>
    static void _release(T* object)
    {
        object->destroy_me();
    }

protected:
    intrusive_base_pool() = default;
    intrusive_base_pool(const intrusive_base_pool&) = default;
    intrusive_base_pool& operator=(const intrusive_base_pool&) = default;
    ~intrusive_base_pool() = default;
};

// Atomic counting. An increment needs no ordering: it only happens through
// a reference the caller already holds. A decrement releases, so the thread
// that destroys the object sees every write made through other references;
// the destroying thread acquires when it marks the count dying.
// The counted base is bound by reference: the object is never null here, and
// the null test of a pointer conversion sets off a false GCC 12 overflow
// warning in optimised sanitizer builds.
template <class Base>
struct thread_safe_inc_dec {
    static void inc(intrusive_base* object) { object->m_count.fetch_add(1, std::memory_order_relaxed); }

    template <class T>
    static void dec(T* object)
    {
        intrusive_base& base = *object;
        if (base.m_count.fetch_sub(1, std::memory_order_release) == 1)
            dec_cold(object);
    }

    // Called when a decrement took the count from 1 to 0. Another thread may
    // have taken a new reference from a still-visible handle since then; the
    // object is destroyed only when the count is still 0. Returns 1 when it
    // destroyed the object, else 0.
    template <class T>
    [[gnu::noinline]] static int dec_cold(T* object)
    {
        intrusive_base& base = *object;
        s32 expected = 0;
        if (!base.m_count.compare_exchange_strong(expected, dying_mark, std::memory_order_acquire,
                                                   std::memory_order_relaxed))
            return 0;
        Base::template _release<T>(object);
        return 1;
    }
};

// Plain counting for objects used by one thread at a time. The atomic field
// is only loaded and stored, which compiles to ordinary moves.
template <class Base>
struct thread_unsafe_inc_dec {
    static void inc(intrusive_base* object)
    {
        object->m_count.store(object->m_count.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }

    template <class T>
    static void dec(T* object)
    {
        intrusive_base& base = *object;
        s32 count = base.m_count.load(std::memory_order_relaxed) - 1;
        base.m_count.store(count, std::memory_order_relaxed);
        if (count == 0)
            dec_cold(object);
    }

    template <class T>
    [[gnu::noinline]] static int dec_cold(T* object)
    {
        intrusive_base& base = *object;
        base.m_count.store(dying_mark, std::memory_order_relaxed);
        Base::template _release<T>(object);
        return 1;
    }
};

// Access policy of the pointer family: how the pointee is reached from the
// counted base a shared part records. Counted classes derive from their base
// without virtual inheritance, so a static_cast suffices.
struct getter {
    template <class T>
    static T* object(intrusive_base* base)
    {
        return static_cast<T*>(base);
    }
};

template <class T, class Base, class SharedPart, class Functionality>
class weak_ptr;

// One pointer to the object; copying increments its count, destroying or
// reassigning decrements it.
template <class T, class Base = intrusive_base, class Functionality = getter,
          class IncDec = thread_safe_inc_dec<Base>>
class intrusive_ptr {
public:
    using element_type = T;

    intrusive_ptr() = default;
    intrusive_ptr(std::nullptr_t) {}
    intrusive_ptr(T* object) : m_object(object) { add_ref(); }
    intrusive_ptr(const intrusive_ptr& other) : m_object(other.m_object) { add_ref(); }
    intrusive_ptr(intrusive_ptr&& other) : m_object(std::exchange(other.m_object, nullptr)) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    intrusive_ptr(const intrusive_ptr<U, Base, Functionality, IncDec>& other) : m_object(other.get())
    {
        add_ref();
    }
    ~intrusive_ptr() { release_ref(); }

    intrusive_ptr& operator=(const intrusive_ptr& other) { return *this = other.m_object; }
    intrusive_ptr& operator=(intrusive_ptr&& other)
    {
        if (this != &other) {
            release_ref();
            m_object = std::exchange(other.m_object, nullptr);
        }
        return *this;
    }
    // The new object is referenced before the old one is let go, so assigning
    // an object that only the old one keeps alive is safe.
    intrusive_ptr& operator=(T* object)
    {
        T* old = m_object;
        m_object = object;
        add_ref();
        if (old)
            IncDec::dec(old);
        return *this;
    }

    void reset() { *this = nullptr; }
    // Empties the pointer unless its reference is the object's last
    // (intrusive_base::try_drop_ref); true when emptied.
    bool reset_unless_last()
    {
        if (!m_object || !m_object->try_drop_ref())
            return false;
        m_object = nullptr;
        return true;
    }
    void swap(intrusive_ptr& other) { std::swap(m_object, other.m_object); }
    // Takes over a reference the caller already counted.
    static intrusive_ptr adopt(T* object)
    {
        intrusive_ptr taken;
        taken.m_object = object;
        return taken;
    }

    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }

    friend bool operator==(const intrusive_ptr& a, const intrusive_ptr& b) { return a.m_object == b.m_object; }
    friend bool operator==(const intrusive_ptr& a, const T* b) { return a.m_object == b; }
    friend bool operator==(const intrusive_ptr& a, std::nullptr_t) { return !a.m_object; }

private:
    void add_ref()
    {
        if (m_object)
            IncDec::inc(m_object);
    }
    void release_ref()
    {
        if (m_object)
            IncDec::dec(m_object);
    }

    T* m_object = nullptr;
};

// One pointer to the object's shared part. get() is null when the pointer is
// empty or the object is dead.
template <class T, class Base = intrusive_base, class SharedPart = intrusive_base::shared_part_mt,
          class Functionality = getter>
class weak_ptr {
public:
    using element_type = T;

    weak_ptr() = default;
    weak_ptr(std::nullptr_t) {}
    // The caller holds a strong reference (or otherwise knows the object is
    // alive): the object's shared part is made here on first use.
    weak_ptr(T* object) : m_part(part_of(object))
    {
        if (m_part)
            shared_part_addref(m_part);
    }
    template <class U, class B, class I, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    weak_ptr(const intrusive_ptr<U, B, Functionality, I>& object) : weak_ptr(static_cast<T*>(object.get()))
    {
    }
    weak_ptr(const weak_ptr& other) : m_part(other.m_part)
    {
        if (m_part)
            shared_part_addref(m_part);
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    weak_ptr(const weak_ptr<U, Base, SharedPart, Functionality>& other) : m_part(other.shared_part())
    {
        if (m_part)
            shared_part_addref(m_part);
    }
    weak_ptr(weak_ptr&& other) : m_part(std::exchange(other.m_part, nullptr)) {}
    ~weak_ptr()
    {
        if (m_part)
            shared_part_release(m_part);
    }

    weak_ptr& operator=(const weak_ptr& other) { return assign(other.m_part); }
    weak_ptr& operator=(weak_ptr&& other)
    {
        if (this != &other) {
            if (m_part)
                shared_part_release(m_part);
            m_part = std::exchange(other.m_part, nullptr);
        }
        return *this;
    }
    weak_ptr& operator=(T* object) { return assign(part_of(object)); }
    void reset() { assign(nullptr); }

    T* get() const
    {
        if (!m_part)
            return nullptr;
        intrusive_base* object = m_part->object.load(std::memory_order_acquire);
        return object ? Functionality::template object<T>(object) : nullptr;
    }
    // A counted pointer to the object, or null when it is dead or dying:
    // the form for a thread that does not otherwise keep the object alive.
    // The object's memory must outlive the call (freed objects are not
    // detected, only dying ones).
    template <class IncDec = thread_safe_inc_dec<Base>>
    intrusive_ptr<T, Base, Functionality, IncDec> lock() const
    {
        if (!m_part)
            return {};
        intrusive_base* object = m_part->object.load(std::memory_order_acquire);
        if (!object || !object->try_add_ref())
            return {};
        return intrusive_ptr<T, Base, Functionality, IncDec>::adopt(Functionality::template object<T>(object));
    }
    // True when the pointer is empty or the object is dead: get() would be
    // null. Needs no complete T, so a layer that only holds the pointer
    // (the renderer holding a world object's) can ask it.
    bool expired() const { return !m_part || !m_part->object.load(std::memory_order_acquire); }
    // True when the pointer refers to a shared part, even a dead object's.
    bool has_part() const { return m_part != nullptr; }
    SharedPart* shared_part() const { return m_part; }

    // A weak pointer to the object behind `other`, a weak pointer of one of
    // its bases, for a caller who knows the object is a T (a layer that
    // meets an object only through an interface of its own): the one shared
    // part, so no complete T is needed.
    template <class U>
    static weak_ptr of_base(const weak_ptr<U, Base, SharedPart, Functionality>& other)
    {
        weak_ptr same;
        same.assign(other.shared_part());
        return same;
    }

    // Two weak pointers to one object share the part.
    friend bool operator==(const weak_ptr& a, const weak_ptr& b) { return a.m_part == b.m_part; }

private:
    static SharedPart* part_of(T* object) { return object ? object->get_shared_part_mt() : nullptr; }

    // The new part is counted before the previous one is released.
    weak_ptr& assign(SharedPart* part)
    {
        // The same part: its count would rise and fall back (two atomic
        // operations on a hot path for nothing).
        if (part == m_part)
            return *this;
        if (part)
            shared_part_addref(part);
        if (m_part)
            shared_part_release(m_part);
        m_part = part;
        return *this;
    }

    SharedPart* m_part = nullptr;
};

} // namespace gtl

// Moving a counted pointer's bytes leaves every count unchanged.
template <class T, class Base, class Functionality, class IncDec>
struct relocatable<gtl::intrusive_ptr<T, Base, Functionality, IncDec>> : std::true_type {};
template <class T, class Base, class SharedPart, class Functionality>
struct relocatable<gtl::weak_ptr<T, Base, SharedPart, Functionality>> : std::true_type {};
