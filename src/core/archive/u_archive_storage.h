#pragma once
// u_archive_storage: a u_archive over a memory storage that switches
// between writing and reading.
//
// An entity is saved into one and read back into its clone; network objects
// are packed into one; level spawns are read from one filled elsewhere. Each
// phase starts at the beginning of the storage. Writing always stores
// sections in place and never writes debug tags: the options given have
// debug_info cleared and inline_sections set (0x31 is written as 0x30).
//
// A string table handed in and kept by the caller is shared: the archive
// writes only indices into it (options 0x14 give the options byte and the
// fields, with no chunk at all), the caller calls make_readable on it, and
// reset_for_reading(table) reads the strings back from it.
//
//   u_archive_storage_ptr clone = create_u_archive_storage(nullptr, 1, 0x10, nullptr);
//   entity.save(*clone);
//   clone->reset_for_reading(nullptr);
//   copy.load(*clone);
//
// Allocated from the main heap; one thread at a time, like every archive.

#include "core/archive/u_archive.h"

class u_archive_storage;
using u_archive_storage_ptr = archive_ptr_t<u_archive_storage>;

class u_archive_storage final : public u_archive {
public:
    // Ends the current phase, then begins writing at the storage's cursor,
    // or reading the storage's bytes from its start (the options byte in
    // the data decides; `options` only says whether it is there:
    // no_header). A null storage makes a new empty one.
    void init(const gtl::intrusive_ptr<vfs::istorage>& storage, int writing, u8 options, archive_stable* table);
    // End the current phase and begin reading (or writing) again from the
    // start of the storage. The table given, when not null, replaces the
    // one the ending phase hands back.
    void reset_for_reading(archive_stable* table);
    // Writing starts a new, empty image over the old bytes.
    void reset_for_writing(archive_stable* table);

    const gtl::intrusive_ptr<vfs::istorage>& storage_owner() const { return m_owner; }

    // Back to the main heap.
    void destroy_me() override;

private:
    friend u_archive_storage_ptr create_u_archive_storage(const gtl::intrusive_ptr<vfs::istorage>&, int, u8,
                                                          archive_stable*);

    // Made in a main-heap block by create_u_archive_storage only: its last
    // release frees that block.
    u_archive_storage(const gtl::intrusive_ptr<vfs::istorage>& storage, int writing, u8 options,
                      archive_stable* table);

    // Takes the table's reference, so that a table held by no one else is
    // owned by the archive.
    void begin_phase(bool writing, u8 options, gtl::intrusive_ptr<archive_stable> table);
    void reset(bool writing, archive_stable* table);

    gtl::intrusive_ptr<vfs::istorage> m_owner;
};

// A new storage archive over `storage` (a new empty one when null), or null
// when no memory is left.
u_archive_storage_ptr create_u_archive_storage(const gtl::intrusive_ptr<vfs::istorage>& storage, int writing,
                                               u8 options, archive_stable* table);
