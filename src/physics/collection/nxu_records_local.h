#pragma once
// Shared by the collection's record files only: results, refusals, field
// names, headers, matrices and list lookups.

#include <cstdarg>
#include <cstdio>
#include <type_traits>

#include "core/log/log.h"
#include "physics/collection/nxu_collection.h"

namespace nxu_local {

// The least bytes one headed item of a list takes in a binary file.
inline constexpr u32 item_bytes = NxuFormatHeader::binary_size;

inline u32 result(const NxuInputStream& stream, u32 kind)
{
    return stream.error || stream.refused ? nxu_kind::failed : kind;
}
inline u32 result(const NxuOutputStream& stream, u32 kind)
{
    return stream.error ? nxu_kind::failed : kind;
}

// Marks the stream refused; the first refusal logs one line.
inline void refuse(NxuInputStream& stream, const char* why)
{
    if (!stream.refused)
        rlog("!E1 physics collection: %s; the collection is refused", why);
    stream.refused = 1;
}

// False (refused) when `count` items of at least `least` bytes each cannot
// be in a 16-bit list or in the bytes left.
inline bool count_fits(NxuInputStream& stream, u32 count, u32 least, const char* what)
{
    if (count <= 0xFFFF && u64(count) * least <= stream.bytes_left())
        return true;
    char why[128];
    std::snprintf(why, sizeof why, "%u %s do not fit in the data", count, what);
    refuse(stream, why);
    return false;
}

// A field or record name made from a format.
class name_of {
public:
    name_of(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        va_list args;
        va_start(args, format);
        std::vsnprintf(m_text, sizeof m_text, format, args);
        va_end(args);
    }
    operator const char*() const { return m_text; }

private:
    char m_text[256];
};

inline void store_header(NxuOutputStream& stream, u32 kind, u32 size, const char* name)
{
    NxuFormatHeader header;
    header.kind = u8(kind);
    header.size = size;
    std::snprintf(header.name, sizeof header.name, "%s", name ? name : "");
    stream.storeHeader(header);
}

// A 256-byte name field: the text, or "null" for none.
inline void store_name(NxuOutputStream& stream, const char* text)
{
    stream.storeCharBuffer(text && *text ? text : "null", 256, "name");
}
inline void skip_name(NxuInputStream& stream)
{
    char ignored[256];
    stream.readCharBuffer(ignored, sizeof ignored, "name");
}

inline nx_mat44 nx_of(const _matrix& m)
{
    nx_mat44 out;
    const _vector* rows[4] = {&m.i, &m.j, &m.k, &m.c};
    for (u32 c = 0; c < 4; ++c) {
        out.column[c][0] = rows[c]->x;
        out.column[c][1] = rows[c]->y;
        out.column[c][2] = rows[c]->z;
        out.column[c][3] = c == 3 ? 1.0f : 0.0f;
    }
    return out;
}
inline _matrix matrix_of_nx(const nx_mat44& m)
{
    _matrix out = m4f_identity;
    _vector* rows[4] = {&out.i, &out.j, &out.k, &out.c};
    for (u32 c = 0; c < 4; ++c)
        *rows[c] = {m.column[c][0], m.column[c][1], m.column[c][2], c == 3 ? 1.0f : 0.0f};
    return out;
}
inline void store_matrix(NxuOutputStream& stream, const _matrix& m, const char* name)
{
    stream.storeMatrix(nx_of(m), name);
}
inline _matrix read_matrix(NxuInputStream& stream, const char* name)
{
    nx_mat44 m;
    stream.readMatrix(m, name);
    return matrix_of_nx(m);
}

inline NxuPhysicsCollection* collection_of(const nxu_lookup& stream)
{
    return static_cast<NxuPhysicsCollection*>(stream.collection);
}
inline NxuPhysicsModel* model_of(const nxu_lookup& stream)
{
    return static_cast<NxuPhysicsModel*>(stream.model);
}

// A reference as its list position, and back (see nxu_lookup).
template <class T, class List>
u32 index_in(const T* entry, const List* list)
{
    return list ? nxu_lookup::pointer_to_index(entry, list->data(), list->size()) : 0xFFFFFFFF;
}
template <class List>
auto entry_at(u32 index, List* list) -> std::remove_reference_t<decltype(list->data()[0])>
{
    return list ? nxu_lookup::index_to_pointer(index, list->data(), list->size()) : nullptr;
}

inline const u_vector<NxuActorDesc*>* actors_of(const nxu_lookup& stream)
{
    return model_of(stream) ? &model_of(stream)->actors : nullptr;
}

// Deletes every entry, last to first, null entries skipped, and frees the
// list.
template <class T>
void delete_all(u_vector<T*>& list)
{
    for (u32 i = list.size(); i-- > 0;)
        delete list[i];
    list.clear(true);
}

} // namespace nxu_local
