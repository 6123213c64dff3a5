/*
 * Turns authored particle domains into two forms: a section in an archive, and a packed record in
 * an action's list. Loading goes from load_section through load_domain to create_domain, and the
 * new object then reads its own keys with load_vec and load_float. Saving goes through
 * save_domain, which writes the kind ahead of the object's keys so that loading can pick the class
 * first. Building goes through get_domain to place, which writes at the caller's cursor and moves
 * it on. The size given by size_or_point has to match what build_or_point writes, so a change to
 * one needs the other.
 */
#include "particles/ep_domain.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <utility>

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "core/memory/u_memory.h"

namespace upapi {

// The rows run by key, so a kind's number has to be taken from the value field, not from the row's
// position. A new kind needs a row here and a case in create_domain.
const u_quadra domain_type_quadra[dt_count + 1] = {
    {"blob", "Blob", dt_blob},       {"box", "AABB", dt_box},
    {"cone", "Cone", dt_cone},       {"cylinder", "Cylinder", dt_cylinder},
    {"disc", "Disc", dt_disc},       {"line", "Line", dt_line},
    {"plane", "Plane", dt_plane},    {"point", "Point", dt_point},
    {"rectangle", "Rectangle", dt_rectangle}, {"sphere", "Sphere", dt_sphere},
    {"triangle", "Triangle", dt_triangle},    {nullptr, nullptr, 0},
};

// The length is written out by hand, five kinds and the closing row, and has to agree with the
// declaration in the header.
const u_quadra domain_type_ab_quadra[6] = {
    {"disc", "Disc", dt_disc},
    {"plane", "Plane", dt_plane},
    {"rectangle", "Rectangle", dt_rectangle},
    {"sphere", "Sphere", dt_sphere},
    {"triangle", "Triangle", dt_triangle},
    {nullptr, nullptr, 0},
};

namespace {

pVec pv(const _vec3<float>& v) { return to_pvec(v); }

bool finite(const _vec3<float>& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void report_not_finite(const char* key)
{
    rlog("! particles: the domain value \"%s\" is not a finite number: its default is kept", key);
}

// Whether a and b agree within 0.001 on all three axes.
bool same_point(const _vec3<float>& a, const _vec3<float>& b)
{
    // The test is per axis, not a distance: (0, 0, 0) and (0, 0.0005, 0) agree, while a gap of
    // 0.002 on one axis alone is enough to tell two points apart.
    return std::fabs(a.x - b.x) < 0.001f && std::fabs(a.y - b.y) < 0.001f && std::fabs(a.z - b.z) < 0.001f;
}

float length2(const _vec3<float>& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }

void order(float& low, float& high)
{
    if (low > high)
        std::swap(low, high);
}

} // namespace

ep_domain::ep_domain(domain_type kind, edit_type edit_kind) : type(kind), edit(edit_kind) {}

void ep_domain::render(unsigned colour, const _matrix& transform) const { (void)colour, (void)transform; }

void* ep_domain::operator new(size_t size) noexcept
{
    // Being noexcept, this may answer null. The new expression then skips the constructor and
    // yields null, which is how create_domain reports a lack of memory.
    return memory().main_realloc(nullptr, size, 16, "particle-domain", true);
}

void ep_domain::operator delete(void* block) noexcept
{
    // Freeing is a reallocation to size 0, with the same alignment and label as the allocation.
    if (block)
        memory().main_realloc(block, 0, 16, "particle-domain");
}

// The kind may come straight from stored data, so an unknown number is an ordinary result (null)
// that callers have to test for.
ep_domain* ep_domain::create_domain(int kind, edit_type edit)
{
    switch (kind) {
    case dt_point: return new epd_point(edit);
    case dt_line: return new epd_line(edit);
    case dt_triangle: return new epd_triangle(edit);
    case dt_plane: return new epd_plane(edit);
    case dt_box: return new epd_box(edit);
    case dt_sphere: return new epd_sphere(edit);
    case dt_cylinder: return new epd_cylinder(edit);
    case dt_cone: return new epd_cone(edit);
    case dt_blob: return new epd_blob(edit);
    case dt_disc: return new epd_disc(edit);
    case dt_rectangle: return new epd_rectangle(edit);
    default: return nullptr;
    }
}

// Overwrites `out` without freeing it, so a caller that holds an older domain has to delete it
// first, as load_section does. True means that an object was made; an archive failure while its
// keys are read does not change the result.
bool ep_domain::load_domain(u_archive& in, ep_domain*& out, edit_type edit)
{
    const u16 kind = in.r_u16(0, "domain_type");
    // A number from a failed read must not choose a kind, so the archive's state is tested first.
    out = in.failed() ? nullptr : create_domain(kind, edit);
    if (out)
        out->load(in);
    return out != nullptr;
}

bool ep_domain::load_section(u_archive& in, const char* name, ep_domain*& out, edit_type edit)
{
    // The old domain goes before the section is looked for, so `out` is null, not stale, when the
    // section is missing or its kind is unknown.
    delete out;
    out = nullptr;
    const u_archive_ptr section = in.do_r_section(0, name);
    if (section && load_domain(*section, out, edit))
        return true;
    // A section that is the archive itself was opened in place. An archive that has already failed
    // is not failed a second time.
    if (section.get() == &in && !in.failed())
        in.fail("a domain of no known kind");
    return false;
}

void ep_domain::save_domain(u_archive& out, const char* name, const char* caption, ep_domain* domain,
                            const u_quadra* table, _vec3<float> min, _vec3<float> max)
{
    // The choice list is the authoring tool's; the archive keeps none.
    (void)table;
    // Saving changes the object: its name and caption are overwritten, and a null caption becomes
    // an empty one. This is why `domain` is not const.
    domain->name.assign(name);
    domain->caption.assign(caption ? caption : "");
    const u_archive_ptr section = out.do_w_section(0, name, "section");
    // load_domain reads this key before any other, so it has to stay ahead of the kind's own keys.
    section->w_u16(0, "domain_type", "u16", u16(domain->type));
    domain->save(*section, min, max);
}

u32 ep_domain::size_or_point(const ep_domain* domain) { return domain ? domain->mem_usage() : sizeof(PDPoint); }

u16 ep_domain::build_or_point(const ep_domain* domain, void* base, void*& cursor)
{
    if (domain)
        return domain->get_domain(base, cursor);
    // The edit type only affects the archive form, not the packed record, so any would do here.
    const epd_point none(edit_vector);
    return none.get_domain(base, cursor);
}

void ep_domain::save_or_point(u_archive& out, const char* name, ep_domain* domain, edit_type edit)
{
    epd_point none(edit);
    save_domain(out, name, nullptr, domain ? domain : &none, domain_type_quadra, any_min, any_max);
}

// The edit type governs each vector a domain loads, normals included. The loaders pass the
// member's present value as `fallback`, which in a new object is its default.
_vec3<float> ep_domain::load_vec(u_archive& in, const char* key, _vec3<float> fallback) const
{
    _vec3<float> value;
    if (edit == edit_color) {
        const _vec4<float> colour = in.r_color_vec4f(0, key);
        value = {colour.x, colour.y, colour.z};
    } else {
        value = edit == edit_angles ? in.r_ang3f(0, key) : in.r_vec3f(0, key);
    }
    // One bad axis rejects the whole vector: (1, NaN, 3) gives the fallback, not a mix of the two.
    if (finite(value))
        return value;
    report_not_finite(key);
    return fallback;
}

void ep_domain::save_vec(u_archive& out, const char* key, const char* caption, _vec3<float> value, _vec3<float> min,
                         _vec3<float> max) const
{
    (void)caption, (void)min, (void)max;
    if (edit == edit_color)
        out.w_color_vec4f(0, key, "color, vec4f", {value.x, value.y, value.z, 0});
    else if (edit == edit_angles)
        out.w_ang3f(0, key, "ang3f", value);
    else
        out.w_vec3f(0, key, "vec3f", value);
}

float ep_domain::load_float(u_archive& in, const char* key, float fallback)
{
    const float value = in.r_fp32(0, key);
    if (std::isfinite(value))
        return value;
    report_not_finite(key);
    return fallback;
}

void ep_domain::save_float(u_archive& out, const char* key, const char* caption, float value, float min, float max)
{
    (void)caption, (void)min, (void)max;
    out.w_fp32(0, key, "fp32", value);
}

// The list is filled without padding, so the cursor has to be aligned for the record already. The
// template is defined in this source file, so the get_domain bodies that use it belong here too.
template <class Record>
u16 ep_domain::place(void* base, void*& cursor, const Record& record) const
{
    // The size travels in the pointer itself and must not be used as an address. Set the cursor to
    // null again before asking for another size, or the next call would write to that number.
    if (!cursor) {
        cursor = reinterpret_cast<void*>(uintptr_t(sizeof(Record)));
        return 0;
    }
    u8* at = static_cast<u8*>(cursor);
    new (at) Record(record);
    cursor = at + sizeof(Record);
    // The offset is that of the record's start, not its end: with the base at 0x1000 and the
    // cursor at 0x1040 the answer is 64. It has to fit in 16 bits, so a record must start within
    // 65535 bytes of the base.
    return u16(at - static_cast<u8*>(base));
}

// ---- point ------------------------------------------------------------------

void epd_point::save(u_archive& out, _vec3<float> min, _vec3<float> max) const
{
    save_vec(out, "p0", "Point", p0, min, max);
}

void epd_point::load(u_archive& in) { p0 = load_vec(in, "p0", p0); }

u16 epd_point::get_domain(void* base, void*& cursor) const { return place(base, cursor, make_point(pv(p0))); }

// ---- two ends: line, box, cylinder, cone -------------------------------------

bool epd_two_ends::valid() const
{
    // The opposite of same_point: a difference on a single axis is enough.
    return std::fabs(e0.x - e1.x) >= 0.001f || std::fabs(e0.y - e1.y) >= 0.001f || std::fabs(e0.z - e1.z) >= 0.001f;
}

void epd_two_ends::save_ends(u_archive& out, const char* c0, const char* c1, _vec3<float> min,
                             _vec3<float> max) const
{
    save_vec(out, "e0", c0, e0, min, max);
    save_vec(out, "e1", c1, e1, min, max);
}

void epd_two_ends::load_ends(u_archive& in)
{
    e0 = load_vec(in, "e0", e0);
    e1 = load_vec(in, "e1", e1);
}

void epd_line::save(u_archive& out, _vec3<float> min, _vec3<float> max) const
{
    save_ends(out, "Start Point", "End Point", min, max);
}

void epd_line::load(u_archive& in) { load_ends(in); }

u16 epd_line::get_domain(void* base, void*& cursor) const
{
    return place(base, cursor, make_line(pv(e0), pv(e1)));
}

// Sorts each axis by itself, so the results may be corners that were never authored: (3, 0, 5) and
// (1, 2, 5) become (1, 0, 5) and (3, 2, 5).
void epd_box::check_min_max()
{
    order(e0.x, e1.x);
    order(e0.y, e1.y);
    order(e0.z, e1.z);
}

void epd_box::save(u_archive& out, _vec3<float> min, _vec3<float> max) const
{
    save_ends(out, "Min", "Max", min, max);
}

void epd_box::load(u_archive& in)
{
    load_ends(in);
    // Has to follow both reads, since either end may have kept its default and so lie on the wrong
    // side of the other.
    check_min_max();
}

u16 epd_box::get_domain(void* base, void*& cursor) const { return place(base, cursor, make_box(pv(e0), pv(e1))); }

void epd_shell::check_min_max() { order(inner_radius, outer_radius); }

void epd_shell::load(u_archive& in)
{
    load_ends(in);
    inner_radius = load_float(in, "inner_radius", inner_radius);
    outer_radius = load_float(in, "outer_radius", outer_radius);
    // Sorting also covers a radius that fell back: a stored inner radius of 3 with an unusable
    // outer one meets the default 1, and the result is inner 1, outer 3.
    check_min_max();
}

void epd_shell::save_shell(u_archive& out, const char* c0, const char* c1, _vec3<float> min,
                           _vec3<float> max) const
{
    save_ends(out, c0, c1, min, max);
    // The limits 0 and max.x are passed along but save_float drops them, so the stored radius is
    // not clamped.
    save_float(out, "inner_radius", nullptr, inner_radius, 0, max.x);
    save_float(out, "outer_radius", nullptr, outer_radius, 0, max.x);
}

void epd_cylinder::save(u_archive& out, _vec3<float> min, _vec3<float> max) const
{
    save_shell(out, "Start Point", "End Point", min, max);
}

u16 epd_cylinder::get_domain(void* base, void*& cursor) const
{
    // The record takes the outer radius first, the reverse of the stored order. Both are floats,
    // so a mix-up would compile without complaint.
    return place(base, cursor, PDCylinder(pv(e0), pv(e1), outer_radius, inner_radius));
}

void epd_cone::save(u_archive& out, _vec3<float> min, _vec3<float> max) const
{
    // The ends are not interchangeable here: e0 is the apex, and get_domain passes it first.
    save_shell(out, "Apex", "End Point", min, max);
}

u16 epd_cone::get_domain(void* base, void*& cursor) const
{
    return place(base, cursor, PDCone(pv(e0), pv(e1), outer_radius, inner_radius));
}

// ---- triangle and parallelogram ----------------------------------------------

void epd_triangle::save(u_archive& out, _vec3<float> min, _vec3<float> max) const
{
    save_vec(out, "p0", "Point 1", p0, min, max);
    save_vec(out, "p1", "Point 2", p1, min, max);
    save_vec(out, "p2", "Point 3", p2, min, max);
}

void epd_triangle::load(u_archive& in)
{
    p0 = load_vec(in, "p0", p0);
    p1 = load_vec(in, "p1", p1);
    p2 = load_vec(in, "p2", p2);
}

u16 epd_triangle::get_domain(void* base, void*& cursor) const
{
    return place(base, cursor, PDTriangle(pv(p0), pv(p1), pv(p2)));
}

// All three pairs are needed: with p0 and p2 both at the origin and p1 at (1, 0, 0), only the last
// test finds the repeat.
bool epd_triangle::valid() const { return !same_point(p0, p1) && !same_point(p1, p2) && !same_point(p0, p2); }

// The captions speak of points, but u0 and v0 are edges measured from p0: with the defaults, the
// corner at the end of u0 is (1, 1, 0).
void epd_rectangle::save(u_archive& out, _vec3<float> min, _vec3<float> max) const
{
    save_vec(out, "p0", "Base Point", p0, min, max);
    save_vec(out, "u0", "U Axis Point", u0, min, max);
    save_vec(out, "v0", "V Axis Point", v0, min, max);
}

void epd_rectangle::load(u_archive& in)
{
    p0 = load_vec(in, "p0", p0);
    u0 = load_vec(in, "u0", u0);
    v0 = load_vec(in, "v0", v0);
}

u16 epd_rectangle::get_domain(void* base, void*& cursor) const
{
    return place(base, cursor, PDRectangle(pv(p0), pv(u0), pv(v0)));
}

bool epd_rectangle::valid() const
{
    const float ul = std::sqrt(length2(u0)), vl = std::sqrt(length2(v0));
    // Runs before the division by the lengths below. The negated comparisons also turn away a
    // length that is NaN.
    if (!(ul > FLT_MIN) || !(vl > FLT_MIN) || ul < 0.0000001f || vl < 0.0000001f)
        return false;
    const float dot = (u0.x * v0.x + u0.y * v0.y + u0.z * v0.z) / (ul * vl);
    // This is the cosine of the angle between the edges, so edges less than about 2.6 degrees
    // apart are refused. (1, 0, 0) and (1, 1, 0) give about 0.707 and pass.
    return dot < 0.999f;
}

// ---- plane, sphere, blob, disc ---------------------------------------------------

void epd_plane::save(u_archive& out, _vec3<float> min, _vec3<float> max) const
{
    save_vec(out, "p0", "Point", p0, min, max);
    save_vec(out, "normal", "Normal", normal, min, max);
}

void epd_plane::load(u_archive& in)
{
    p0 = load_vec(in, "p0", p0);
    normal = load_vec(in, "normal", normal);
}

u16 epd_plane::get_domain(void* base, void*& cursor) const
{
    return place(base, cursor, make_plane(pv(p0), pv(normal)));
}

// The limit applies to the squared length, so the normal has to be longer than about 0.0032. It
// need not be of unit length.
bool epd_plane::valid() const { return length2(normal) > 0.00001f; }

void epd_sphere::check_min_max() { order(inner_radius, outer_radius); }

void epd_sphere::save(u_archive& out, _vec3<float> min, _vec3<float> max) const
{
    save_vec(out, "center", "Center", center, min, max);
    save_float(out, "inner_radius", nullptr, inner_radius, 0, max.x);
    save_float(out, "outer_radius", nullptr, outer_radius, 0, max.x);
}

void epd_sphere::load(u_archive& in)
{
    center = load_vec(in, "center", center);
    inner_radius = load_float(in, "inner_radius", inner_radius);
    outer_radius = load_float(in, "outer_radius", outer_radius);
    // The radii are sorted only once both are read, as get_domain passes them on by name without
    // comparing them.
    check_min_max();
}

u16 epd_sphere::get_domain(void* base, void*& cursor) const
{
    return place(base, cursor, make_sphere(pv(center), outer_radius, inner_radius));
}

void epd_blob::save(u_archive& out, _vec3<float> min, _vec3<float> max) const
{
    save_vec(out, "center", "Center", center, min, max);
    save_float(out, "standard_dev", nullptr, standard_dev, 0, max.x);
}

// A blob has a single spread value and no pair of radii, so nothing needs sorting after the load.
void epd_blob::load(u_archive& in)
{
    center = load_vec(in, "center", center);
    standard_dev = load_float(in, "standard_dev", standard_dev);
}

u16 epd_blob::get_domain(void* base, void*& cursor) const
{
    return place(base, cursor, make_blob(pv(center), standard_dev));
}

void epd_disc::check_min_max() { order(inner_radius, outer_radius); }

void epd_disc::save(u_archive& out, _vec3<float> min, _vec3<float> max) const
{
    save_vec(out, "center", "Center", center, min, max);
    save_vec(out, "normal", "Normal", normal, min, max);
    save_float(out, "inner_radius", nullptr, inner_radius, 0, max.x);
    save_float(out, "outer_radius", nullptr, outer_radius, 0, max.x);
}

// The reads follow the order in which save writes the keys; keep the two in step.
void epd_disc::load(u_archive& in)
{
    center = load_vec(in, "center", center);
    normal = load_vec(in, "normal", normal);
    inner_radius = load_float(in, "inner_radius", inner_radius);
    outer_radius = load_float(in, "outer_radius", outer_radius);
    check_min_max();
}

u16 epd_disc::get_domain(void* base, void*& cursor) const
{
    return place(base, cursor, PDDisc(pv(center), pv(normal), outer_radius, inner_radius));
}

// Uses the same limit on the squared length as the plane, and does not look at the radii.
bool epd_disc::valid() const { return length2(normal) > 0.00001f; }

} // namespace upapi
