// The lightning strokes' state: adding, ageing and placing them.

#include "vEdiroz/game/env_lightning.h"

#include <cmath>
#include <cstdio>

#include "vEdiroz/objects/coloranim.h"
#include "vEdiroz/objects/uobject.h"

namespace {

// The two glow shaders of one texture: plain, then fading.
void make_glow_shaders(urender::shader_ptr (&glow)[2], const str_shared& texture)
{
    // Cleared first, so an empty name drops the shaders of an earlier texture instead of keeping
    // them.
    glow[0] = nullptr;
    glow[1] = nullptr;
    if (texture.size() == 0)
        return;
    char textures[300];
    std::snprintf(textures, sizeof(textures), "t_base=%s", texture.c_str());
    urender::create_shader(glow[0], "effects\\flare", textures, nullptr, urender::new_variation, "lightning");
    urender::create_shader(glow[1], "effects\\flare_fade", textures, nullptr, urender::new_variation, "lightning");
}

_vector cross(const _vector& a, const _vector& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0};
}

_vector scaled(const _vector& v, float s) { return {v.x * s, v.y * s, v.z * s, 0}; }

float length3(const _vector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// The stroke's colour at its phase: the animation played over its life.
_vec4<float> stroke_colour(const lightning& stroke)
{
    const coloranim* animation = stroke.color_anim;
    if (!animation)
        return {1, 1, 1, 1};
    // The phase is stretched over the animation's own length, so a stroke at phase 0.5 shows the
    // animation's middle whatever the stroke's duration.
    const float time = stroke.phase * float(animation->length);
    return coloranim_calculate(time, animation->length, animation->keys.begin(), animation->keys.end(),
                               animation->interpolation);
}

// Moves the ends to the owner and target while they live.
void follow_ends(lightning& stroke)
{
    const uobject* owner = stroke.owner.get();
    const uobject* target = stroke.target.get();
    if (!owner && !target)
        return;
    // An end without a live object stays where the last placement put it. The lower end is not
    // stored: it is the top minus row j, which is why j must keep the stroke's full length.
    const _vector top = owner ? owner->xform.c : stroke.xform.c;
    const _vector lower = target ? target->xform.c
                                 : _vector{stroke.xform.c.x - stroke.xform.j.x, stroke.xform.c.y - stroke.xform.j.y,
                                           stroke.xform.c.z - stroke.xform.j.z, 1};
    // When the two ends coincide the placement is refused, and the stroke keeps its previous
    // transform, centre and length.
    lightning_place(stroke, top, lower);
}

} // namespace

bool lightning_place(lightning& stroke, const _vector& from, const _vector& to)
{
    const _vector up = {from.x - to.x, from.y - to.y, from.z - to.z, 0};
    const float length = length3(up);
    // Written as a negated test so that a NaN length is refused too. The stroke is still unchanged
    // here, and the division by length needs a value above zero.
    if (!(length > 0))
        return false;
    const _vector j = scaled(up, 1 / length);
    // Any axis across the stroke: the bolt is a ribbon facing no one way.
    const _vector helper = std::fabs(j.y) < 0.9f ? _vector{0, 1, 0, 0} : _vector{1, 0, 0, 0};
    // The 0.9 limit keeps helper well away from parallel to j, so this product cannot vanish
    // before it is normalised. A stroke from (0,10,0) down to the origin has j = (0,1,0), takes
    // the x axis as helper and gets i = (0,0,1) and k = (-1,0,0).
    _vector i = cross(helper, j);
    i = scaled(i, 1 / length3(i));
    const _vector k = cross(i, j);
    // Row j takes the unnormalised up while i and k stay unit vectors, so the transform stretches
    // the bolt along its length only.
    stroke.xform = {i, up, k, {from.x, from.y, from.z, 1}};
    stroke.center = {(from.x + to.x) / 2, (from.y + to.y) / 2, (from.z + to.z) / 2, 1};
    stroke.length = length;
    return true;
}

void cenv_effect_lightning::load_params(const lightning_params& params)
{
    threading::scoped_lock<threading::mutex> hold(m_lock);
    m_params = params;
    make_glow_shaders(m_glow[0], params.top_texture);
    make_glow_shaders(m_glow[1], params.center_texture);
}

bool cenv_effect_lightning::append_lightning(const lightning_desc& desc, u32 now)
{
    if (!desc.model || desc.duration_ms == 0)
        return false;
    lightning stroke;
    if (!lightning_place(stroke, desc.from, desc.to))
        return false;
    stroke.model = desc.model;
    stroke.start_time = now;
    stroke.end_time = now + desc.duration_ms;
    stroke.color_anim = desc.color_anim;
    stroke.owner = desc.owner;
    stroke.target = desc.target;
    stroke.color = stroke_colour(stroke);
    threading::scoped_lock<threading::mutex> hold(m_lock);
    if (!m_strokes.push_back(std::move(stroke)))
        return false;
    m_stroke_count = m_strokes.size();
    return true;
}

bool cenv_effect_lightning::on_frame(u32 now, _vector& direction)
{
    threading::scoped_lock<threading::mutex> hold(m_lock);
    for (u32 index = 0; index < m_strokes.size();) {
        lightning& stroke = m_strokes[index];
        // life is not zero, since append_lightning refuses a zero duration. The unsigned
        // differences stay right when the millisecond clock wraps. A 400 ms stroke begun at 1000
        // has phase 0.25 at 1100 and reaches 1 at 1400.
        const u32 life = stroke.end_time - stroke.start_time;
        // A stroke added later in this frame than `now` has not started.
        const s32 passed = s32(now - stroke.start_time);
        stroke.phase = passed <= 0 ? 0.0f : u32(passed) >= life ? 1.0f : float(passed) / float(life);
        if (stroke.phase >= 1) {
            // Another stroke may now stand at this index, so index is not advanced.
            m_strokes.erase(index);
            continue;
        }
        follow_ends(stroke);
        stroke.color = stroke_colour(stroke);
        ++index;
    }
    m_stroke_count = m_strokes.size();
    if (m_strokes.size() == 0)
        return false;
    // The first stroke held gives the direction for all of them. Row j is as long as the stroke,
    // so dividing by the length makes it a unit vector.
    const _vector& up = m_strokes[0].xform.j;
    direction = scaled(up, 1 / m_strokes[0].length);
    return true;
}
