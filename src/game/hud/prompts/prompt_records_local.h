#pragma once
// The record arrays of the prompts' sections ("rec_%04d" records), shared
// by the use prompt and the dialog only.
//
// A count the data cannot hold is refused by the archive with its "!" line
// (the array is then absent); a record cut short ends the list, keeping the
// records before it.

#include "core/archive/u_archive.h"
#include "core/containers/u_vector.h"

namespace hud_prompts {

inline constexpr const char* record_format = "rec_%04d";

// Appends the array's records to `out` (emptied first when `clear`).
template <class Record, class Read>
void read_records(u_archive& archive, const char* name, u_vector<Record>& out, Read read, bool clear = true)
{
    if (clear)
        out.clear();
    auto rows = archive.r_array(0, name, record_format);
    if (!rows)
        return;
    for (auto* row = rows->next(); *row; row = rows->next()) {
        Record record;
        read(**row, record);
        if ((*row)->failed())
            break;
        if (!grown(out.push_back(record), name))
            break;
    }
}

template <class Record, class Write>
void write_records(u_archive& archive, const char* name, const u_vector<Record>& records, Write write)
{
    auto rows = archive.w_array(0, name, record_format, records.size());
    for (const Record& record : records)
        write(**rows->next(), record);
}

} // namespace hud_prompts
