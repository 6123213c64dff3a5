/*
 * Declares the OpenGL functions as typed pointers from one macro list, so that their declarations,
 * definitions and loading cannot drift apart. The list is expanded with a different macro each
 * time: here to declare the pointers, in gl_api.cpp to define them as null, and again in load() to
 * look each one up and count the failures. The client-storage flag and the depth-bounds pointer
 * stand outside the list, since a context may do without them; load() sets them last, as its
 * extension test calls through listed pointers. Before load() has run, a call through any of these
 * pointers is a call through null.
 */
#pragma once
// The OpenGL entry points of the render backend.
//
// Nothing links the OpenGL library: every function is a pointer in namespace
// gl, loaded through SDL once a context is current (gl::load). Backend code
// says `using namespace gl;` and calls the functions by their usual names.
// The list below is the whole set the backend uses.
//
// Threads: the pointers are written once by gl::load (device start-up, before
// any replay) and only read afterwards. A call reaches the context current
// on the calling thread.

#include <GL/glcorearb.h>

#include "core/types.h"

// The OpenGL extension of Apple's client storage; core headers omit it.
#ifndef GL_UNPACK_CLIENT_STORAGE_APPLE
#define GL_UNPACK_CLIENT_STORAGE_APPLE 0x85B2
#endif

