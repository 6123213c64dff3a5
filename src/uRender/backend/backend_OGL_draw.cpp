// The OpenGL device's frame state: techniques, textures, geometry, render
// targets, clears, clip planes, transforms and draws.
#include "uRender/backend/backend_OGL.h"

namespace urender {

// The transform setters pass their matrix on unchanged. The base class must be named in the call:
// a plain set_w here would find this same override and recurse without end. The same holds for the
// view and projection setters below.
void cbackend_OGL::set_w(const matrix_43T& rows) { cbackend_base::set_w(rows); }
void cbackend_OGL::set_w(const _matrix& w) { cbackend_base::set_w(w); }
void cbackend_OGL::set_v(const _matrix& v) { cbackend_base::set_v(v); }
void cbackend_OGL::set_p(const _matrix& p) { cbackend_base::set_p(p); }
// Neither argument is read: the technique list stays as the caller passed it and the result is
// null, so callers must be ready for a null effect.
effect_ref cbackend_OGL::effect_create(const gtl::intrusive_ptr<vfs::ireader>&, u_vector<utechnique>&) { return nullptr; }
void cbackend_OGL::effect_maphandles(const effect_ref&, const technique_record*, texture_slot*, u32) {}
void cbackend_OGL::effects_destroy(const u_vector<effect_ref>&) {}
void cbackend_OGL::select_technique(const technique_record*, bool) {}
void cbackend_OGL::set_textures(utextureset*, float) {}
void cbackend_OGL::enable_culling(bool) {}
void cbackend_OGL::set_viewport(s32, s32, s32, s32, float, float) {}
void cbackend_OGL::set_clipplane(u32, const _plane*) {}
void cbackend_OGL::set_rtargets(ogl_tex*, ogl_tex*, ogl_tex*, ogl_tex*) {}
void cbackend_OGL::clear_rtv(const _vector&) {}
void cbackend_OGL::clear_dsv(float, u8) {}
void cbackend_OGL::draw_indexed(u32, u32, u32, u32, u32) {}
void cbackend_OGL::draw_nonindexed(u32, u32, u32) {}
void cbackend_OGL::draw_instanced(u32, u32, u32, u32, u32, u32, u32, u32, bool) {}
void cbackend_OGL::clear_state_tables() {}

} // namespace urender
