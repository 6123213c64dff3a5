#pragma once
// types_load: the game's type tables ("language_type", ...), each an array of
// "rec_%04d" records in the chunk "content\scripts\<table>.bin" of
// "content\config.bin", read into a list sorted by id.
//
//   struct languages_loader_saver {
//       static void load(u_archive& in, language_type_rec& record);
//   };
//   types_load<language_type_rec, languages_loader_saver>("language_type", list);
//
// A missing chunk or a damaged table gives an empty (or shorter) list: the
// archive reads stop at the data really there. Main thread.

#include "core/archive/u_archive.h"
#include "core/containers/shell_sort.h"
#include "core/containers/u_vector.h"

// The archive in the table's chunk of "content\config.bin"; null when there is none.
u_archive_ptr types_open(const char* table);

template <class Record, class Loader>
void types_load(const char* table, u_vector<Record>& records)
{
    records.clear();
    u_archive_ptr in = types_open(table);
    if (!in)
        return;
    if (auto rows = in->r_array(0, table, "rec_%04d")) {
        records.reserve(rows->count());
        for (auto* row = rows->next(); *row; row = rows->next()) {
            Record record;
            Loader::load(**row, record);
            if (!grown(records.push_back(record), table))
                break;
        }
    }
    _shell_sort(records.data(), records.size(), [](const Record& a, const Record& b) { return a.id < b.id; });
}