// Each entry pairs a pointer type from glcorearb.h with a function name. The name serves twice: as
// the identifier of the pointer and, turned into a string by load(), as the text to look up, so it
// must be spelled exactly as OpenGL spells it. Nothing separates the entries, so the macro passed
// as X has to bring its own semicolons. An entry listed twice would break the build where the
// pointers are defined. glGetIntegerv and glGetStringi must stay in the list, because the
// extension test uses them. To add a function, add one line here and keep the backslash on every
// line but the last.
#define VEDIROZ_GL_FUNCTIONS(X)                                              \
    X(PFNGLGETSTRINGPROC, glGetString)                                       \
    X(PFNGLGETSTRINGIPROC, glGetStringi)                                     \
    X(PFNGLGETINTEGERVPROC, glGetIntegerv)                                   \
    X(PFNGLGETERRORPROC, glGetError)                                         \
    X(PFNGLFINISHPROC, glFinish)                                             \
    X(PFNGLENABLEPROC, glEnable)                                             \
    X(PFNGLDISABLEPROC, glDisable)                                           \
    X(PFNGLVIEWPORTPROC, glViewport)                                         \
    X(PFNGLCLEARCOLORPROC, glClearColor)                                     \
    X(PFNGLCLEARPROC, glClear)                                               \
    X(PFNGLPIXELSTOREIPROC, glPixelStorei)                                   \
    X(PFNGLREADBUFFERPROC, glReadBuffer)                                     \
    X(PFNGLREADPIXELSPROC, glReadPixels)                                     \
    X(PFNGLGENBUFFERSPROC, glGenBuffers)                                     \
    X(PFNGLISBUFFERPROC, glIsBuffer)                                         \
    X(PFNGLDELETEBUFFERSPROC, glDeleteBuffers)                               \
    X(PFNGLBINDBUFFERPROC, glBindBuffer)                                     \
    X(PFNGLBINDBUFFERBASEPROC, glBindBufferBase)                             \
    X(PFNGLBUFFERDATAPROC, glBufferData)                                     \
    X(PFNGLBUFFERSUBDATAPROC, glBufferSubData)                               \
    X(PFNGLGETBUFFERSUBDATAPROC, glGetBufferSubData)                         \
    X(PFNGLGETBUFFERPARAMETERIVPROC, glGetBufferParameteriv)                 \
    X(PFNGLMAPBUFFERPROC, glMapBuffer)                                       \
    X(PFNGLMAPBUFFERRANGEPROC, glMapBufferRange)                             \
    X(PFNGLUNMAPBUFFERPROC, glUnmapBuffer)                                   \
    X(PFNGLGENTEXTURESPROC, glGenTextures)                                   \
    X(PFNGLISTEXTUREPROC, glIsTexture)                                       \
    X(PFNGLDELETETEXTURESPROC, glDeleteTextures)                             \
    X(PFNGLBINDTEXTUREPROC, glBindTexture)                                   \
    X(PFNGLACTIVETEXTUREPROC, glActiveTexture)                               \
    X(PFNGLTEXPARAMETERIPROC, glTexParameteri)                               \
    X(PFNGLTEXIMAGE2DPROC, glTexImage2D)                                     \
    X(PFNGLTEXIMAGE3DPROC, glTexImage3D)                                     \
    X(PFNGLTEXSUBIMAGE2DPROC, glTexSubImage2D)                               \
    X(PFNGLCOMPRESSEDTEXIMAGE2DPROC, glCompressedTexImage2D)                 \
    X(PFNGLCOMPRESSEDTEXIMAGE3DPROC, glCompressedTexImage3D)                 \
    X(PFNGLGETTEXIMAGEPROC, glGetTexImage)                                   \
    X(PFNGLGETCOMPRESSEDTEXIMAGEPROC, glGetCompressedTexImage)               \
    X(PFNGLGETTEXLEVELPARAMETERIVPROC, glGetTexLevelParameteriv)             \
    X(PFNGLGETTEXPARAMETERIVPROC, glGetTexParameteriv)                       \
    X(PFNGLGENVERTEXARRAYSPROC, glGenVertexArrays)                           \
    X(PFNGLBINDVERTEXARRAYPROC, glBindVertexArray)                           \
    X(PFNGLDELETEVERTEXARRAYSPROC, glDeleteVertexArrays)                     \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray)           \
    X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, glDisableVertexAttribArray)         \
    X(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer)                   \
    X(PFNGLVERTEXATTRIBIPOINTERPROC, glVertexAttribIPointer)                 \
    X(PFNGLVERTEXATTRIBDIVISORPROC, glVertexAttribDivisor)                   \
    X(PFNGLGETVERTEXATTRIBIVPROC, glGetVertexAttribiv)                       \
    X(PFNGLGETVERTEXATTRIBPOINTERVPROC, glGetVertexAttribPointerv)           \
    X(PFNGLGENQUERIESPROC, glGenQueries)                                     \
    X(PFNGLDELETEQUERIESPROC, glDeleteQueries)                               \
    X(PFNGLBEGINQUERYPROC, glBeginQuery)                                     \
    X(PFNGLENDQUERYPROC, glEndQuery)                                         \
    X(PFNGLGETQUERYOBJECTIVPROC, glGetQueryObjectiv)                         \
    X(PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers)                           \
    X(PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers)                     \
    X(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer)                           \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, glFramebufferTexture2D)                 \
    X(PFNGLFRAMEBUFFERTEXTUREPROC, glFramebufferTexture)                     \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, glCheckFramebufferStatus)             \
    X(PFNGLCREATESHADERPROC, glCreateShader)                                 \
    X(PFNGLSHADERSOURCEPROC, glShaderSource)                                 \
    X(PFNGLCOMPILESHADERPROC, glCompileShader)                               \
    X(PFNGLGETSHADERIVPROC, glGetShaderiv)                                   \
    X(PFNGLDELETESHADERPROC, glDeleteShader)                                 \
    X(PFNGLCREATEPROGRAMPROC, glCreateProgram)                               \
    X(PFNGLATTACHSHADERPROC, glAttachShader)                                 \
    X(PFNGLLINKPROGRAMPROC, glLinkProgram)                                   \
    X(PFNGLGETPROGRAMIVPROC, glGetProgramiv)                                 \
    X(PFNGLUSEPROGRAMPROC, glUseProgram)                                     \
    X(PFNGLDELETEPROGRAMPROC, glDeleteProgram)                               \
    X(PFNGLDRAWARRAYSPROC, glDrawArrays)                                     \
    X(PFNGLDRAWELEMENTSBASEVERTEXPROC, glDrawElementsBaseVertex)               \
    X(PFNGLDRAWELEMENTSINSTANCEDBASEVERTEXPROC, glDrawElementsInstancedBaseVertex) \
    X(PFNGLGETSHADERINFOLOGPROC, glGetShaderInfoLog)                         \
    X(PFNGLDETACHSHADERPROC, glDetachShader)                                 \
    X(PFNGLGETUNIFORMBLOCKINDEXPROC, glGetUniformBlockIndex)                 \
    X(PFNGLUNIFORMBLOCKBINDINGPROC, glUniformBlockBinding)                   \
    X(PFNGLGETACTIVEUNIFORMPROC, glGetActiveUniform)                         \
    X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)                     \
    X(PFNGLUNIFORM1IPROC, glUniform1i)                                       \
    X(PFNGLUNIFORM4FVPROC, glUniform4fv)                                     \
    X(PFNGLGENSAMPLERSPROC, glGenSamplers)                                   \
    X(PFNGLDELETESAMPLERSPROC, glDeleteSamplers)                             \
    X(PFNGLSAMPLERPARAMETERIPROC, glSamplerParameteri)                       \
    X(PFNGLSAMPLERPARAMETERFPROC, glSamplerParameterf)                       \
    X(PFNGLGETSAMPLERPARAMETERIVPROC, glGetSamplerParameteriv)               \
    X(PFNGLGETSAMPLERPARAMETERFVPROC, glGetSamplerParameterfv)               \
    X(PFNGLBINDSAMPLERPROC, glBindSampler)                                   \
    X(PFNGLCOLORMASKPROC, glColorMask)                                       \
    X(PFNGLBLENDFUNCSEPARATEPROC, glBlendFuncSeparate)                       \
    X(PFNGLDEPTHMASKPROC, glDepthMask)                                       \
    X(PFNGLDEPTHFUNCPROC, glDepthFunc)                                       \
    X(PFNGLDEPTHRANGEPROC, glDepthRange)                                     \
    X(PFNGLCLEARDEPTHPROC, glClearDepth)                                     \
    X(PFNGLCLEARSTENCILPROC, glClearStencil)                                 \
    X(PFNGLSTENCILFUNCSEPARATEPROC, glStencilFuncSeparate)                   \
    X(PFNGLSTENCILOPSEPARATEPROC, glStencilOpSeparate)                       \
    X(PFNGLSTENCILMASKPROC, glStencilMask)                                   \
    X(PFNGLCULLFACEPROC, glCullFace)                                         \
    X(PFNGLDRAWBUFFERPROC, glDrawBuffer)                                     \
    X(PFNGLDRAWBUFFERSPROC, glDrawBuffers)                                   \
    X(PFNGLISENABLEDPROC, glIsEnabled)                                       \
    X(PFNGLGETBOOLEANVPROC, glGetBooleanv)                                   \
    X(PFNGLISPROGRAMPROC, glIsProgram)                                       \
    X(PFNGLISSHADERPROC, glIsShader)                                         \
    X(PFNGLGETUNIFORMINDICESPROC, glGetUniformIndices)                       \
    X(PFNGLGETACTIVEUNIFORMSIVPROC, glGetActiveUniformsiv)                   \
    X(PFNGLGETACTIVEUNIFORMBLOCKIVPROC, glGetActiveUniformBlockiv)           \
    X(PFNGLGETUNIFORMIVPROC, glGetUniformiv)                                 \
    X(PFNGLGETFLOATVPROC, glGetFloatv)

