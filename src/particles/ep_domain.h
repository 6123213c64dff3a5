#pragma once
// The editing form of particle domains: one class per kind (epd_<kind>),
// owned by the editing object of its action. It holds the parameters as
// authored, reads and writes them inside the action's stored record, and
// appends the running record (p_domain.h) to the packed action list when
// the definition is built.
//
// The stored domain: a section the owning action names ("domain" for
// avoid and bounce) holding "domain_type" (u16, 0 to 10) and the kind's
// keys. Vectors are stored in the form of the edit type the owning action
// chooses: "vec3f", "ang3f", or "color, vec4f" whose fourth float is read
// and ignored and written as 0. Radii and the deviation are "fp32"; the
// radii are stored inner before outer. A value that is not a finite
// number keeps the parameter's default, with one "!" line.
//
// The sphere, cylinder, cone and disc answer their outer radius through
// `_in_radius` and their inner one through `_out_radius` (the authoring
// tool's convention, kept as it is).
//
// Threads: editing objects exist only while a definition loads, on the
// loading thread; they live on the engine's heap.

#include <cfloat>
#include <cstddef>

#include "core/math/matrix.h"
#include "core/strings/u_string.h"
#include "core/types.h"
#include "particles/p_domain.h"

class u_archive;

namespace upapi {

// A row of the authoring tool's choice lists; a list ends with a null key.
struct u_quadra {
    const char* key;
    const char* caption;
    int value;
};

// All eleven kinds, and the five avoid and bounce accept; ordered by key.
extern const u_quadra domain_type_quadra[dt_count + 1];
extern const u_quadra domain_type_ab_quadra[6];

// The bounds of a domain's vectors that leave them free in the authoring
// tool.
inline constexpr _vec3<float> any_min = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
inline constexpr _vec3<float> any_max = {FLT_MAX, FLT_MAX, FLT_MAX};

class ep_domain {
public:
    enum edit_type : u32 {
        edit_vector = 0,
        edit_angles = 1,
        edit_color = 2,
    };

    ep_domain(domain_type kind, edit_type edit);

    virtual _vec3<float> _v0() const { return {0, 0, 0}; }
    virtual _vec3<float> _v1() const { return {0, 1, 0}; }
    virtual _vec3<float> _v2() const { return {0, 0, 1}; }
    virtual float _in_radius() const { return 0; }
    virtual float _out_radius() const { return 1; }
    virtual void _v0(_vec3<float>) {}
    virtual void _v1(_vec3<float>) {}
    virtual void _v2(_vec3<float>) {}
    virtual void _in_radius(float) {}
    virtual void _out_radius(float) {}
    // Puts corners and radii in order.
    virtual void check_min_max() {}
    virtual ~ep_domain() = default;
    // `min` and `max` bound the vector values in the authoring tool.
    virtual void save(u_archive& out, _vec3<float> min, _vec3<float> max) const = 0;
    virtual void load(u_archive& in) = 0;
    // Appends the running record at `cursor` and moves it past; answers the
    // record's distance from `base` (the packed list's start) in 16 bits.
    // With a null cursor it only sets the cursor to the record's size.
    virtual u16 get_domain(void* base, void*& cursor) const = 0;
    // The authoring preview; draws nothing.
    virtual void render(unsigned colour, const _matrix& transform) const;
    // Whether the parameters describe a usable shape (authoring only).
    virtual bool valid() const = 0;
    // The running record's size in bytes.
    virtual u32 mem_usage() const = 0;

    // A new object of the kind with its defaults; null outside 0 to 10 or
    // without memory.
    static ep_domain* create_domain(int kind, edit_type edit);
    // Reads "domain_type" and the kind's keys from the domain's section
    // into a new object (null, and false, for an unknown kind: the caller
    // skips the rest of the section).
    static bool load_domain(u_archive& in, ep_domain*& out, edit_type edit);
    // The domain of the section `name` of an action's record into `out`,
    // replacing what it held. False when the section is missing or holds
    // a domain of no known kind: a section in place then fails `in`, since
    // the record's end cannot be found without the kind.
    static bool load_section(u_archive& in, const char* name, ep_domain*& out, edit_type edit);
    // Opens the section `name` and writes "domain_type" and the kind's keys.
    static void save_domain(u_archive& out, const char* name, const char* caption, ep_domain* domain,
                            const u_quadra* table, _vec3<float> min, _vec3<float> max);

    // An action's domain that may be missing (an editing object made but
    // not loaded): a point at the origin stands in for it, so that a
    // record holds as many domain records as its offsets name and a save
    // loads back.
    static u32 size_or_point(const ep_domain* domain);
    static u16 build_or_point(const ep_domain* domain, void* base, void*& cursor);
    static void save_or_point(u_archive& out, const char* name, ep_domain* domain, edit_type edit);

