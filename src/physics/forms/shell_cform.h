#pragma once
// shell_cform: the collision form of an object whose collision is its
// physics shell (props, debris, ragdolls). It owns no geometry: rays go to
// the shell, which tests the ray-cast copies of its elements' shapes, so
// the ray front treats such objects like any other object with a form.
//
// The form learns its shell once, in construct() (the shell given, else the
// owner's current shell); a shell made later is not picked up. When the
// shell dies the form answers nothing until it is destroyed. Its bounds are
// the empty box: the object's spatial bounds come from the object.
//
// Threads: queried from any game thread; the shell takes its read lock.

#include "physics/forms/cform.h"

class shell_cform final : public icform {
public:
    explicit shell_cform(const gtl::weak_ptr<cphysics_shell>& shell);
    explicit shell_cform(const gtl::weak_ptr<uobject>& owner);

    // The form, with its shell looked up when it has none (or a dead one).
    shell_cform* construct();
    void destroy(bool now) override;
    bool _ray_query(const uspatial::ray_defs& ray, const ray_receiver& receiver) override;
    void _box_query(const uspatial::box_defs& box, const ray_receiver& receiver) override;
    void _overlap_query(const overlap_receiver&) const override {}
    bool valid() override { return is_not_empty(); }
    void setup_as_dynamic(bool) override {}
    // A shell is set and lives, and has not been destroyed.
    bool is_not_empty() const override;
    void save_active(u_archive&) const override {}

private:
    gtl::weak_ptr<cphysics_shell> m_shell;
};
