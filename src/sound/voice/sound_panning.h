#pragma once
// sound_panning: one gain per output channel for the direction of a sound
// relative to the listener.
//
//   sound_panning panner;
//   panner.initialize(2, sound_panning::default_map(2));
//   float gains[8];
//   panner.calculate(listener, position, gains);   // gains[0..columns())
//
// A table of 512 horizontal directions is filled once per layout: within
// each quarter the row follows the ratio of the two horizontal coordinates,
// so a query needs no trigonometry (a sum, a division and a square root).
// A sound above or below the listener spreads evenly over every column,
// and one closer than 0.3 m is spread as if it were 0.3 m away.
//
// Layouts 1 to 8 are the channel counts of the output. A column no
// speaker of the layout maps to (the low-frequency one, the centre of
// layout 3, the back centre of layout 7's seventh column) stays silent.
//
// Threads: initialize on the thread that owns the panner while no query
// runs; calculate reads only, from any thread.

#include <memory>

#include "core/math/matrix.h"
#include "core/math/vector.h"
#include "core/types.h"

class sound_panning {
public:
    static constexpr u32 rows = 512;
    static constexpr u32 max_columns = 8;
    // Speaker slots, as a layout names them; a map turns each into a
    // column (values of max_columns or more leave the speaker out).
    enum slot : u8 {
        front_left,
        front_right,
        front_centre,
        low_frequency,
        back_left,
        back_right,
        back_centre,
        side_left,
        side_right,
        slot_count
    };
    using speaker_map = u8[slot_count];
    // Sounds nearer than this spread as if they were this far.
    static constexpr float min_distance = 0.3f;

    // The usual channel order of a device of `layout` channels (front
    // left, front right, centre, low frequency, back, sides).
    static const speaker_map& default_map(u32 layout);

    // A layout outside 1 to 8 is taken as stereo.
    void initialize(u32 layout, const speaker_map& map);
    // columns() gains for a world position, the listener's world-to-local
    // matrix (rows right, up, forward in its columns).
    void calculate(const _matrix& listener, const _vec3<float>& position, float* gains) const;

    u32 columns() const { return m_columns; }
    u32 layout() const { return m_layout; }
    // The table's row of a horizontal direction (x right, z forward).
    static u32 row_of(float x, float z);
    const float* row(u32 index) const { return m_table.get() + index * m_columns; }

private:
    struct speaker {
        float angle;
        u8 slot;
    };
    void fill_row(u32 index, const speaker* speakers, u32 count, const speaker_map& map);

    std::unique_ptr<float[]> m_table;
    u32 m_columns = 0;
    u32 m_layout = 0;
};

// The world-to-local matrix of a listener at `position` looking along
// `direction` with `up` (both unit length, at right angles).
_matrix listener_matrix(const _vec3<float>& position, const _vec3<float>& direction, const _vec3<float>& up);
