#pragma once
// Saving again what a reader gave back and reading it once more: a reader
// and its writer must agree on what they accept.
//
// saved_again runs `save` on a fresh plain archive and hands `load` an
// archive over the bytes written (nothing when the storage could not hold
// them). The table forms do it for a whole type table, array "table".

#include "core/archive/u_archive.h"
#include "core/fs/storage.h"
#include "fuzz_check.h"
#include "vEdiroz/types/types_load.h"

template <class Save, class Load>
void saved_again(Save&& save, Load&& load)
{
    gtl::intrusive_ptr<vfs::istorage> storage(new vfs::istorage);
    {
        u_archive_ptr out = create_u_archive_stream(storage, 0);
        save(*out);
    }
    if (storage->failed())
        return;
    if (u_archive_ptr in = create_u_archive_stream(
            gtl::intrusive_ptr<vfs::ireader>(new vfs::ireader(storage->begin(), storage->size()))))
        load(in);
}

// The records of the array "table" of the reader's archive, appended.
template <class Record>
void load_fuzz_table(u_vector<Record>& table, const gtl::intrusive_ptr<vfs::ireader>& reader)
{
    if (u_archive_ptr in = create_u_archive_stream(reader))
        types_loader_saver<Record>{"table"}.load(table, in);
}

// Every record through its own save, then the table loaded again whole.
template <class Record>
void check_saved_table(const u_vector<Record>& table)
{
    saved_again(
        [&](u_archive& out) {
            auto rows = out.w_array(0, "table", "rec_%04d", table.size());
            for (const Record& record : table)
                record.save(**rows->next());
        },
        [&](const u_archive_ptr& in) {
            u_vector<Record> again;
            types_loader_saver<Record>{"table"}.load(again, in);
            check(again.size() == table.size());
        });
}
