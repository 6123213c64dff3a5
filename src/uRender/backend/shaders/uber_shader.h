#pragma once
// Uber-shader definitions: how a material (a shader name and a texture
// string) becomes the two strings the shader manager understands.
//
// An effect definition is the effect name followed by defines, each
// "/name=value", listed in the order of the CRC-32 of their names
// (build_variation); the shader cache stores its effects under exactly
// these strings. The rules pick the defines from the material's texture
// descriptions (bump, detail, auxiliary textures), from the lightmap part
// of the texture string ("base,lmap...") and from the kind of effect.
//
// Every output is written into the caller's buffer of `size` bytes (260 in
// the engine) and never past it: a definition or texture string that does
// not fit is refused as a whole ("!A", the call returns false and the
// caller gets no shader). The shader text of a deferred material is a
// template with at most one "%s" for the specialisation; no other part of
// it is interpreted.
//
// Threads: the rules run on the loaders' threads; the specialisation is one
// process-wide pointer that a loader sets around its requests.

#include "core/containers/u_hvector.h"
#include "core/containers/u_map.h"
#include "core/strings/str_shared.h"
#include "uRender/front/shader.h"
#include "uRender/rmem_alloc.h"

// A define list: unique names, 9 pairs without heap memory.
using define_list = u_hvector<pair<str_shared, str_shared>, 9, rmem_alloc>;

// The position of `name` in the list, or 0xFFFFFFFF.
u32 def_index(const define_list& list, const str_shared& name);
bool def_exist(const define_list& list, const str_shared& name);
// Appends unless the name is present (the first value stays).
void def_append(define_list& list, const str_shared& name, const str_shared& value);
// Moves the last pair into the removed one's place.
void def_remove(define_list& list, const str_shared& name);

// Splits "effect/name=value/..." in place: `text` keeps the effect name and
// the list receives the items (value "1" as the shared default value, an
// item without "=" as an empty value). Returns `text`.
char* parse_effect_def(char* text, define_list& list);

// Sorts the list by name CRC and appends "/name=value" for each pair to the
// text in `out`. False, leaving `out` as it was, when the result would not
// fit `size` bytes.
bool build_variation(define_list& list, char* out, u32 size);

// The loaders' specialisation ("level", "softbody", ...), or null.
void uber_specialize(const char* name);
const char* uber_specialize();

// The material rules: effect definition and texture string of a model's
// material. `name` is the requester's label; `displacement` 0 (the only
// value the engine passes) ignores `tessellation`. False ("!A") when an
// output does not fit `size` bytes.
bool uber_shader_params(const char* shader, const char* textures, const char* specialisation, const char* name,
                        int displacement, int tessellation, char* effect_out, char* textures_out, u32 size);

// The particle rules. False ("!A") when an output does not fit.
bool particle_shader_params(const str_shared& shader, const str_shared& texture, char* effect_out,
                            char* textures_out, u32 size);

// Keeps `define` only when its texture exists: appends `prefix` and the
// texture's name to the text in `out`, else drops the define with "!!A".
// False when the text would not fit `size` bytes (`out` is then cut).
bool try_link_t(define_list& list, const str_shared& define, const str_shared& texture, const char* prefix,
                char* out, u32 size, const char* shader_text);

// The shader of a model's material: the material rules, then the renderer's
// shader service. Null when the rules refuse the material or the cache has
// no such effect.
gtl::intrusive_ptr<urender::shader> uber_shader(const str_shared& shader, const str_shared& textures,
                                                const char* specialisation, const char* name);
