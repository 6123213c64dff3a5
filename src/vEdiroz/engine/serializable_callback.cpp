/*
 * Writes callbacks to an archive and rebuilds them. Saving turns the target into an identity
 * supplied by g_callback_targets and the function into a code from the registry; a target without
 * an identity is saved as a plain, empty callback. Loading reads the fields in the order they were
 * written, looks both up again and fills the callback only if the registry accepts the pair.
 * Functions must therefore be registered before a save or a load runs. The call name kept at the
 * top is separate from this: it is per-thread state that nested scopes set and restore.
 */
#include "vEdiroz/engine/serializable_callback.h"

#include <cstring>

#include "core/archive/u_archive.h"
#include "core/fs/compression.h"
#include "core/log/log.h"

// While this is null, object and block callbacks are saved as plain ones, and saved ones load as
// empty.
icallback_targets* g_callback_targets = nullptr;

// ---- named calls ------------------------------------------------------------

namespace implement {

namespace {

const str_shared s_no_name;
thread_local const str_shared* t_call_name = nullptr;

} // namespace

const str_shared& callback_name()
{
    return t_call_name ? *t_call_name : s_no_name;
}

// Hides the outer name, so a nameless call nested in a named one does not report its caller's
// name.
callback_name_scope::callback_name_scope() : m_outer(t_call_name)
{
    t_call_name = nullptr;
}

callback_name_scope::callback_name_scope(const str_shared& name) : m_outer(t_call_name)
{
    // Only the address is kept: the string must outlive the scope.
    t_call_name = &name;
}

callback_name_scope::~callback_name_scope()
{
    // Restoring the saved pointer works only if scopes on a thread end in the reverse order of
    // their start.
    t_call_name = m_outer;
}

} // namespace implement

// ---- registry ---------------------------------------------------------------

bool callback_registry::append(const char* name, serializable_callback::function_type function,
                               serializable_callback_type kind, u32 target_type)
{
    // The code depends on the name's text alone, not on addresses or the order of registration, so
    // it holds between runs; renaming an entry orphans the codes already saved. Nothing checks for
    // duplicates, and code() and function() return the first match.
    if (!m_entries.push_back(entry{compression::crc32(name, strlen(name)), function, kind, target_type})) {
        rlog("! callback registry full: '%s' is not saveable", name);
        return false;
    }
    return true;
}

u32 callback_registry::code(serializable_callback::function_type function) const
{
    for (const entry& each : m_entries)
        if (each.function == function)
            return each.code;
    return no_code;
}

serializable_callback::function_type callback_registry::function(u32 code) const
{
    for (const entry& each : m_entries)
        if (each.code == code)
            return each.function;
    return nullptr;
}

bool callback_registry::valid(serializable_callback::function_type function, serializable_callback_type kind,
                               u32 target_type) const
{
    // The scan goes on past a mismatch because one function may be listed several times:
    // registered for types 3 and 5, it fails the first entry for a target of type 5 and passes on
    // the second.
    for (const entry& each : m_entries)
        if (each.function == function && each.kind == kind &&
            (each.target_type == any_type || each.target_type == target_type))
            return true;
    return false;
}

callback_registry& serializable_calltarget_registry_instance()
{
    // Built on the first call, so static initialisers in other units can register whatever order
    // they run in.
    static callback_registry registry;
    return registry;
}

// ---- saved form -------------------------------------------------------------

namespace {

void write_type(u_archive& archive, serializable_callback_type type)
{
    archive.w_u8(0, "type", "u8", u8(type));
}

void write_code(u_archive& archive, serializable_callback::function_type function)
{
    archive.w_u32(0, "code", "u32", serializable_calltarget_registry_instance().code(function));
}

void save_object(u_archive& archive, const serializable_callback& callback)
{
    str_shared name;
    u16 entity = 0;
    // The identity is settled before anything is written, so the fallback is still a complete
    // record of one type byte.
    if (!callback.target() || !g_callback_targets ||
        !g_callback_targets->object_identity(callback.target(), name, entity)) {
        write_type(archive, serializable_callback::kind_plain);
        return;
    }
    write_type(archive, serializable_callback::kind_object);
    archive.w_u8(0, "valid", "u8", 1);
    archive.w_str(0, "name", "stringz", name);
    archive.w_u16(0, "entity", "u16", entity);
    write_code(archive, callback.function());
}

void save_block(u_archive& archive, const serializable_callback& callback)
{
    icallback_targets::block_ref ref;
    if (!g_callback_targets || !g_callback_targets->block_identity(callback.target(), ref)) {
        write_type(archive, serializable_callback::kind_plain);
        return;
    }
    write_type(archive, serializable_callback::kind_block);
    write_block_ref(archive, ref);
    write_code(archive, callback.function());
}

// The object a saved world-object callback aims at, or null.
void* load_object(u_archive& archive)
{
    // All three fields are read before any early return, since the function code follows them in
    // the archive. The name is read only to get past it; the entity number alone finds the object.
    const bool valid = archive.r_u8(0, "valid") != 0;
    archive.r_str(0, "name");
    const u16 entity = archive.r_u16(0, "entity");
    if (!valid || !g_callback_targets)
        return nullptr;
    return g_callback_targets->find_object(entity);
}

} // namespace

