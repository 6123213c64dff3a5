#pragma once
// A sound source: what a voice plays of one source definition. Each source
// definition makes its one source on its first selection and every voice
// and play feedback that plays it shares it, counted.
//
// It keeps the definition's name (its file name), flags and the file
// record it was made with, so a feedback that outlives the metadata still
// answers its name and length. Decoding the Ogg Vorbis file through the
// caches is sound_source_ogg's (sound/io/); this base knows the length and
// the channels only.
//
// Threads: made under the manager's play lock; read-only afterwards but for
// the attach count (atomic), which the emitters move as they attach.

#include <atomic>

#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"
#include "sound/defs/source_file_def.h"

class sound_source_ogg;
class source_type;

class sound_source : public gtl::intrusive_base {
public:
    sound_source(const str_shared& name, source_file_def file, u32 definition_flags)
        : m_name(name), m_file(file), m_flags(definition_flags)
    {
    }
    virtual ~sound_source() = default;

    // Lets go of the decoded blocks no voice needs; true when none are left.
    virtual bool unlink() { return true; }
    // Lets go of every decoded block of the source.
    virtual void disconnect() {}
    // This source as the Ogg Vorbis source the voices decode, or null.
    virtual sound_source_ogg* cast_ogg() { return nullptr; }
    const str_shared& file_name() const { return m_name; }
    // The name after its last backslash.
    const char* dbg_short_name() const;

    const source_file_def& file() const { return m_file; }
    u32 frames() const { return m_file.frames(); }
    u32 channels() const { return m_file.channels(); }
    // The source definition's flags word (sound/defs/sound_defs.h).
    u32 definition_flags() const { return m_flags; }
    bool localizable() const { return (m_flags & 1) != 0; }
    bool sub_titles() const { return (m_flags & 2) != 0; }
    u32 type_preset() const { return (m_flags >> 10) & 0x3F; }
    // The sound's loudness in dB SPL: the definition's own, or its preset's
    // when it says 255 and there is one.
    u32 loudness_spl(const source_type* preset) const;

    std::atomic<u32> attach_count{0};

private:
    str_shared m_name;
    source_file_def m_file;
    u32 m_flags;
};

using source_ref = gtl::intrusive_ptr<sound_source>;
