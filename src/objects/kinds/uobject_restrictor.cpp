/*
 * Gives a world object a collision form made of spheres and boxes and keeps that form in step with
 * the object. Level data is read into a shape list, the form is created from it, and then the
 * obstacle flag, step material and dynamic mode are read and packed into restrictor_flags.
 * Transform updates, attaching and detaching are passed on to the form as the mode asks. A
 * restrictor may have no form, so the methods test for it before use. Active saves store the
 * form's state behind a flag telling whether there is one.
 */
#include "objects/kinds/uobject_restrictor.h"

#include <cmath>

#include "core/archive/u_archive.h"
#include "core/log/log.h"
#include "vEdiroz/game/game_material.h"

namespace {

// From this version the shapes are an array of records; before it the
// level data holds one shape by name.
constexpr u16 shape_array_version = 2;
// Two bits, kept at bits 16 and 17 of restrictor_flags; the lower one is the obstacle switch.
constexpr u8 flags0_mask = 0x03;
constexpr u32 flags0_shift = 16;

icform_shape::shape_def sphere_shape(const _vec3<float>& center, float radius)
{
    icform_shape::shape_def shape;
    shape.kind = icform_shape::shape_def::sphere;
    shape.center = center;
    shape.radius = radius;
    return shape;
}

icform_shape::shape_def box_shape(const _matrix& pose, const _vec3<float>& half_size)
{
    icform_shape::shape_def shape;
    shape.kind = icform_shape::shape_def::box;
    shape.pose = pose;
    // For a box, center holds the half extents; its position is in the pose.
    shape.center = half_size;
    return shape;
}

// One shape by name, as level data before the array held it: a sphere at
// the origin, or a box of that full size centred on the object.
icform_shape::shape_def named_shape(u_archive& in)
{
    const str_shared type = in.r_str(0, "shape_type");
    const float radius = in.r_fp32(0, "shape_sphere_radius");
    const _vec3<float> size = in.r_vec3f(0, "shape_box_size");
    if (type == str_shared("sphere"))
        return sphere_shape({0, 0, 0}, radius);
    // Any name but "sphere" gives a box. The stored size is full, so 4 x 2 x 6 becomes half
    // extents 2, 1, 3.
    return box_shape(m4f_identity, {size.x * 0.5f, size.y * 0.5f, size.z * 0.5f});
}

// A shape record; false for a type that makes no shape (skipped).
bool read_shape(u_archive& record, icform_shape::shape_def& out)
{
    const u32 type = record.r_u32(0, "type");
    if (type == icform_shape::shape_def::box) {
        auto box = record.do_r_section(0, "box");
        if (!box)
            return false;
        // Read in a statement of its own: C++ leaves the order of evaluating arguments open, and
        // this keeps the pose ahead of the size, the order write_shape uses.
        const _matrix pose = box->r_pose(0, "");
        out = box_shape(pose, box->r_vec3f(0, "h_size"));
        return true;
    }
    if (type == icform_shape::shape_def::sphere) {
        auto sphere = record.do_r_section(0, "sphere");
        if (!sphere)
            return false;
        const _vec3<float> center = sphere->r_vec3f(0, "center");
        out = sphere_shape(center, sphere->r_fp32(0, "radius"));
        return true;
    }
    return false;
}

void write_shape(u_archive& record, const icform_shape::shape_def& shape)
{
    record.w_u32(0, "type", "u32", shape.kind);
    if (shape.kind == icform_shape::shape_def::box) {
        auto box = record.do_w_section(0, "box", "section");
        box->w_pose(0, "", "pose, matrix", shape.pose);
        box->w_vec3f(0, "h_size", "vec3f", shape.center);
    } else {
        auto sphere = record.do_w_section(0, "sphere", "section");
        sphere->w_vec3f(0, "center", "vec3f", shape.center);
        sphere->w_fp32(0, "radius", "fp32", shape.radius);
    }
}

} // namespace

