// The panner's table and its query.

#include "sound/voice/sound_panning.h"

#include <cmath>
#include <cstring>

namespace {

constexpr float pi = 3.14159265358979f;
constexpr float degree = pi / 180.0f;
constexpr u8 none = 0xFF;

struct layout_def {
    u32 columns;
    u32 speakers;
    // Angle (radians, increasing, 0 ahead, negative left) and slot.
    struct {
        float angle;
        u8 slot;
    } at[7];
};

using sp = sound_panning;

// Index = channel count. Layout 7 has its sixth speaker (back centre) in
// a seventh column of its own.
const layout_def layouts[9] = {
    {0, 0, {}},
    {1, 1, {{0, sp::front_centre}}},
    {2, 2, {{-pi / 2, sp::front_left}, {pi / 2, sp::front_right}}},
    {3, 2, {{-pi / 2, sp::front_left}, {pi / 2, sp::front_right}}},
    {4, 4, {{-3 * pi / 4, sp::back_left}, {-pi / 4, sp::front_left}, {pi / 4, sp::front_right}, {3 * pi / 4, sp::back_right}}},
    {5, 5, {{-110 * degree, sp::back_left}, {-30 * degree, sp::front_left}, {0, sp::front_centre}, {30 * degree, sp::front_right}, {110 * degree, sp::back_right}}},
    {6, 5, {{-110 * degree, sp::back_left}, {-30 * degree, sp::front_left}, {0, sp::front_centre}, {30 * degree, sp::front_right}, {110 * degree, sp::back_right}}},
    {7, 6, {{-pi / 2, sp::side_left}, {-30 * degree, sp::front_left}, {0, sp::front_centre}, {30 * degree, sp::front_right}, {pi / 2, sp::side_right}, {pi, sp::back_centre}}},
    {8, 7, {{-150 * degree, sp::back_left}, {-pi / 2, sp::side_left}, {-30 * degree, sp::front_left}, {0, sp::front_centre}, {30 * degree, sp::front_right}, {pi / 2, sp::side_right}, {150 * degree, sp::back_right}}},
};

// Slots in order: FL FR FC LFE BL BR BC SL SR.
const sound_panning::speaker_map default_maps[9] = {
    {none, none, none, none, none, none, none, none, none},
    {none, none, 0, none, none, none, none, none, none},
    {0, 1, none, none, none, none, none, none, none},
    {0, 1, 2, none, none, none, none, none, none},
    {0, 1, none, none, 2, 3, none, none, none},
    {0, 1, 2, none, 3, 4, none, none, none},
    {0, 1, 2, 3, 4, 5, none, none, none},
    {0, 1, 2, 3, none, none, 6, 4, 5},
    {0, 1, 2, 3, 4, 5, none, 6, 7},
};

// The azimuth a row stands for: within each quarter the row follows the
// ratio of the coordinates, as the query's row code does.
float row_angle(u32 i)
{
    // Row 64 gives atan(64 / 64) = 45 degrees and row 448, in the last quarter, gives 45 - 90 =
    // -45. The remainder stops at 127, so the divisor below is at least 1, and the angles run from
    // -pi up to just under pi.
    const u32 quarter = i / 128;
    const float offset[4] = {0, pi / 2, -pi, -pi / 2};
    const float within = float(i % 128);
    return std::atan(within / (128.0f - within)) + offset[quarter];
}

} // namespace

const sound_panning::speaker_map& sound_panning::default_map(u32 layout)
{
    // Falls back to the stereo map for the same values that initialize turns into stereo, so a bad
    // channel count passed to both still gives a matching pair.
    return default_maps[layout >= 1 && layout <= 8 ? layout : 2];
}

void sound_panning::initialize(u32 layout, const speaker_map& map)
{
    if (layout < 1 || layout > 8)
        layout = 2;
    const layout_def& def = layouts[layout];
    m_layout = layout;
    m_columns = def.columns;
    // make_unique zeroes the array, and fill_row relies on it: it writes at most two columns of a
    // row and leaves the rest silent.
    m_table = std::make_unique<float[]>(rows * m_columns);
    speaker speakers[7];
    for (u32 s = 0; s < def.speakers; ++s)
        speakers[s] = {def.at[s].angle, def.at[s].slot};
    for (u32 i = 0; i < rows; ++i)
        fill_row(i, speakers, def.speakers, map);
}