    // One vector in the form of the edit type; `fallback` when the stored
    // value is not finite.
    _vec3<float> load_vec(u_archive& in, const char* key, _vec3<float> fallback) const;
    void save_vec(u_archive& out, const char* key, const char* caption, _vec3<float> value, _vec3<float> min,
                  _vec3<float> max) const;
    static float load_float(u_archive& in, const char* key, float fallback);
    static void save_float(u_archive& out, const char* key, const char* caption, float value, float min,
                           float max);

    static void* operator new(size_t size) noexcept;
    static void operator delete(void* block) noexcept;

    u_string<32> name;
    u_string<32> caption;
    const domain_type type;
    const edit_type edit;

protected:
    // Constructs `record` at the cursor (or reports its size).
    template <class Record>
    u16 place(void* base, void*& cursor, const Record& record) const;
};

class epd_point final : public ep_domain {
public:
    explicit epd_point(edit_type edit) : ep_domain(dt_point, edit) {}
    _vec3<float> _v0() const override { return p0; }
    void _v0(_vec3<float> v) override { p0 = v; }
    void save(u_archive& out, _vec3<float> min, _vec3<float> max) const override;
    void load(u_archive& in) override;
    u16 get_domain(void* base, void*& cursor) const override;
    bool valid() const override { return true; }
    u32 mem_usage() const override { return sizeof(PDPoint); }

    _vec3<float> p0 = {0, 0, 0};
};

// The line, box, cylinder and cone: two ends.
class epd_two_ends : public ep_domain {
public:
    epd_two_ends(domain_type kind, edit_type edit, _vec3<float> end) : ep_domain(kind, edit), e1(end) {}
    _vec3<float> _v0() const override { return e0; }
    _vec3<float> _v1() const override { return e1; }
    void _v0(_vec3<float> v) override { e0 = v; }
    void _v1(_vec3<float> v) override { e1 = v; }
    // The ends differ by at least 0.001 on some axis.
    bool valid() const override;

    _vec3<float> e0 = {0, 0, 0};
    _vec3<float> e1;

protected:
    void save_ends(u_archive& out, const char* c0, const char* c1, _vec3<float> min, _vec3<float> max) const;
    void load_ends(u_archive& in);
};

class epd_line final : public epd_two_ends {
public:
    explicit epd_line(edit_type edit) : epd_two_ends(dt_line, edit, {1, 1, 1}) {}
    void save(u_archive& out, _vec3<float> min, _vec3<float> max) const override;
    void load(u_archive& in) override;
    u16 get_domain(void* base, void*& cursor) const override;
    u32 mem_usage() const override { return sizeof(PDLine); }
};

class epd_box final : public epd_two_ends {
public:
    explicit epd_box(edit_type edit) : epd_two_ends(dt_box, edit, {1, 1, 1}) {}
    void check_min_max() override;
    void save(u_archive& out, _vec3<float> min, _vec3<float> max) const override;
    void load(u_archive& in) override;
    u16 get_domain(void* base, void*& cursor) const override;
    u32 mem_usage() const override { return sizeof(PDBox); }
};

// The cylinder and the cone: two ends and two radii.
class epd_shell : public epd_two_ends {
public:
    epd_shell(domain_type kind, edit_type edit) : epd_two_ends(kind, edit, {0, 1, 0}) {}
    float _in_radius() const override { return outer_radius; }
    float _out_radius() const override { return inner_radius; }
    void _in_radius(float r) override { outer_radius = r; }
    void _out_radius(float r) override { inner_radius = r; }
    void check_min_max() override;
    void load(u_archive& in) override;

    float outer_radius = 1;
    float inner_radius = 0;

protected:
    void save_shell(u_archive& out, const char* c0, const char* c1, _vec3<float> min, _vec3<float> max) const;
};

class epd_cylinder final : public epd_shell {
public:
    explicit epd_cylinder(edit_type edit) : epd_shell(dt_cylinder, edit) {}
    void save(u_archive& out, _vec3<float> min, _vec3<float> max) const override;
    u16 get_domain(void* base, void*& cursor) const override;
    u32 mem_usage() const override { return sizeof(PDCylinder); }
};

class epd_cone final : public epd_shell {
public:
    explicit epd_cone(edit_type edit) : epd_shell(dt_cone, edit) {}
    void save(u_archive& out, _vec3<float> min, _vec3<float> max) const override;
    u16 get_domain(void* base, void*& cursor) const override;
    u32 mem_usage() const override { return sizeof(PDCone); }
};

// The triangle (three corners) and the parallelogram (a corner and two
// edge vectors, not points).
class epd_triangle final : public ep_domain {
public:
    explicit epd_triangle(edit_type edit) : ep_domain(dt_triangle, edit) {}
    _vec3<float> _v0() const override { return p0; }
    _vec3<float> _v1() const override { return p1; }
    _vec3<float> _v2() const override { return p2; }
    void _v0(_vec3<float> x) override { p0 = x; }
    void _v1(_vec3<float> x) override { p1 = x; }
    void _v2(_vec3<float> x) override { p2 = x; }
    void save(u_archive& out, _vec3<float> min, _vec3<float> max) const override;
    void load(u_archive& in) override;
    u16 get_domain(void* base, void*& cursor) const override;
    // No two corners agree within 0.001 on all three axes.
    bool valid() const override;
    u32 mem_usage() const override { return sizeof(PDTriangle); }

