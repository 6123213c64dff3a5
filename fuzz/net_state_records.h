#pragma once
// Network states as peers send them, unchecked: the input is split into
// records {u32 age, u8 length, bytes}; each is imported into one object,
// whose interpolator is then asked for the times around its samples.
#include <cstdint>
#include <cstring>

#include "core/fs/reader.h"
#include "core/memory/intrusive_ptr.h"

namespace fuzz_net {

inline u32 read_u32(const uint8_t* data)
{
    u32 value;
    std::memcpy(&value, data, sizeof(value));
    return value;
}

template <class Object, class Snapshot>
void query(const Object& object, u32 t)
{
    Snapshot base, result;
    int extrapolated = 0;
    if (const auto* interp = object.interpolator())
        (void)interp->interpolate(base, result, extrapolated, t);
}

// Object is a registered kind (uobject_t), Snapshot its network state.
template <class Object, class Snapshot>
void import_records(const uint8_t* data, size_t size)
{
    gtl::intrusive_ptr<Object> object(new Object);
    size_t at = 0;
    while (size - at >= 5) {
        const u32 age = read_u32(data + at);
        const u32 length = data[at + 4];
        at += 5;
        const u32 taken = u32(length < size - at ? length : size - at);
        object->net_import(gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(data + at, s32(taken))),
                           {1, 2, 3}, age);
        at += taken;
        query<Object, Snapshot>(*object, age);
    }
    if (const auto* interp = object->interpolator()) {
        for (u32 i = 0; i < interp->count(); ++i) {
            const u32 time = interp->sample(i).time;
            for (u32 t : {time - 1, time, time + 1, time + 30, time + 600, time + 1200, 0u})
                query<Object, Snapshot>(*object, t);
        }
    }
}

} // namespace fuzz_net