void save_block_ref(u_archive& archive, const void* block)
{
    // A block of 0xFFFF means "no block", which load_block_ref turns back into null. The reference
    // is reset after a failed lookup because that call may have filled part of it.
    icallback_targets::block_ref ref{0xFFFF, str_shared(), 0xFFFF, 0xFFFF};
    if (block && g_callback_targets && !g_callback_targets->block_identity(block, ref))
        ref = {0xFFFF, str_shared(), 0xFFFF, 0xFFFF};
    write_block_ref(archive, ref);
}

void write_block_ref(u_archive& archive, const icallback_targets::block_ref& ref)
{
    archive.w_u16(0, "entity", "u16", ref.entity);
    archive.w_str(0, "name", "stringz", ref.name);
    archive.w_u16(0, "idx", "u16", ref.idx);
    archive.w_u16(0, "block", "u16", ref.block);
}

icallback_targets::block_ref read_block_ref(u_archive& archive)
{
    icallback_targets::block_ref ref;
    ref.entity = archive.r_u16(0, "entity");
    ref.name = archive.r_str(0, "name");
    ref.idx = archive.r_u16(0, "idx");
    ref.block = archive.r_u16(0, "block");
    return ref;
}

void* load_block_ref(u_archive& archive)
{
    const icallback_targets::block_ref ref = read_block_ref(archive);
    if (archive.failed() || ref.block == 0xFFFF)
        return nullptr;
    return g_callback_targets ? g_callback_targets->find_block(ref) : nullptr;
}

void serializable_callback::serialize(u_archive& archive, const char*, const serializable_callback* callback)
{
    switch (callback->kind()) {
    // These kinds have no further fields, and deserialize turns both into an empty callback.
    case kind_plain:
    case kind_block_unrestored:
        write_type(archive, callback->kind());
        return;
    case kind_block:
        save_block(archive, *callback);
        return;
    case kind_object:
        save_object(archive, *callback);
        return;
    default:
        return;  // temporary: never saved
    }
}

void serializable_callback::deserialize(u_archive& archive, const char*, serializable_callback* callback)
{
    *callback = serializable_callback();
    const serializable_callback_type type = archive.r_u8(0, "type");
    void* target = nullptr;
    u64 target_marks = 0;
    if (type == kind_object) {
        target = load_object(archive);
        target_marks = mark_object;
    } else if (type == kind_block) {
        target = load_block_ref(archive);
        target_marks = mark_block;
    } else {
        return;
    }
    const callback_registry& registry = serializable_calltarget_registry_instance();
    // The code is read even when the target was not found, which leaves the archive at the end of
    // this record.
    const function_type function = registry.function(archive.r_u32(0, "code"));
    // A target that is not null implies g_callback_targets is set, as both loaders return null
    // without it. Objects pass any_type here, so only entries registered with any_type match them.
    const u32 target_type =
        type == kind_block && target ? g_callback_targets->block_type(target) : callback_registry::any_type;
    // An object's kind is asked of the object found now, so the registry check uses that answer
    // and not the saved kind.
    const serializable_callback_type target_kind =
        type == kind_object && target ? g_callback_targets->object_kind(target) : type;
    // A target or code that is gone would be a call through null, and a
    // method of another kind of target a call on the wrong class: the
    // callback stays empty instead, and its holder drops it.
    if (target && function && registry.valid(function, target_kind, target_type) && !archive.failed())
        *callback = serializable_callback(target, target_marks, function);
}
