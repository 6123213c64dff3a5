#pragma once
// What a type-table record does when its section ends early: the archive
// has failed and yielded zeros for the fields it could not read, so the
// record drops what it read and keeps its defaults, never a mix of read
// fields and zeros. (The table loader then leaves the record out, with a
// "!G" line; see types_load.h.)

#include "core/archive/archive_stream.h"

template <class Record>
void keep_defaults_if_cut(Record& record, const archive_stream& in)
{
    if (in.failed())
        record = Record{};
}