float uobject_restrictor::radius() const
{
    if (!cform)
        return no_form_radius;
    const _aabb3 box = cform->compute_bounds();
    const float dx = box.max.x - box.min.x, dy = box.max.y - box.min.y, dz = box.max.z - box.min.z;
    // Half the diagonal of the bounds: extents 2, 3 and 6 give a diagonal of 7 and a radius of
    // 3.5.
    return 0.5f * std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool uobject_restrictor::contacts(const _sphere& sphere) const
{
    icform_shape* form = shape_form();
    return form && form->contact(sphere);
}

void uobject_restrictor::enum_orig_shapes(icform_shape::shape_list& out) const
{
    const icform_shape* form = shape_form();
    const u16 count = form ? form->nb_shapes() : 0;
    // When the list cannot take the count, the result is empty rather than partial.
    if (!out.resize(count)) {
        out.clear();
        return;
    }
    for (u16 i = 0; i < count; ++i)
        form->shape(i, out[i]);
}

void uobject_restrictor::set_obstacle(bool on)
{
    icform_shape* form = shape_form();
    if (!form)
        return;
    // The touching entities are cleared before the form becomes an obstacle; switching the
    // obstacle off leaves them alone.
    if (on)
        clear_touching_ents();
    form->set_obstacle(on);
}

void uobject_restrictor::update_shape(bool force)
{
    // A static form is updated here only when forced.
    if ((dynamic_mode() != mode_static || force) && cform)
        cform->update_form(force);
}

// ---- following the object ----------------------------------------------------------

void uobject_restrictor::update_xform(u32 time, _matrix& out)
{
    uobject::update_xform(time, out);
    if (dynamic_mode() != mode_static && cform)
        cform->update_form(false);
}

void uobject_restrictor::force_transform(const _matrix& m, int mode)
{
    uobject::force_transform(m, mode);
    if (cform)
        cform->update_form(true);
}

void uobject_restrictor::on_after_attach(const object_ref& parent, const parent_context& context)
{
    uobject::on_after_attach(parent, context);
    // The attached mode makes the form dynamic on attaching and undoes it on detaching;
    // mode_dynamic is set up in load_dynamic and is not touched here.
    if (cform && dynamic_mode() == mode_dynamic_attached) {
        cform->setup_as_dynamic(true);
        cform->form_setup();
    }
}

void uobject_restrictor::on_after_detach(const object_ref& parent, const parent_context& context)
{
    uobject::on_after_detach(parent, context);
    if (cform && dynamic_mode() == mode_dynamic_attached)
        cform->setup_as_dynamic(false);
}

void uobject_restrictor::update_state(u32 time)
{
    uobject::update_state(time);
    // Stays scheduled while it needs spatial upkeep or has a non-zero update type; otherwise one
    // update is enough.
    if (!need_spatial() && update_type() == 0)
        remove_from_scheduler();
}

// ---- level data and saves --------------------------------------------------------------

void uobject_restrictor::on_load_static_data()
{
    uobject::on_load_static_data();
    restrictor_flags = 0;
}

void uobject_restrictor::unload_dynamic()
{
    uobject::unload_dynamic();
    if (cform)
        cform->destroy(true);
    cform = nullptr;
}

void uobject_restrictor::load_dynamic(u_archive& in, u16 version)
{
    uobject::load_dynamic(in, version);
    m_label = in.r_str(0, "label");
    icform_shape::shape_list shapes;
    load_shapes(in, version, shapes);
    // The form has to exist before the flags and mode below, which are applied to it.
    if (!shapes.empty())
        create_form(shapes);

    const u8 flags0 = in.r_bool8(0, "flags0") & flags0_mask;
    // Clears the two-bit field and then sets it, leaving the other bits alone; a flags0 of 3 lands
    // as 0x30000.
    restrictor_flags = (restrictor_flags & ~(u32(flags0_mask) << flags0_shift)) | (u32(flags0) << flags0_shift);
    if (icform_shape* form = shape_form())
        form->set_obstacle(flags0 & 1);

    load_step_material(in);

    const u32 mode = in.r_u8(0, "dynamic_mode") & 3u;
    restrictor_flags = (restrictor_flags & ~dynamic_mode_mask) | (mode << dynamic_mode_shift);
    if (mode == mode_dynamic && cform)
        cform->setup_as_dynamic(true);
}

void uobject_restrictor::load_shapes(u_archive& in, u16 version, icform_shape::shape_list& shapes)
{
    if (version < shape_array_version) {
        (void)shapes.push_back(named_shape(in));
        return;
    }
    auto records = in.r_array(0, "shapes", "shape_%02d");
    if (!records)
        return;
    for (auto* record = records->next(); *record; record = records->next()) {
        icform_shape::shape_def shape;
        // An unknown type or a missing section skips this record and goes on with the next.
        if (!read_shape(**record, shape))
            continue;
        if (!shapes.push_back(shape)) {
            rlog("! restrictor [%s]: more shapes than a form holds, the first %u kept", name().c_str(),
                 shapes.size());
            return;
        }
    }
}

void uobject_restrictor::create_form(const icform_shape::shape_list& shapes)
{
    // The creator's result may be null; the object is then marked non-collidable and nothing is
    // set up. Otherwise the form is set up before it is activated.
    gtl::intrusive_ptr<icform_shape> form = g_nx_cform_creator->create_trigger_form(object_ref(this), shapes);
    cform = form;
    // As a saved game's load sets it: an object with a form is collidable.
    collidable(form != nullptr);
    if (!form)
        return;
    form->form_setup();
    form->activate(true);
}

void uobject_restrictor::load_step_material(u_archive& in)
{
    const str_shared material = in.r_str(0, "step_gmtrl");
    const game_material::library& library = game_material::instance();
    u16 index = library.find(material);
    // An unknown name falls back to the library's default. That lookup can fail too, and then
    // no_material itself is stored, which save_dynamic tests for.
    if (index == game_material::library::no_material) {
        index = library.find(game_material::library::default_material_name());
        rlog("!!G: Cannot find obstacle's step material [%s], default material usage..", material.c_str());
    }
    restrictor_flags = (restrictor_flags & ~step_material_mask) | index;
}

void uobject_restrictor::save_dynamic(u_archive& out)
{
    uobject::save_dynamic(out);
    out.w_str(0, "label", "stringz", m_label);
    // Written as an array whatever version was loaded, the layout load_shapes reads from version 2
    // on.
    save_shapes(out);
    out.w_bool8_bits(0, "flags0", "bool8", u8((restrictor_flags >> flags0_shift) & flags0_mask));
    // No stored material (the library lacks even its default) has no name.
    const u16 index = step_material();
    const str_shared material =
        index == game_material::library::no_material ? str_shared() : game_material::instance().name(index);
    out.w_str(0, "step_gmtrl", "stringz", material);
    out.w_u8(0, "dynamic_mode", "u8", u8(dynamic_mode()));
}

void uobject_restrictor::save_shapes(u_archive& out) const
{
    icform_shape::shape_list shapes;
    // The shapes come back from the form, so without a form the array is written with count 0.
    enum_orig_shapes(shapes);
    auto records = out.w_array(0, "shapes", "shape_%02d", shapes.size());
    for (const icform_shape::shape_def& shape : shapes)
        write_shape(**records->next(), shape);
}

void uobject_restrictor::load_active(u_archive& in, u16 version)
{
    uobject::load_active(in, version);
    if (!in.r_bool(0, "cform_writed"))
        return;
    // The form comes from load_dynamic and is not created here, so stored form state with no form
    // to take it fails the archive.
    if (!cform) {
        in.fail("restrictor [%s] holds the state of a collision form it does not have", name().c_str());
        return;
    }
    cform->load_active(in, version);
}

void uobject_restrictor::save_active(u_archive& out)
{
    uobject::save_active(out);
    // load_active tests this flag first, so it is written even without a form.
    out.w_bool(0, "cform_writed", "bool", cform != nullptr);
    if (cform)
        cform->save_active(out);
}
