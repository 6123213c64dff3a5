#pragma once
// skeleton_sequence_value: the sequence description of one model name, the
// table of named, playable sequences its sequence players share. The
// skeleton manager makes one per model name (create_sequence_def) from the
// entry "content\scripts\<model>_skeleton_sequence_value.bin" of the
// engine's configuration file and keeps it registered until the next
// disconnect.
//
// So far the description holds its name only: load reads nothing of the
// file yet, and a description answers as one with default sequences only.
//
// Shared by every player of the model; made on the thread that makes
// players, read-only afterwards.

#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"

class u_archive;
namespace uskeleton {
class model_value;
}

class skeleton_sequence_value : public gtl::intrusive_base {
public:
    // Fills an empty description from the sequence file; `in` may be null
    // (no file): then only default sequences exist. Answers whether a file
    // was read.
    bool load(u_archive* in, const uskeleton::model_value& model)
    {
        (void)model;
        return in != nullptr;
    }

    str_shared name;
};
