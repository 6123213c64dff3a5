#pragma once
// vs::opaque_block: a block whose settings this build cannot interpret, for
// a type id without a manager and for the block types whose class is not
// built yet. It never guesses at the fields of its record:
//
// - A record stored as a chunk of its own has a known end: the block keeps
//   the record's bytes as read (the base's position words included) and
//   writes them back unchanged into an archive of the same field encoding.
//   Into an archive of another encoding the bytes would read back wrong,
//   so the save is failed instead.
// - A record in place (sections and array elements inline) has no known
//   end: nothing after it can be read safely, so the archive is failed
//   (one "!" line, defaults for everything after it) and the block reports
//   unreadable(), on which the graph loader refuses the graph.
//
// The block has no pins and does nothing when linked.

#include "core/containers/u_vector.h"
#include "core/types.h"
#include "objects/vs/vs_block.h"

namespace vs {

class opaque_block : public block {
public:
    void load_dynamic(u_archive& in, u16 version) override;
    void save_dynamic(u_archive& out) const override;

    // The record lay in place and was not read.
    bool unreadable() const { return m_unreadable; }
    // The record's bytes after the type id, as read.
    const u_vector32<u8>& record() const { return m_record; }

private:
    u_vector32<u8> m_record;
    // The options bits that decide how the kept fields are encoded.
    u8 m_encoding = 0;
    bool m_unreadable = false;
};

} // namespace vs
