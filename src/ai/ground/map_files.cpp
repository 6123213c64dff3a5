// The writers of the obstacle and connection files, for the level tools.

#include "ai/ground/ground_graph.h"

#include "core/fs/os_file.h"

#include <cstring>
#include <vector>

namespace ground {

namespace {

// Writes the value's bytes as they lie in memory.
void put_u32(byte_sink* out, u32 value)
{
    out->write(&value, sizeof value);
}

// The records as the file keeps them: the first writer's in the machine's
// order, the others' swapped per `layout`.
template <class Record>
void write_records(byte_sink* writers[3], u32 version, const std::vector<Record>& records, const char* layout)
{
    // The swap works in place, so it runs on a copy: writer 0 still needs the untouched records.
    std::vector<Record> swapped = records;
    if (!swapped.empty())
        endian_swap_worker(swapped.data(), nullptr, layout, int(swapped.size()), nullptr);
    for (int w = 0; w < 3; ++w) {
        const std::vector<Record>& out = w == 0 ? records : swapped;
        put_u32(writers[w], version);
        put_u32(writers[w], u32(out.size()));
        if (!out.empty())
            writers[w]->write(out.data(), out.size() * sizeof(Record));
    }
}

} // namespace

void construct_obstacles(const uai::named_shape* shapes, u32 n, const uai::obstacle* names, u32 m,
                         byte_sink* writers[3])
{
    std::vector<uai::obstacle_record> records;
    // A list above the limit is dropped whole, not cut: with 65536 shapes the file still gets its
    // version, then a count of 0 and no records.
    if (n <= uai::max_records)
        for (u32 i = 0; i < n; ++i) {
            records.push_back(shapes[i].record);
            // The pointer means nothing outside the process that made it, so null is stored. The
            // layout's closing "2i" covers its eight bytes, and swapped zeros stay zeros.
            records.back().agent = nullptr;
        }
    write_records(writers, uai::obstacles_version, records, "3i8i4c2i");
    const u32 name_count = m <= uai::max_records ? m : 0;
    for (int w = 0; w < 3; ++w) {
        // The names follow the records in the same sinks, with a count of their own and no second
        // version. They are plain characters, so the three writers get the same bytes.
        put_u32(writers[w], name_count);
        if (name_count)
            writers[w]->write(names, size_t(name_count) * sizeof(uai::obstacle));
    }
}

void construct_connections(const uai::connection* records, u32 n, byte_sink* writers[3])
{
    std::vector<uai::connection> copy;
    if (n <= uai::max_records)
        copy.assign(records, records + n);
    write_records(writers, uai::connections_version, copy, "6i");
}

} // namespace ground
