#pragma once
// user_data_rec: the head of most type-table records (types_load.h), an id
// and an interned name. In memory the id comes first; in the file the name
// ("name", stringz) comes before the id ("id", u32).

#include "core/strings/str_shared.h"
#include "core/types.h"

class u_archive;

struct user_data_rec {
    u32 id = 0;
    str_shared name;

    void load(u_archive& in);
    void save(u_archive& out) const;

    // The order of a loaded table: ascending id, as unsigned numbers.
    static bool less(const user_data_rec& a, const user_data_rec& b) { return a.id < b.id; }
};

// The first record of `table` (from its start) whose id is `id`, or null.
template <class Table>
auto find_by_id(const Table& table, u32 id) -> decltype(&*table.begin())
{
    for (const auto& record : table)
        if (record.id == id)
            return &record;
    return nullptr;
}