    _vec3<float> p0 = {1, 0, 0};
    _vec3<float> p1 = {0, 1, 0};
    _vec3<float> p2 = {0, 0, 1};
};

class epd_rectangle final : public ep_domain {
public:
    explicit epd_rectangle(edit_type edit) : ep_domain(dt_rectangle, edit) {}
    _vec3<float> _v0() const override { return p0; }
    _vec3<float> _v1() const override { return u0; }
    _vec3<float> _v2() const override { return v0; }
    void _v0(_vec3<float> x) override { p0 = x; }
    void _v1(_vec3<float> x) override { u0 = x; }
    void _v2(_vec3<float> x) override { v0 = x; }
    void save(u_archive& out, _vec3<float> min, _vec3<float> max) const override;
    void load(u_archive& in) override;
    u16 get_domain(void* base, void*& cursor) const override;
    // Both edges have a length and are not nearly parallel.
    bool valid() const override;
    u32 mem_usage() const override { return sizeof(PDRectangle); }

    _vec3<float> p0 = {1, 0, 0};
    _vec3<float> u0 = {0, 1, 0};
    _vec3<float> v0 = {0, 0, 1};
};

class epd_plane final : public ep_domain {
public:
    explicit epd_plane(edit_type edit) : ep_domain(dt_plane, edit) {}
    _vec3<float> _v0() const override { return p0; }
    void _v0(_vec3<float> x) override { p0 = x; }
    void save(u_archive& out, _vec3<float> min, _vec3<float> max) const override;
    void load(u_archive& in) override;
    u16 get_domain(void* base, void*& cursor) const override;
    bool valid() const override;
    u32 mem_usage() const override { return sizeof(PDPlane); }

    _vec3<float> p0 = {0, 0, 0};
    _vec3<float> normal = {0, 1, 0};
};

class epd_sphere final : public ep_domain {
public:
    explicit epd_sphere(edit_type edit) : ep_domain(dt_sphere, edit) {}
    _vec3<float> _v0() const override { return center; }
    void _v0(_vec3<float> x) override { center = x; }
    float _in_radius() const override { return outer_radius; }
    float _out_radius() const override { return inner_radius; }
    void _in_radius(float r) override { outer_radius = r; }
    void _out_radius(float r) override { inner_radius = r; }
    void check_min_max() override;
    void save(u_archive& out, _vec3<float> min, _vec3<float> max) const override;
    void load(u_archive& in) override;
    u16 get_domain(void* base, void*& cursor) const override;
    bool valid() const override { return true; }
    u32 mem_usage() const override { return sizeof(PDSphere); }

    _vec3<float> center = {0, 0, 0};
    float outer_radius = 1;
    float inner_radius = 0;
};

class epd_blob final : public ep_domain {
public:
    explicit epd_blob(edit_type edit) : ep_domain(dt_blob, edit) {}
    _vec3<float> _v0() const override { return center; }
    void _v0(_vec3<float> x) override { center = x; }
    void save(u_archive& out, _vec3<float> min, _vec3<float> max) const override;
    void load(u_archive& in) override;
    u16 get_domain(void* base, void*& cursor) const override;
    bool valid() const override { return true; }
    u32 mem_usage() const override { return sizeof(PDBlob); }

    _vec3<float> center = {0, 0, 0};
    float standard_dev = 0.1f;
};

class epd_disc final : public ep_domain {
public:
    explicit epd_disc(edit_type edit) : ep_domain(dt_disc, edit) {}
    _vec3<float> _v0() const override { return center; }
    _vec3<float> _v1() const override { return normal; }
    void _v0(_vec3<float> x) override { center = x; }
    void _v1(_vec3<float> x) override { normal = x; }
    float _in_radius() const override { return outer_radius; }
    float _out_radius() const override { return inner_radius; }
    void _in_radius(float r) override { outer_radius = r; }
    void _out_radius(float r) override { inner_radius = r; }
    void check_min_max() override;
    void save(u_archive& out, _vec3<float> min, _vec3<float> max) const override;
    void load(u_archive& in) override;
    u16 get_domain(void* base, void*& cursor) const override;
    bool valid() const override;
    u32 mem_usage() const override { return sizeof(PDDisc); }

    _vec3<float> center = {0, 0, 0};
    _vec3<float> normal = {0, 1, 0};
    float outer_radius = 1;
    float inner_radius = 0;
};

} // namespace upapi
