#pragma once
// Saveable callbacks: a call of one method of one object, with no
// arguments (or only the name a named call gives it, as the animation
// graph names the request it reports), that can be written into a save
// game and called again after loading.
//
// Timers of the engine's timer queue, the game's deferred callbacks and the
// pending completions of scripts, sounds and motions are held as
// serializable_callback values. A save cannot store a code address, so every
// method that may stand in a saved callback is registered once, before
// main, under its class and method name:
//
//   static const bool s_registered =
//       serializable_calltarget_registry_instance().append(
//           "delay:on_timer", serializable_callback::function_of<&delay::on_timer>(),
//           serializable_callback::kind_object);
//
//   timers.add(serializable_callback::bind<&delay::on_timer>(this, serializable_callback::mark_object),
//              now + 500);
//
// A save stores the CRC-32 of that name (the "code") and the target's
// identity: a world object by its name and entity id, the running level as
// the entity id level_entity, a script block by its block reference. The
// registration names the kind of target the method belongs to, and a load
// restores a code only onto a target of that kind: a save cannot make a
// script block's method run on a world object, nor a world object's on the
// level. The object model and the scripts name their targets and find them
// again through g_callback_targets.
//
// The target word carries the callback's kind in three bits that no
// object's address uses: bit 63 a script-block target, bit 1 a world-object
// target (or the level), bit 0 a temporary callback that is never saved. A
// callback with none of them is plain: it can be called but not saved.
//
// A callback holds no reference on its target: the holder removes it before
// the target dies. Callbacks are plain values (two words); the holders guard
// them. The registry fills during static initialisation and is only read
// afterwards, without a lock.

#include "core/containers/u_vector.h"
#include "core/log/debug.h"
#include "core/strings/str_shared.h"
#include "core/types.h"

class u_archive;

namespace implement {

// The class of a method that takes no arguments, or only the caller's name.
template <class M>
struct callback_method;
template <class C, class R>
struct callback_method<R (C::*)()> {
    using object = C;
    static constexpr bool named = false;
};
template <class C, class R>
struct callback_method<R (C::*)() const> {
    using object = C;
    static constexpr bool named = false;
};
template <class C, class R>
struct callback_method<R (C::*)(const str_shared&)> {
    using object = C;
    static constexpr bool named = true;
};
template <class C, class R>
struct callback_method<R (C::*)(const str_shared&) const> {
    using object = C;
    static constexpr bool named = true;
};

// The name of the call in progress on this thread (empty outside a named
// call): how a named call hands its name to a method that takes one while
// every callback keeps one function word of one type.
const str_shared& callback_name();
class callback_name_scope {
public:
    // A plain call: no name.
    callback_name_scope();
    explicit callback_name_scope(const str_shared& name);
    ~callback_name_scope();
    callback_name_scope(const callback_name_scope&) = delete;
    callback_name_scope& operator=(const callback_name_scope&) = delete;

private:
    const str_shared* m_outer;
};

} // namespace implement

// 0 to 7: 4 for a temporary mark, plus 2 for a world-object target, plus 1
// for a script-block target.
using serializable_callback_type = u32;

class serializable_callback {
public:
    // Calls the method on the target (the word without its marks).
    using function_type = void (*)(void* target);

    static constexpr u64 mark_temporary = 1;
    static constexpr u64 mark_object = 2;
    static constexpr u64 mark_block = u64(1) << 63;
    static constexpr u64 marks = mark_temporary | mark_object | mark_block;

    // Kinds that the saved form knows.
    static constexpr serializable_callback_type kind_plain = 0;
    static constexpr serializable_callback_type kind_block = 1;
    static constexpr serializable_callback_type kind_object = 2;
    // A script-block callback marked not to be restored.
    static constexpr serializable_callback_type kind_block_unrestored = 3;
    // The registry's kind of the running level's methods. A level callback
    // carries mark_object and saves as a world object's does, under the
    // entity id level_entity; no mark makes this kind.
    static constexpr serializable_callback_type kind_level = 8;

    constexpr serializable_callback() = default;
    serializable_callback(void* target, u64 target_marks, function_type function)
        : m_target(reinterpret_cast<u64>(target) | target_marks), m_function(function)
    {
        uassert_msg((reinterpret_cast<u64>(target) & marks) == 0, "callback target has no room for its marks");
        uassert_msg((target_marks & ~marks) == 0, "unknown callback mark");
    }

    // The callback calling `Method` (a method of class C taking no
    // arguments, or a `const str_shared&` that a named call fills and a
    // plain call leaves empty; its result is dropped) on `target`, seen as
    // a C. A virtual
    // method dispatches on the target's own class. The target must be
    // aligned to 4 bytes at least (asserted): the marks use its low bits.
    template <auto Method>
    static serializable_callback bind(typename implement::callback_method<decltype(Method)>::object* target,
                                      u64 target_marks)
    {
        return serializable_callback(target, target_marks, function_of<Method>());
    }
    // The function word of `Method`, for registration and comparison.
    template <auto Method>
    static constexpr function_type function_of()
    {
        return &invoke<Method>;
    }

    serializable_callback_type kind() const
    {
        return (m_target & mark_temporary ? 4 : 0) + (m_target & mark_object ? 2 : 0) +
               (m_target & mark_block ? 1 : 0);
    }
    bool plain() const { return kind() == kind_plain; }
    // Temporary callbacks are never written into saves.
    bool saved() const { return (m_target & mark_temporary) == 0; }
    bool empty() const { return m_target == 0 && !m_function; }
    void* target() const { return reinterpret_cast<void*>(m_target & ~marks); }
    function_type function() const { return m_function; }

