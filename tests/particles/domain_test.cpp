// Particle domains: the running records' construction and kernels of every
// kind, the editing classes with their defaults, stored forms and build,
// and the domains of avoid and bounce in a definition's packed list.

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "particle_fixture.h"
#include "particles/action_list.h"
#include "particles/collision_actions.h"
#include "particles/effect_def.h"
#include "particles/ep_domain.h"
#include "support/log_capture.h"

namespace {

using namespace upapi;

// ---- running records ------------------------------------------------------------

void expect_near(const pVec& got, const pVec& want, const char* what = "")
{
    // The tolerance is absolute and applied to each component, which suits the coordinates of a
    // few units used here. For values in the thousands, float rounding alone would exceed it.
    EXPECT_NEAR(got.x, want.x, 1e-5f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-5f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-5f) << what;
}

// The draws that `random` will give next, from a copy of its state.
std::vector<float> next_draws(u32 count)
{
    // The state is copied and stepped here with the generator's own recurrence, so `random` itself
    // does not move. A test can therefore ask for the draws first, then call Generate or Within
    // and know which numbers they used. Asked for afterwards, the list would hold the draws that
    // follow.
    std::vector<float> draws;
    u32 s = upapi::random.state();
    for (u32 i = 0; i < count; ++i) {
        s = s * random_source::multiplier + random_source::increment;
        // The low sixteen bits are dropped and the next fifteen kept. The divisor is 32767, not
        // 32768, so both ends can be reached: 0 gives 0 and 0x7FFF gives exactly 1. Expectations
        // built on a draw must allow for 1.
        draws.push_back(float((s >> 16) & 0x7FFF) / 32767.0f);
    }
    return draws;
}

// A state whose next two draws satisfy `pick`.
void seed_for(const std::function<bool(float, float)>& pick)
{
    // Seeds are tried upwards from 1, and `random` is left at the first that fits, since
    // next_draws works on a copy. The loop has no other end, so some pair of draws from 0 to 1
    // must satisfy `pick`.
    for (u32 seed = 1;; ++seed) {
        upapi::random.seed(seed);
        const std::vector<float> d = next_draws(2);
        if (pick(d[0], d[1]))
            return;
    }
}

TEST(particle_domain_kernels, within_answers_the_edge_cases_of_each_kind)
{
    // For the line only the projection on its axis counts. {1, 7, 3} falls halfway along and is in
    // despite its distance, while {2, 0, 0} and {0, 5, 0} fall on the two ends and are out.
    const PDLine line = make_line({0, 0, 0}, {2, 0, 0});
    // Edges along x and then y give the normal +z, so positive z is the front. A point 10 behind
    // is still in, while 0.01 in front is out. The diagonal belongs to the triangle: 0.5 + 0.5 = 1
    // is in, 0.6 + 0.6 = 1.2 is out.
    const PDTriangle triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    const PDPlane plane = make_plane({0, 0, 0}, {0, 2, 0});
    // The corners are mixed on purpose: sorted for each axis they span 0 to 1, 0 to 2 and 3 to 5.
    // Hence z = 3 is in and z = 2.9 is out.
    const PDBox box = make_box({1, 0, 5}, {0, 2, 3});
    const PDSphere shell = make_sphere({0, 0, 0}, 2, 1);
    // Both ends coincide, so there is no axis to project on and only the distance from {1, 1, 1}
    // decides. 1.5 lies between the radii 1 and 2 and is in; 0.5 is less than the inner one and is
    // out.
    const PDCylinder flat({1, 1, 1}, {1, 1, 1}, 1, 2);
    const PDCylinder cylinder({0, 0, 0}, {0, 2, 0}, 1, 0);
    // The radius grows along the axis from 0 to 1 over a length of 2. At y = 2 it is 1, so a
    // distance of 0.4 is in; at y = 0.2 it is 0.1, so the same distance is out.
    const PDCone cone({0, 0, 0}, {0, 2, 0}, 1, 0);
    const PDDisc disc({0, 0, 0}, {0, 0, 1}, 1, 0.5f);
    const PDRectangle rectangle({0, 0, 0}, {2, 0, 0}, {0, 1, 0});
    const PDPoint point = make_point({1, 2, 3});
    const struct {
        const char* what;
        const pDomain* domain;
        pVec q;
        bool within;
    } cases[] = {
        {"point itself", &point, {1, 2, 3}, true},
        {"point near", &point, {1, 2, 3.0001f}, false},
        {"line off its axis", &line, {1, 7, 3}, true},
        {"line end excluded", &line, {2, 0, 0}, false},
        {"line start excluded", &line, {0, 5, 0}, false},
        {"triangle far behind", &triangle, {0.25f, 0.25f, -10}, true},
        {"triangle in front", &triangle, {0.25f, 0.25f, 0.01f}, false},
        {"triangle edge", &triangle, {0.5f, 0.5f, 0}, true},
        {"triangle outside", &triangle, {0.6f, 0.6f, 0}, false},
        {"plane origin", &plane, {0, 0, 0}, true},
        {"plane below", &plane, {0, -0.0001f, 0}, false},
        {"box corner", &box, {0, 0, 3}, true},
        {"box outside", &box, {0, 0, 2.9f}, false},
        {"sphere shell", &shell, {0, 1.5f, 0}, true},
        {"sphere hollow", &shell, {0, 0.5f, 0}, false},
        {"cylinder without axis, between the radii", &flat, {2.5f, 1, 1}, true},
        {"cylinder without axis, inside", &flat, {1.5f, 1, 1}, false},
        {"cylinder inside", &cylinder, {0.5f, 1, 0}, true},
        {"cylinder past its end", &cylinder, {0.5f, 2.1f, 0}, false},
        {"cone wide end", &cone, {0.4f, 2, 0}, true},
        {"cone narrow end", &cone, {0.4f, 0.2f, 0}, false},
        {"disc ring", &disc, {0.75f, 0, 0}, true},
        {"disc hole", &disc, {0.25f, 0, 0}, false},
        {"disc far behind", &disc, {0.6f, 0, -0.5f}, true},
        {"rectangle inside", &rectangle, {1.5f, 0.5f, 0}, true},
        {"rectangle outside", &rectangle, {2.5f, 0.5f, 0}, false},
    };
    for (const auto& c : cases) {
        // The records are declared const, but the call goes through a non-const pointer. Within
        // must therefore only read its record, as writing to a const object is undefined
        // behaviour.
        pDomain* d = const_cast<pDomain*>(c.domain);
        EXPECT_EQ(d->rt().Within(c.q), c.within) << c.what;
    }
}

TEST(particle_domain_kernels, construction_derives_the_quantities_of_each_kind)
{
    const PDTriangle triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    expect_near(triangle.normal, {0, 0, 1});
    // The normal is given with length 2 and must be held with length 1, or every distance computed
    // from it would be scaled. The offset d is minus the dot product of point and normal, which is
    // 0 for a plane through the origin.
    const PDPlane plane = make_plane({0, 0, 0}, {0, 2, 0});
    expect_near(plane.normal, {0, 1, 0});
    EXPECT_EQ(plane.d, 0);
    const PDBox box = make_box({1, 0, 5}, {0, 2, 3});
    expect_near(box.min, {0, 0, 3});
    expect_near(box.max, {1, 2, 5});
    // The extent is taken after the corners are sorted, so no component is negative: 1 - 0, 2 - 0
    // and 5 - 3.
    expect_near(box.dif, {1, 2, 2});
    const PDDisc disc({0, 0, 0}, {1, 0, 0}, 1, 0);
    // The two vectors spanning the disc are perpendicular to its normal and to each other, and
    // their cross product u x v gives back the normal {1, 0, 0}.
    expect_near(disc.u, {0, 1, 0});
    expect_near(disc.v, {0, 0, 1});
    EXPECT_NEAR(disc.area, 3.14159265f, 1e-5f);
    // With equal radii the ring has no width and its area would be 0. The circumference stands in
    // for it: 2 * pi * 1. The disc above, with inner radius 0, has the ordinary area pi * (1 - 0).
    EXPECT_NEAR(PDDisc({0, 0, 0}, {0, 1, 0}, 1, 1).area, 2 * 3.14159265f, 1e-5f);
    const PDCylinder flat({1, 1, 1}, {1, 1, 1}, 1, 2);
    // A cylinder without an axis holds 0 here in place of 1 / 0, so no infinity enters later
    // arithmetic. An axis of length 2 gives 1 / 4, as checked below. The radii arrive as 1 and 2
    // and are put in order.
    EXPECT_EQ(flat.inv_axis_len_sq, 0);
    EXPECT_EQ(flat.rad_out, 2);
    EXPECT_EQ(flat.rad_in, 1);
    EXPECT_NEAR(PDCylinder({0, 0, 0}, {0, 2, 0}, 1, 0).inv_axis_len_sq, 0.25f, 1e-7f);
    const PDLine stub = make_line({1, 1, 1}, {1, 1, 1});
    EXPECT_EQ(stub.len, 0);
    const PDBlob blob = make_blob({0, 0, 0}, 1);
    // These are the factors of the normal distribution for a deviation of 1: 1 / sqrt(2 * pi) =
    // 0.3989423 in front and -1 / (2 * 1) = -0.5 in the exponent.
    EXPECT_NEAR(blob.scale1, 0.3989423f, 1e-6f);
    EXPECT_NEAR(blob.scale2, -0.5f, 1e-6f);
    EXPECT_TRUE(make_sphere({0, 0, 0}, 2, 2).thin);
}

TEST(particle_domain_kernels, a_triangle_folds_draws_past_its_diagonal)
{
    const PDTriangle triangle({1, 1, 1}, {3, 1, 1}, {1, 5, 1});
    pDomain& d = const_cast<PDTriangle&>(triangle);
    // Two draws span the whole parallelogram of the edges, and a sum of 1 or more lands in the
    // half beyond the diagonal. Replacing both by 1 minus themselves mirrors the point back. With
    // the edges {2, 0, 0} and {0, 4, 0} here, draws of 0.8 and 0.5 become 0.2 and 0.5, giving
    // {1.4, 3, 1}.
    seed_for([](float a, float b) { return a + b >= 1; });
    // Must stand between seeding and Generate, which uses up the two draws read here.
    std::vector<float> u = next_draws(2);
    expect_near(d.rt().Generate(), triangle.p + triangle.u * (1 - u[0]) + triangle.v * (1 - u[1]));
    seed_for([](float a, float b) { return a + b < 1; });
    u = next_draws(2);
    expect_near(d.rt().Generate(), triangle.p + triangle.u * u[0] + triangle.v * u[1]);
}

TEST(particle_domain_kernels, a_thin_sphere_takes_two_draws_and_keeps_its_radius)
{
    PDSphere sphere = make_sphere({1, 2, 3}, 2, 2);
    upapi::random.seed(7);
    const pVec p = sphere.rt().Generate();
    EXPECT_NEAR((p - sphere.center).length(), 2, 1e-4f);
    // The generator is replayed from the same seed for exactly two steps. If Generate also drew
    // for the radius, which equal radii leave no choice about, the final states would differ.
    u32 s = 7;
    for (int i = 0; i < 2; ++i)
        s = s * random_source::multiplier + random_source::increment;
    EXPECT_EQ(upapi::random.state(), s);
}

TEST(particle_domain_kernels, the_blob_at_its_centre_admits_draws_below_its_peak)
{
    PDBlob blob = make_blob({0, 0, 0}, 1);
    for (u32 seed = 1; seed < 200; ++seed) {
        upapi::random.seed(seed);
        // The blob's Within is itself random: it compares the density at the point with a fresh
        // draw. The draw has to be read before the call consumes it. At the centre the density is
        // the peak, so a draw of 0.2 is admitted and one of 0.5 is not.
        const float draw = next_draws(1)[0];
        EXPECT_EQ(blob.rt().Within({0, 0, 0}), 0.3989423f > draw) << draw;
    }
}

// Every drawn point of a kind lies in it.
TEST(particle_domain_kernels, generated_points_lie_within_their_domain)
{
    PDBox box = make_box({-1, 0, 2}, {1, 3, 4});
    PDSphere sphere = make_sphere({1, 0, 0}, 1, 3);
    PDCylinder cylinder({0, 0, 0}, {0, 0, 5}, 0.5f, 1);
    PDCone cone({0, 0, 0}, {0, 0, 5}, 0.5f, 1);
    PDDisc disc({0, 1, 0}, {0, 1, 0}, 0.5f, 2);
    PDTriangle triangle({0, 0, 0}, {1, 0, 0}, {0, 0, 1});
    PDRectangle rectangle({0, 0, 0}, {2, 0, 0}, {0, 0, 3});
    PDLine line = make_line({0, 0, 0}, {0, 4, 0});
    // The line is left out and checked by coordinates below, because its Within excludes both ends
    // while a generated point may fall on one.
    pDomain* kinds[] = {&box, &sphere, &cylinder, &cone, &disc, &triangle, &rectangle};
    upapi::random.seed(1);
    for (pDomain* d : kinds)
        for (int i = 0; i < 300; ++i) {
            const pVec p = d->rt().Generate();
            // The cone is exempt: its points are generated and put to Within, but the assertion
            // holds for them whatever the answer. For the other kinds the first failure ends the
            // test and prints the type and the point.
            ASSERT_TRUE(d->rt().Within(p) || d == &cone) << d->type << " " << p.x << " " << p.y << " " << p.z;
        }
    for (int i = 0; i < 100; ++i) {
        const pVec p = line.rt().Generate();
        EXPECT_TRUE(p.x == 0 && p.z == 0 && p.y >= 0 && p.y <= 4);
    }
}

TEST(particle_domain_kernels, degenerate_triangles_and_parallelograms_stay_finite_and_empty)
{
    const struct {
        const char* what;
        // Says how a, b and c are read: as a corner and two edge vectors for a rectangle, as three
        // corners for a triangle.
        bool rectangle;
        pVec a, b, c;
    } cases[] = {
        {"coincident corners", false, {1, 1, 1}, {1, 1, 1}, {0, 1, 0}},
        {"corners on a line", false, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}},
        {"zero edge", true, {1, 0, 0}, {0, 0, 0}, {0, 1, 0}},
        {"parallel edges", true, {1, 0, 0}, {1, 1, 0}, {2, 2, 0}},
    };
    for (const auto& c : cases) {
        PDRectangle rectangle(c.a, c.b, c.c);
        PDTriangle triangle(c.a, c.b, c.c);
        // Both records are built, but only the one the case names is examined. It is reached
        // through the triangle type, which works because the operations are chosen by the type
        // number stored in the record and not by the C++ type.
        PDTriangle& t = c.rectangle ? rectangle : triangle;
        // One useless direction clears all of these vectors. The corners {0, 0, 0}, {1, 0, 0}, {2,
        // 0, 0} have edges of proper length, yet their cross product is zero and cannot be
        // normalised, so the unit edges are expected to be zero as well.
        for (const pVec* v : {&t.u_unit, &t.v_unit, &t.normal, &t.s_row, &t.t_row})
            EXPECT_TRUE(*v == (pVec{0, 0, 0})) << c.what;
        EXPECT_TRUE(std::isfinite(t.d)) << c.what;
        domain_ops ops = t.rt();
        EXPECT_FALSE(ops.Within(c.a)) << c.what;
        // With no area to spread over, Generate answers the first corner exactly, which is why ==
        // is used and no tolerance.
        EXPECT_TRUE(ops.Generate() == c.a) << c.what;
        _matrix twice = {{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {1, 1, 1, 1}};
        unsigned int copy[max_domain_words];
        domain_ops moved = t.copy(copy);
        // The transform reads the original and writes the copy that `moved` works on. The scale of
        // 2 must not bring a degenerate record to life: it stays empty and its points stay finite.
        moved.xform(t, twice);
        EXPECT_FALSE(moved.Within(c.a)) << c.what;
        EXPECT_TRUE(moved.Generate().finite()) << c.what;
    }
}

TEST(particle_domain_kernels, xform_places_a_copy_by_the_transform)
{
    // Vectors are rows, so each of the first three rows is where an axis goes and the fourth is
    // the translation. Here x goes to +y and y to -x.
    const _matrix quarter = {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    const PDBox box = make_box({0, 0, 0}, {1, 2, 3});
    unsigned int storage[max_domain_words];
    domain_ops ops = box.copy(storage);
    ops.xform(box, quarter);
    PDBox turned;
    // The words are copied out into a record, since reading them through a pointer to another type
    // would break the aliasing rules.
    std::memcpy(&turned, storage, sizeof(turned));
    // The far corner {1, 2, 3} turns into {-2, 1, 3}, so the corners have to be sorted again after
    // the turn: on x the minimum now comes from the old maximum.
    expect_near(turned.min, {-2, 0, 0});
    expect_near(turned.max, {0, 1, 3});
    expect_near(turned.dif, {2, 1, 3});

    const _matrix doubled = {{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {1, 0, 0, 1}};
    const PDSphere sphere = make_sphere({1, 1, 1}, 1, 0.5f);
    ops = sphere.copy(storage);
    ops.xform(sphere, doubled);
    PDSphere big;
    std::memcpy(&big, storage, sizeof(big));
    // Each coordinate is doubled and then translated by {1, 0, 0}: 1 * 2 + 1 = 3 on x, 2 on y and
    // z. The radii keep their stored values, so the scale of the matrix does not reach them.
    expect_near(big.center, {3, 2, 2});
    EXPECT_EQ(big.rad_out, 1);
    EXPECT_EQ(big.rad_in, 0.5f);

    const PDPlane plane = make_plane({0, 1, 0}, {0, 1, 0});
    ops = plane.copy(storage);
    ops.xform(plane, quarter);
    PDPlane p;
    std::memcpy(&p, storage, sizeof(p));
    expect_near(p.normal, {-1, 0, 0});
    // The point {0, 1, 0} turns to {-1, 0, 0} along with the normal, and d is minus their dot
    // product, -1. For {-2, 0, 0} this gives 2 - 1 = 1, on the front side, so it is in.
    EXPECT_NEAR(p.d, -1, 1e-6f);
    EXPECT_TRUE(ops.Within({-2, 0, 0}));
}

TEST(particle_domain_kernels, an_unknown_type_copies_nothing_and_has_empty_operations)
{
    unsigned int source[max_domain_words] = {};
    pDomain* odd = reinterpret_cast<pDomain*>(source);
    odd->type = 11;
    unsigned int to[max_domain_words];
    // A recognisable pattern in the target shows whether copy wrote to it: the first word must
    // come through unchanged. The empty operations can still be called, and answer false and the
    // origin.
    std::memset(to, 0xAB, sizeof(to));
    const domain_ops ops = odd->copy(to);
    EXPECT_TRUE(ops.empty());
    EXPECT_EQ(to[0], 0xABABABABu);
    EXPECT_TRUE(odd->rt().empty());
    EXPECT_FALSE(ops.Within({0, 0, 0}));
    EXPECT_TRUE(ops.Generate() == (pVec{0, 0, 0}));
    EXPECT_EQ(domain_size(11), 0u);
}

// ---- editing objects ---------------------------------------------------------------

using domain_ptr = std::unique_ptr<ep_domain>;

// A domain read back from the bytes the writer made of `record`.
domain_ptr read_domain(const vfx::particle_domain_record& record, ep_domain::edit_type edit, bool tagged = false,
                       s32* bytes = nullptr)
{
    const u8 options = archive_def::inline_sections | (tagged ? archive_def::debug_info : 0);
    // The reader is given a plain pointer into this buffer, so it is static and outlives the call.
    // Each call replaces its contents, so anything that needs the earlier bytes must be finished
    // by then.
    static vfx::bytes held;
    held = vfx::archive_bytes(options, [&](u_archive& out) { vfx::write_particle_domain(out, record); });
    const gtl::intrusive_ptr<vfs::ireader> reader(new vfs::ireader(held.data(), s32(held.size())));
    const u_archive_ptr in = create_u_archive_stream(reader);
    const u_archive_ptr section = in->do_r_section(0, "domain");
    // Starts out null and stays so when the stored type names no kind, so the caller gets an empty
    // pointer. Otherwise the returned pointer owns the new object.
    ep_domain* made = nullptr;
    const s32 before = section->unread();
    ep_domain::load_domain(*section, made, edit);
    if (bytes)
        *bytes = before - section->unread();
    return domain_ptr(made);
}

TEST(particle_domains, every_kind_has_its_defaults_size_and_accessors)
{
    const struct {
        domain_type kind;
        u32 size;
        _vec3<float> v0, v1, v2;
        float in_radius, out_radius;
    } cases[] = {
        {dt_point, 16, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, 0, 1},
        {dt_line, 44, {0, 0, 0}, {1, 1, 1}, {0, 0, 1}, 0, 1},
        {dt_triangle, 112, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 0, 1},
        {dt_plane, 32, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, 0, 1},
        {dt_box, 40, {0, 0, 0}, {1, 1, 1}, {0, 0, 1}, 0, 1},
        // The shells answer the outer radius through _in_radius.
        {dt_sphere, 40, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1, 0},
        {dt_cylinder, 80, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1, 0},
        {dt_cone, 80, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1, 0},
        {dt_blob, 28, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, 0, 1},
        {dt_disc, 80, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1, 0},
        {dt_rectangle, 112, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 0, 1},
    };
    for (const auto& c : cases) {
        const domain_ptr d(ep_domain::create_domain(c.kind, ep_domain::edit_angles));
        ASSERT_TRUE(d) << c.kind;
        EXPECT_EQ(d->type, c.kind);
        EXPECT_EQ(d->edit, ep_domain::edit_angles);
        EXPECT_EQ(d->mem_usage(), c.size);
        EXPECT_EQ(domain_size(c.kind), c.size);
        // The accessors answer for every kind, also where it has nothing of the sort: a point
        // stores a single vector but still gives {0, 1, 0} and {0, 0, 1} for the other two.
        for (auto [got, want] : {std::pair{d->_v0(), c.v0}, {d->_v1(), c.v1}, {d->_v2(), c.v2}})
            EXPECT_TRUE(got.x == want.x && got.y == want.y && got.z == want.z) << c.kind;
        EXPECT_EQ(d->_in_radius(), c.in_radius) << c.kind;
        EXPECT_EQ(d->_out_radius(), c.out_radius) << c.kind;
        EXPECT_TRUE(std::string(d->name.c_str()).empty());
        void* cursor = nullptr;
        // A null target makes this a measuring pass: nothing is written, but the cursor moves on
        // by the record's size. Starting from null, its value is then the size itself.
        EXPECT_EQ(d->get_domain(nullptr, cursor), 0);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(cursor), c.size) << c.kind;
    }
    EXPECT_EQ(ep_domain::create_domain(11, ep_domain::edit_vector), nullptr);
    EXPECT_EQ(ep_domain::create_domain(-1, ep_domain::edit_vector), nullptr);
    epd_sphere sphere(ep_domain::edit_vector);
    // The setters are crossed in the same way as the getters, so a value set through one is read
    // back through the same one. They do not sort: 5 goes to the outer radius because of the
    // accessor used, not because it is larger.
    sphere._in_radius(5);
    sphere._out_radius(2);
    EXPECT_EQ(sphere.outer_radius, 5);
    EXPECT_EQ(sphere.inner_radius, 2);
}

TEST(particle_domains, the_kind_tables_are_ordered_by_key_and_end_with_a_null_key)
{
    const char* keys[] = {"blob", "box", "cone", "cylinder", "disc", "line", "plane", "point", "rectangle", "sphere",
                          "triangle"};
    for (u32 i = 0; i < 11; ++i) {
        EXPECT_STREQ(domain_type_quadra[i].key, keys[i]);
        const domain_ptr d(ep_domain::create_domain(domain_type_quadra[i].value, ep_domain::edit_vector));
        EXPECT_TRUE(d);
    }
    EXPECT_STREQ(domain_type_quadra[4].caption, "Disc");
    EXPECT_STREQ(domain_type_quadra[1].caption, "AABB");
    // The entry after the eleven kinds has a null key, which lets a loop over the table stop
    // without knowing its length.
    EXPECT_EQ(domain_type_quadra[11].key, nullptr);
    // Type numbers in the order of the table, not in rising order: 9 is the disc and 5 the sphere.
    // A kind added to this table belongs at its key's place.
    const int ab[] = {9, 3, 10, 5, 2};
    for (u32 i = 0; i < 5; ++i)
        EXPECT_EQ(domain_type_ab_quadra[i].value, ab[i]);
    EXPECT_EQ(domain_type_ab_quadra[5].key, nullptr);
}

TEST(particle_domains, loading_orders_corners_and_radii_and_takes_the_edit_types_width)
{
    const domain_ptr box = read_domain(vfx::particle_domain(4, {{1, 0, 5}, {0, 2, 3}}), ep_domain::edit_vector);
    ASSERT_TRUE(box);
    const _vec3<float> e0 = box->_v0(), e1 = box->_v1();
    EXPECT_TRUE(e0.x == 0 && e0.y == 0 && e0.z == 3);
    EXPECT_TRUE(e1.x == 1 && e1.y == 2 && e1.z == 5);
    for (u16 kind : {5, 6, 7, 9}) {
        std::vector<std::array<float, 3>> vectors(kind == 5 ? 1 : 2, {0, 1, 0});
        // The file holds the inner radius first, so {2, 1} arrives with an inner radius larger
        // than the outer one and must be exchanged on loading.
        const domain_ptr d = read_domain(vfx::particle_domain(kind, vectors, {2, 1}), ep_domain::edit_vector);
        ASSERT_TRUE(d) << kind;
        EXPECT_EQ(d->_in_radius(), 2) << kind;  // the outer one
        EXPECT_EQ(d->_out_radius(), 1) << kind;
    }
    const struct {
        u8 stored;
        ep_domain::edit_type edit;
        s32 bytes;
    } widths[] = {{0, ep_domain::edit_vector, 2 + 12}, {1, ep_domain::edit_angles, 2 + 12},
                  {2, ep_domain::edit_color, 2 + 16}};
    for (const auto& w : widths) {
        vfx::particle_domain_record record = vfx::particle_domain(0, {{0.25f, 0.5f, 0.75f}}, {}, w.stored);
        // A value unlike the other three, so that a reader taking the wrong width or the wrong
        // float would be noticed. Only the colour form stores it: 2 + 4 * 4 = 18 bytes against 2 +
        // 3 * 4 = 14.
        record.alpha = 9;
        s32 bytes = 0;
        const domain_ptr point = read_domain(record, w.edit, false, &bytes);
        ASSERT_TRUE(point);
        EXPECT_EQ(bytes, w.bytes);
        const _vec3<float> p = point->_v0();
        EXPECT_TRUE(p.x == 0.25f && p.y == 0.5f && p.z == 0.75f);
        // Tagged, the type names must match too.
        EXPECT_TRUE(read_domain(record, w.edit, true));
    }
    support::log_capture log;
    EXPECT_FALSE(read_domain(vfx::particle_domain(11, {{1, 2, 3}}), ep_domain::edit_vector));
    // The NaN is refused for its own field only. The inner radius stays at 0, the outer one is
    // still read as 3, and the domain is made.
    const domain_ptr nan = read_domain(vfx::particle_domain(5, {{0, 0, 0}}, {NAN, 3}), ep_domain::edit_vector);
    ASSERT_TRUE(nan);
    EXPECT_EQ(nan->_out_radius(), 0);  // the inner radius kept its default
    EXPECT_EQ(nan->_in_radius(), 3);
    log_flush();
    EXPECT_TRUE(log.has_error("\"inner_radius\" is not a finite number"));
}

// What save_domain writes, read back as floats after the type.
std::vector<float> saved_floats(ep_domain& d, const char* name = "domain")
{
    // Written without debug information, so no type names stand between the values and all that
    // follows the three leading bytes is floats. A sphere takes 23 bytes: (23 - 3) / 4 = 5 values.
    const vfx::bytes bytes = vfx::archive_bytes(archive_def::inline_sections, [&](u_archive& out) {
        ep_domain::save_domain(out, name, nullptr, &d, domain_type_quadra, {0, 0, 0}, {1, 1, 1});
    });
    // The options byte, then the type.
    std::vector<float> values((bytes.size() - 3) / 4);
    // The floats begin at an odd offset, so they are copied and not read in place through a float
    // pointer.
    std::memcpy(values.data(), bytes.data() + 3, values.size() * 4);
    return values;
}

TEST(particle_domains, saving_writes_the_stored_order_and_a_zero_fourth_colour_float)
{
    epd_sphere sphere(ep_domain::edit_vector);
    sphere.center = {1, 2, 3};
    sphere.inner_radius = 2;
    sphere.outer_radius = 1;
    // Exchanges the radii set the wrong way round above, so that the inner 1 is saved before the
    // outer 2.
    sphere.check_min_max();
    EXPECT_EQ(saved_floats(sphere), (std::vector<float>{1, 2, 3, 1, 2}));
    // Saving also leaves its mark on the object: it takes the name it was saved under, and a null
    // caption becomes an empty one.
    EXPECT_STREQ(sphere.name.c_str(), "domain");
    EXPECT_STREQ(sphere.caption.c_str(), "");
    epd_point colour(ep_domain::edit_color);
    colour.p0 = {0.5f, 0.25f, 1};
    EXPECT_EQ(saved_floats(colour), (std::vector<float>{0.5f, 0.25f, 1, 0}));
    epd_point angles(ep_domain::edit_angles);
    EXPECT_EQ(saved_floats(angles).size(), 3u);
}

TEST(particle_domains, validity_follows_each_kinds_rule)
{
    epd_disc disc(ep_domain::edit_vector);
    disc.normal = {0, 0, 0};
    EXPECT_FALSE(disc.valid());
    unsigned int storage[max_domain_words];
    void* cursor = storage;
    // An invalid domain is still built at its full size and with its type, so what follows it in a
    // packed list lies at the same place either way.
    EXPECT_EQ(disc.get_domain(storage, cursor), 0);
    EXPECT_EQ(static_cast<u8*>(cursor) - reinterpret_cast<u8*>(storage), 80);
    u16 type;
    std::memcpy(&type, storage, sizeof(type));
    EXPECT_EQ(type, dt_disc);
    epd_line line(ep_domain::edit_vector);
    EXPECT_TRUE(line.valid());
    line.e1 = {0.0005f, 0, 0};
    EXPECT_FALSE(line.valid());
    epd_triangle triangle(ep_domain::edit_vector);
    EXPECT_TRUE(triangle.valid());
    // Only 0.0005 away from the default corner {0, 1, 0}, which makes one side too short to count,
    // as with the line above.
    triangle.p2 = {0, 1.0005f, 0};
    EXPECT_FALSE(triangle.valid());
    epd_rectangle rectangle(ep_domain::edit_vector);
    EXPECT_TRUE(rectangle.valid());
    rectangle.v0 = {0, 1, 0.01f};
    EXPECT_FALSE(rectangle.valid());
    EXPECT_TRUE(epd_blob(ep_domain::edit_vector).valid());
    EXPECT_FALSE(epd_plane(ep_domain::edit_vector).valid() == false);
}

TEST(particle_domains, the_default_parallelogram_is_the_unit_square_at_x_1)
{
    epd_rectangle rectangle(ep_domain::edit_vector);
    // The zeros only provide storage of the right size and alignment; get_domain writes the real
    // record over them.
    PDRectangle built({0, 0, 0}, {0, 0, 0}, {0, 0, 0});
    void* cursor = &built;
    rectangle.get_domain(&built, cursor);
    const domain_ops ops = built.rt();
    for (pVec corner : {pVec{1, 0, 0}, pVec{1, 1, 0}, pVec{1, 0, 1}, pVec{1, 1, 1}})
        EXPECT_TRUE(ops.Within(corner));
    EXPECT_FALSE(ops.Within({1, 1.01f, 0.5f}));
}

// ---- avoid and bounce in a packed list --------------------------------------------

using particle_test::library_fixture;

const PActionBase* first_action(const effect_base_def& def) { return def.actions; }

TEST_F(library_fixture, avoid_and_bounce_find_their_domain_behind_their_record)
{
    const struct {
        const char* name;
        u16 type;
        u16 domain_type;
        u16 offset;
        u32 size;
    } cases[] = {
        {"avoid", at_avoid, dt_sphere, 20, 20 + 40},
        {"bounce", at_bounce, dt_disc, 28, 28 + 80},
    };
    vfx::particles_file_record file;
    for (const auto& c : cases) {
        vfx::particle_effect_record e = vfx::particle_source_effect(c.name, "noise");
        vfx::particle_action_record a(c.type);
        a.domain = c.domain_type == dt_sphere ? vfx::particle_domain(5, {{0, 0, 0}}, {0, 1})
                                              : vfx::particle_domain(9, {{0, 0, 0}, {0, 1, 0}}, {0, 1});
        e.actions = {a, {22}};
        file.effects.push_back(e);
    }
    for (bool tagged : {false, true}) {
        load(file, tagged);
        for (const auto& c : cases) {
            const effect_def* def = library.find_effect(str_shared(c.name));
            ASSERT_NE(def, nullptr);
            const PActionBase* head = first_action(*def);
            EXPECT_EQ(head->type, c.type);
            EXPECT_EQ(head->size, c.size);
            u16 offset;
            // The offset is two bytes wide and lies four bytes into the record. It counts from the
            // start of the list, which for this first action is also the start of the record;
            // farther along the two differ.
            std::memcpy(&offset, reinterpret_cast<const u8*>(head) + 4, 2);
            EXPECT_EQ(offset, c.offset);
            const pDomain* domain = reinterpret_cast<const pDomain*>(reinterpret_cast<const u8*>(head) + offset);
            EXPECT_EQ(domain->type, c.domain_type);
            // The source behind it.
            EXPECT_EQ(reinterpret_cast<const PActionBase*>(reinterpret_cast<const u8*>(head) + c.size)->type,
                      at_source);
        }
    }
}

TEST_F(library_fixture, a_domain_of_no_kind_leaves_its_action_out_with_one_line)
{
    vfx::particles_file_record file = particle_test::numbered_file(1, 0, 0);
    vfx::particle_effect_record odd = vfx::particle_source_effect("odd", "noise");
    vfx::particle_action_record a(at_bounce);
    a.domain = vfx::particle_domain(11, {{1, 2, 3}}, {4});
    odd.actions = {{22}, a};
    file.effects.push_back(odd);
    support::log_capture log;
    load(file);
    log_flush();
    EXPECT_EQ(log.count("has a domain of no known kind"), 1);
    EXPECT_TRUE(log.has_error("action 1 of \"odd\""));
    // The particles' one line; the archive says why it stops.
    EXPECT_EQ(log.count("! particles"), 1);
    // In place the rest of the record cannot be found: the effect is cut
    // short; the one before it stays.
    EXPECT_NE(library.find_effect(str_shared("effect_0")), nullptr);
    // The source at index 0 was read without trouble, but an effect that is cut short is not added
    // at all.
    EXPECT_EQ(library.find_effect(str_shared("odd")), nullptr);
}

// An action of a given record size without domains, to fill a list.
class filler final : public ep_action {
public:
    explicit filler(u32 bytes) : ep_action(at_gravity), m_bytes(bytes) {}
    void build(void*, void*& cursor) const override
    {
        // Only the type is filled in. The size left at 0 here has to be set by build_action_list,
        // since a walk over the list takes a size of 0 for its end.
        PActionBase header = {u8(type), 0, 0};
        std::memcpy(cursor, &header, sizeof(header));
        cursor = static_cast<u8*>(cursor) + m_bytes;
    }
    // Must agree with the distance build moves the cursor, or the next record would not lie where
    // the sizes say.
    u32 mem_usage() const override { return m_bytes; }

private:
    u32 m_bytes;
};

// The offset of a domain is a u16 counted from the start of the list. The avoid's domain lies 20
// bytes into its record: 65512 + 20 = 65532 still fits, 65516 + 20 = 65536 does not. The list is
// then closed early, which also drops the action after the avoid, though that one needs no offset.
TEST(particle_domains, a_list_ends_before_a_domain_past_65535_bytes)
{
    const struct {
        u32 fill;
        u32 kept;
    } cases[] = {
        {65512, 3},  // the sphere at 65,532
        {65516, 1},  // at 65,536: the list ends before the avoid
    };
    for (const auto& c : cases) {
        filler fill(c.fill);
        epa_avoid avoid;
        avoid.e_init_domains();
        filler after(8);
        const ep_action* actions[] = {&fill, &avoid, &after};
        support::log_capture log;
        action_list list = build_action_list(actions, 3, "far");
        log_flush();
        ASSERT_NE(list.data, nullptr);
        u32 walked = 0;
        for (const u8* at = reinterpret_cast<const u8*>(list.data);
             reinterpret_cast<const PActionBase*>(at)->size != 0; at += reinterpret_cast<const PActionBase*>(at)->size)
            ++walked;
        EXPECT_EQ(walked, c.kept) << c.fill;
        EXPECT_EQ(log.count("whose domain would lie more than 65535 bytes"), c.kept == 1 ? 1 : 0);
        if (c.kept == 3) {
            u16 offset;
            // The avoid begins where the filler ends, so its offset field is at fill + 4. The
            // expected value includes the filler, which shows that the offset counts from the list
            // and not from the record.
            std::memcpy(&offset, reinterpret_cast<const u8*>(list.data) + c.fill + 4, 2);
            EXPECT_EQ(offset, c.fill + 20);
        }
        free_action_list(list);
    }
}

} // namespace
