#pragma once
// Cloth models: the geometry of curtains, flags and hanging fabric, read
// from soft-model files ("content\meshes\<name>.sftmdl331") once per model
// name and shared by every cloth shell of that name.
//
// The file, read through the byte-swapping collection stream (its 5-byte
// prefix: byte-order byte, then "sdkVersion"; a first byte other than 1
// swaps every later count and value): version v and a second word (u32
// each); for v >= 1 a flag and three floats, v >= 2 a fourth float, v >= 3
// a flag, a float, a flag and a float; the index count, the vertex count
// and a third count (u32 each, the third unused); the indices (u16 each),
// then the vertices: v >= 5 the 32-byte soft vertex, v <= 4 a 36-byte
// record with one more float after the fourth, which is dropped. Indices
// and vertices are raw bytes in the machine's order whatever the prefix
// says.
//
// At load the model gets its box (0.001 larger than the vertices on each
// side), is re-centred on the box's middle, lists its top vertices (within
// 0.15 of the box's top) and its shortest triangle edge.
//
// Files come from outside: a file whose counts pass 65,535 or the data,
// whose index count is not a multiple of 3 or whose index passes the
// vertices is refused; a refused or missing file registers an empty model
// (no triangles, the empty box) with one "!" line.
//
// Who calls it: the physics world's cloth shells and cloth_params, any
// thread. The registry is guarded by its spin lock; a model lives until
// cleanup_cloth_models (the scene's cleanup, after the cloth-shell cache).

#include "core/containers/u_vector.h"
#include "core/math/vector.h"
#include "core/memory/intrusive_ptr.h"
#include "core/strings/str_shared.h"
#include "core/types.h"
#include "uRender/models/soft_model.h"

class NxuInputStream;

struct cloth_model_header {
    u_vector<u16> indices;
    u_vector<vformat::v_soft_vertex> vertices;
    u32 version = 0;
    // The file's second word, kept as read.
    u32 second = 0;
    // The parameter block as the version has it; kept as read.
    s32 flags[3] = {};
    float params[6] = {};
};

class base_cloth_model {
public:
    virtual ~base_cloth_model() = default;

    cloth_model_header header;
    str_shared name;
};

class cloth_model final : public base_cloth_model, public gtl::intrusive_base {
public:
    static constexpr float top_band = 0.15f;
    static constexpr float box_margin = 0.001f;

    // Derives the box, re-centres the vertices on it, lists the top
    // vertices and finds the shortest edge.
    void prepare();

    _aabb3 box = {{3.4028235e38f, 3.4028235e38f, 3.4028235e38f, 3.4028235e38f},
                  {-3.4028235e38f, -3.4028235e38f, -3.4028235e38f, -3.4028235e38f}};
    // The shortest triangle edge; -1 until prepared, the largest float
    // without triangles.
    float min_edge = -1;
    u_vector<u16> top_vertices;
};

// The registered model of that name, loaded on first request (the flag is
// not used). Never null.
cloth_model* get_cloth_model(const str_shared& name, bool flag = true);
// Reads a file's body (after the stream's prefix) into `out`; false, with
// `out` emptied and `why` (when given) set to the reason, when the file is
// refused. Logs nothing: the caller says what the file was.
bool read_cloth_header(NxuInputStream* stream, cloth_model_header& out, const char** why = nullptr);
// ".sftmdl331" when `flag` is not 0, else ".sftmdl3xx".
const char* generate_softmdl_ext(int flag);
// Deletes every registered model.
void cleanup_cloth_models();
u32 cloth_model_count();
// The model's box: minimum, then maximum.
void init_bbox(const cloth_model* model, _aabb3& out);