    void operator()() const
    {
        const implement::callback_name_scope scope;
        call();
    }
    // The call with a name, for a method that takes one (the animation
    // graph names the request a callback answers); other methods ignore it.
    void operator()(const str_shared& name) const
    {
        const implement::callback_name_scope scope(name);
        call();
    }

    // Same target word and same function.
    friend bool operator==(const serializable_callback& a, const serializable_callback& b)
    {
        return a.m_target == b.m_target && a.m_function == b.m_function;
    }

    // Writes one callback at the archive's position: nothing for a temporary
    // one, else the u8 "type" and the kind's data. A target that cannot be
    // named (no g_callback_targets, an object not kept in saves) is written
    // as type 0. `name` is neither written nor read.
    static void serialize(u_archive& archive, const char* name, const serializable_callback* callback);
    // Reads one callback. It comes back empty for types 0 and 3, for an
    // unknown type, and when its target or its code can no longer be found:
    // an empty callback is never called, so holders drop it.
    static void deserialize(u_archive& archive, const char* name, serializable_callback* callback);

private:
    void call() const
    {
        uassert_msg(m_function, "calling an empty callback");
        m_function(target());
    }

    template <auto Method>
    static void invoke(void* target)
    {
        using method = implement::callback_method<decltype(Method)>;
        using object = typename method::object;
        if constexpr (method::named)
            (static_cast<object*>(target)->*Method)(implement::callback_name());
        else
            (static_cast<object*>(target)->*Method)();
    }

    u64 m_target = 0;
    function_type m_function = nullptr;
};

// A callback aimed at a script block: the completion a script action hands
// the object it acts on.
class serializable_vs_callback : public serializable_callback {
public:
    using serializable_callback::serializable_callback;
    constexpr serializable_vs_callback() = default;
    serializable_vs_callback(const serializable_callback& callback) : serializable_callback(callback) {}
};

// The registry of saveable call targets: (code, function) pairs in
// registration order. Names are not checked for repeats; the first entry
// found wins both ways.
class callback_registry {
public:
    static constexpr u32 no_code = 0xFFFFFFFFu;
    // A method of every target of its kind.
    static constexpr u32 any_type = 0xFFFFFFFFu;

    // Adds the CRC-32 of `name` (its bytes without the NUL) with the
    // function, a method of targets of `kind`: kind_object (world objects),
    // kind_level (the running level) or kind_block (script blocks), which
    // saved callbacks are restored onto; kind_plain registers a code that
    // saves but is never restored. For a method of one block class,
    // `target_type` is the type id of its blocks
    // (icallback_targets::block_type). True, so that a static initialiser
    // can hold the result; false (logged) when the registry cannot grow.
    bool append(const char* name, serializable_callback::function_type function, serializable_callback_type kind,
                u32 target_type = any_type);
    // The code of the first entry with the function, or no_code.
    u32 code(serializable_callback::function_type function) const;
    // The function of the first entry with the code, or null.
    serializable_callback::function_type function(u32 code) const;
    // Whether a loaded callback of the kind, aimed at a target of the type,
    // may call the function: it was registered as a method of that kind of
    // target, for any type or for that one. A save cannot make one block
    // class's method run on a block of another.
    bool valid(serializable_callback::function_type function, serializable_callback_type kind,
               u32 target_type = any_type) const;

private:
    struct entry {
        u32 code;
        serializable_callback::function_type function;
        serializable_callback_type kind;
        u32 target_type;
    };
    u_vector<entry> m_entries;
};

// Made on first use (thread-safe), so static initialisers may register.
callback_registry& serializable_calltarget_registry_instance();

// Names the targets of saved callbacks and finds them again. The object
// model installs it with its entity registry and the scripts' block lookup;
// while g_callback_targets is null, targets cannot be named: such callbacks
// save as type 0 and load empty.
class icallback_targets {
public:
    // A script block as a save refers to it.
    struct block_ref {
        u16 entity = 0;
        str_shared name;
        u16 idx = 0;
        u16 block = 0;
    };

    // The entity id under which the running level saves. No world object
    // saves under it: an object without an id is not kept in saves.
    static constexpr u16 level_entity = 0xFFFF;

    // The object's name and entity id (the level's name and level_entity
    // for the running level); false when the object is not kept in saves (a
    // dynamic object).
    virtual bool object_identity(const void* object, str_shared& name, u16& entity) = 0;
    // The live object with the id (the running level for level_entity), or
    // null (also for ids the registry refuses in its current mode).
    virtual void* find_object(u16 entity) = 0;
    // The registry kind of a target of a world-object callback: kind_level
    // for the running level, kind_object for a world object.
    virtual serializable_callback_type object_kind(const void* object)
    {
        (void)object;
        return serializable_callback::kind_object;
    }
    // The block's reference; false when it has none.
    virtual bool block_identity(const void* block, block_ref& ref) = 0;
    // The block the reference names, or null.
    virtual void* find_block(const block_ref& ref) = 0;
    // The block's type id, which registrations for one block class are
    // checked against; any_type when the lookup does not know it.
    virtual u32 block_type(const void* block)
    {
        (void)block;
        return callback_registry::any_type;
    }

protected:
    ~icallback_targets() = default;
};

extern icallback_targets* g_callback_targets;

// A script block's reference at the archive's position: u16 "entity",
// stringz "name", u16 "idx", u16 "block". A null block, or one that cannot
// be named, writes the empty reference (block 0xFFFF), which reads back as
// null; reading answers the block the reference names, or null.
void save_block_ref(u_archive& archive, const void* block);
void* load_block_ref(u_archive& archive);
// The four fields of a block reference as they stand.
void write_block_ref(u_archive& archive, const icallback_targets::block_ref& ref);
icallback_targets::block_ref read_block_ref(u_archive& archive);