namespace gl {

// The listed types are already pointer-to-function types, so writing the type before the name
// makes a complete declaration with no star. For the glClear entry this gives "extern
// PFNGLCLEARPROC glClear;". The extern matters: without it every source file that includes this
// header would define its own copy of each pointer, and the link would fail on duplicate symbols.
// The single definition of each is in gl_api.cpp, made from the same list with the same type, so
// the two always agree. The semicolon belongs to this macro because the list has none between its
// entries.
#define VEDIROZ_GL_DECLARE(type, name) extern type name;
// The expansion has to sit inside namespace gl. There the names stay apart from any global OpenGL
// functions of the same name, which a platform's own headers or library may bring in. If the
// including code also had global prototypes of these functions, for example through
// GL_GLEXT_PROTOTYPES, an unqualified call after "using namespace gl;" would be ambiguous and
// would not compile. The whole expansion counts as one source line, so a compiler error in any
// entry, such as a mistyped pointer type, is reported here as well as at the list. The helper
// macro is dropped right after use and does not leak into including files.
VEDIROZ_GL_FUNCTIONS(VEDIROZ_GL_DECLARE)
#undef VEDIROZ_GL_DECLARE

// True when the context offers Apple's client-storage unpack switch.
extern bool has_client_storage;

// GL_EXT_depth_bounds_test: null when the context lacks it (the lights'
// depth limit then rests on their volumes' own depth test).
#ifndef GL_DEPTH_BOUNDS_TEST_EXT
#define GL_DEPTH_BOUNDS_TEST_EXT 0x8890
#endif
using depth_bounds_function = void(APIENTRYP)(GLclampd, GLclampd);
// Kept out of the list so that a context without the extension adds nothing to the count load()
// returns and logs no missing function. Its type is spelled out above because the core header does
// not supply one; APIENTRYP carries both the platform's calling convention and the pointer star.
// The two arguments are the lower and upper depth bounds, compared with the depth already stored
// at the pixel, not with that of the incoming fragment. Test this pointer for null before calling
// it and before enabling GL_DEPTH_BOUNDS_TEST_EXT, because a context without the extension answers
// that enable with GL_INVALID_ENUM.
extern depth_bounds_function glDepthBoundsEXT;

// Loads every entry point of the list for the context current on this thread,
// each tried under its name, then with "ARB" and "EXT" appended; a function
// found under none of them is logged "FUNCTION NOT FOUND!!!: <name>" and left
// null. Returns the number of functions not found.
u32 load();

} // namespace gl