void sound_panning::fill_row(u32 index, const speaker* speakers, u32 count, const speaker_map& map)
{
    float* row = m_table.get() + index * m_columns;
    auto put = [&](const speaker& s, float gain) {
        const u8 column = map[s.slot];
        if (column < m_columns)
            row[column] = gain;
    };
    // A lone speaker has no neighbour to fade to. The wrap-around below would write its column
    // twice, the sine replacing the cosine.
    if (count == 1) {
        put(speakers[0], 1.0f);
        return;
    }
    const float theta = row_angle(index);
    // The intervals are half open and the angles increase, so a direction falls between one pair
    // at most. One exactly on a speaker starts that speaker's pair with phi = 0, which gives it
    // the whole gain.
    for (u32 j = 0; j + 1 < count; ++j)
        if (speakers[j].angle <= theta && theta < speakers[j + 1].angle) {
            // Stretches the gap between the two speakers to a quarter turn, so the squares of the
            // two gains add up to 1. In stereo, straight ahead is phi = (pi / 2) * (pi / 2) / pi =
            // pi / 4, or 0.707 for each side.
            const float phi = (theta - speakers[j].angle) * (pi / 2) / (speakers[j + 1].angle - speakers[j].angle);
            put(speakers[j], std::cos(phi));
            put(speakers[j + 1], std::sin(phi));
            return;
        }
    // Between the last speaker and the first, across the back.
    const speaker& last = speakers[count - 1];
    // Directions left of the first speaker move up a full turn so that they lie past the last one.
    // In stereo, straight behind goes from -pi to pi and comes out as phi = pi / 4, equal on both
    // sides.
    const float wrapped = theta < speakers[0].angle ? theta + 2 * pi : theta;
    const float phi = (wrapped - last.angle) * (pi / 2) / (speakers[0].angle + 2 * pi - last.angle);
    put(last, std::cos(phi));
    put(speakers[0], std::sin(phi));
}

u32 sound_panning::row_of(float x, float z)
{
    const float s = std::fabs(x) + std::fabs(z);
    // k runs from 0 (along z) to 128 (along x). For x = 0.6, z = 0.8 it is 54.86 rounded to 55, a
    // row that stands for about 37 degrees. A zero vector takes row 0 instead of dividing by zero.
    const u32 k = s > 0 ? u32(128.0f * std::fabs(x) / s + 0.5f) : 0;
    // Mirrors the first quarter into the others: behind counts back from 256, left counts back
    // from 512. A tiny negative x with k = 0 gives 512, which the remainder brings back to row 0.
    u32 i = z < 0 ? 256 - k : k;
    if (x < 0)
        i = 512 - i;
    return i % rows;
}

void sound_panning::calculate(const _matrix& listener, const _vec3<float>& position, float* gains) const
{
    const _vec3<float> local = transform_point(position, listener);
    // The lower bound also keeps the division defined when the sound sits exactly on the listener;
    // then r is 0 and every column gets an equal share.
    const float d = std::fmax(std::sqrt(local.x * local.x + local.y * local.y + local.z * local.z), min_distance);
    const float x = local.x / d, z = local.z / d;
    const float* table = row(row_of(x, z));
    const float r = std::sqrt(x * x + z * z);
    // r is the horizontal share of the direction. Directly overhead r = 0, so each column gets 1 /
    // sqrt(columns), which squares to 1 / columns: 0.5 each in stereo.
    const float t = (1.0f - r) / std::sqrt(float(m_columns));
    for (u32 c = 0; c < m_columns; ++c) {
        const float g = table[c] * r + t;
        // The table holds amplitudes whose squares sum to 1, while the caller receives the
        // squares.
        gains[c] = g * g;
    }
}

_matrix listener_matrix(const _vec3<float>& position, const _vec3<float>& direction, const _vec3<float>& up)
{
    // right = up x forward (left-handed: x right, y up, z forward).
    const _vec3<float> right = {up.y * direction.z - up.z * direction.y, up.z * direction.x - up.x * direction.z,
                                up.x * direction.y - up.y * direction.x};
    auto dot = [](const _vec3<float>& a, const _vec3<float>& b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
    _matrix m;
    m.i = {right.x, up.x, direction.x, 0};
    m.j = {right.y, up.y, direction.y, 0};
    m.k = {right.z, up.z, direction.z, 0};
    // The negated projections cancel the listener's own position, so it maps to the origin and
    // calculate can take the length of the result as the distance.
    m.c = {-dot(position, right), -dot(position, up), -dot(position, direction), 1};
    return m;
}
