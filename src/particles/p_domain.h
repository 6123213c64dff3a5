#pragma once
// The running form of particle domains: one fixed-layout record per kind
// (a point, a segment, a triangle, a plane, a box, spherical, cylindrical
// and conical shells, a Gaussian blob, a disc or ring, a parallelogram),
// with the quantities derived once when a record is built, and the three
// kernels every kind offers: `Within` (whether a point lies in it),
// `Generate` (a random point of it) and `xform` (the record rebuilt as
// another placed by a transform).
//
// The records lie in a definition's packed action list behind the record
// of the action that owns them, at a 16-bit distance from the list's
// start. An action copies its domain's record to local storage (`copy`),
// transforms the copy into the particles' space with the list's transform,
// and calls the copy's kernels once per particle.
//
// A triangle or parallelogram with a zero edge or parallel edges has no
// plane: its record keeps zero unit vectors, normal and rows, `Within`
// answers false and `Generate` gives `p`, so no infinity or NaN leaves it.
//
// Threads: a record is written once by the build on the loading thread and
// only read afterwards; kernels run on the step's jobs, each on its own
// copy. `Generate` and the blob's `Within` draw from the shared `random`.

#include <cfloat>

#include "core/math/matrix.h"
#include "core/types.h"
#include "particles/p_vec.h"

namespace upapi {

enum domain_type : u32 {
    dt_point = 0,
    dt_line = 1,
    dt_triangle = 2,
    dt_plane = 3,
    dt_box = 4,
    dt_sphere = 5,
    dt_cylinder = 6,
    dt_cone = 7,
    dt_blob = 8,
    dt_disc = 9,
    dt_rectangle = 10,
    dt_count = 11,
};

struct pDomain;

// The kernels of a record kind; every function takes the record itself.
struct domain_kernels {
    bool (*within)(const pDomain& self, const pVec& q);
    pVec (*generate)(const pDomain& self);
    void (*xform)(pDomain& self, const pDomain& src, const _matrix& m);
};

// A record's kernels bound to it. Empty (no kernels) for a record of an
// unknown type: `Within` then answers false, `Generate` (0, 0, 0) and
// `xform` leaves the record.
struct domain_ops {
    pDomain* record = nullptr;
    const domain_kernels* kernels = nullptr;

    bool empty() const { return kernels == nullptr; }
    bool Within(const pVec& q) const { return kernels && kernels->within(*record, q); }
    pVec Generate() const { return kernels ? kernels->generate(*record) : pVec{0, 0, 0}; }
    void xform(const pDomain& src, const _matrix& m) const
    {
        if (kernels)
            kernels->xform(*record, src, m);
    }
};

// The largest record, in 32-bit words: the local storage of a copy.
inline constexpr u32 max_domain_words = 112 / 4;

struct pDomain {
    u16 type;

    // The bound kernels of this record (empty for an unknown type).
    domain_ops rt();
    // Copies this record (its kind's size) to `to`, which holds
    // max_domain_words, and binds the copy; copies nothing and answers the
    // empty table for an unknown type.
    domain_ops copy(unsigned int* to) const;
};

// The size of a kind's record in the packed list; 0 for an unknown type.
u32 domain_size(u32 type);

struct PDPoint : pDomain {
    pVec p;
};

struct PDLine : pDomain {
    pVec p0, vec, dir;
    float len;
};

// Also the parallelogram's layout: `u` and `v` are then its edges.
struct PDTriangle : pDomain {
    PDTriangle(const pVec& p0, const pVec& p1, const pVec& p2);

    pVec p, u, v, u_unit, v_unit, normal, s_row, t_row;
    float u_len, v_len, d;

protected:
    PDTriangle() = default;
    // The derived quantities of `p`, `u` and `v`.
    void derive();
};

struct PDRectangle : PDTriangle {
    PDRectangle(const pVec& p0, const pVec& u0, const pVec& v0);
};

struct PDPlane : pDomain {
    pVec p, normal;
    float d;
};

struct PDBox : pDomain {
    pVec min, max, dif;
};

struct PDSphere : pDomain {
    pVec center;
    float rad_out, rad_in, rad_out_sq, rad_in_sq, rad_dif;
    bool thin;
};

struct PDCylinder : pDomain {
    PDCylinder(const pVec& e0, const pVec& e1, float r1, float r2);

    pVec apex, axis, u, v;
    float rad_out, rad_in, rad_out_sq, rad_in_sq, rad_dif, inv_axis_len_sq;
    bool thin;
};

struct PDCone : PDCylinder {
    PDCone(const pVec& e0, const pVec& e1, float r1, float r2);
};

struct PDBlob : pDomain {
    pVec center;
    float sigma, scale2, scale1;
};

struct PDDisc : pDomain {
    PDDisc(const pVec& center, const pVec& normal, float r1, float r2);

    pVec center, normal, u, v;
    float rad_in, rad_out, rad_in_sq, rad_out_sq, rad_dif, d, area;
};

static_assert(sizeof(PDPoint) == 16 && sizeof(PDLine) == 44 && sizeof(PDTriangle) == 112);
static_assert(sizeof(PDPlane) == 32 && sizeof(PDBox) == 40 && sizeof(PDSphere) == 40);
static_assert(sizeof(PDCylinder) == 80 && sizeof(PDCone) == 80 && sizeof(PDBlob) == 28);
static_assert(sizeof(PDDisc) == 80 && sizeof(PDRectangle) == 112);

// The records built directly from the editing parameters.
PDPoint make_point(const pVec& p0);
PDLine make_line(const pVec& e0, const pVec& e1);
PDPlane make_plane(const pVec& p0, const pVec& normal);
PDBox make_box(const pVec& e0, const pVec& e1);
PDSphere make_sphere(const pVec& center, float r1, float r2);
PDBlob make_blob(const pVec& center, float standard_dev);

} // namespace upapi
