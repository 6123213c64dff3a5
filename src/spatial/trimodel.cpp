// The static triangle model and its build thread.

#include <cstring>
#include <new>

#include "core/log/log.h"
#include "core/memory/u_memory.h"
#include "core/threading/thread.h"
#include "spatial/opcode_trees.h"
#include "spatial/trimodel.h"

namespace {

constexpr const char* model_tag = "trimodel";
// Every rule the model builds with: forced splits, the axis of largest
// centroid variance, and the geometric-mean bit.
constexpr u32 model_rules = opcode::rule::forced_split | opcode::rule::largest_variance | opcode::rule::geometric_mean;

// Zero bytes gives null without asking the heap, so a null result means failure only when the
// count was not zero.
void* model_allocate(size_t bytes)
{
    return bytes ? memory().main_realloc(nullptr, bytes, 16, model_tag, true) : nullptr;
}

void model_release(void* block)
{
    if (block)
        memory().main_realloc(block, 0, 16, model_tag);
}

} // namespace

// Carries the arguments of build to the thread. The two array pointers are the caller's own, good
// only until the state leaves not_built. The build thread deletes the record, or build does when
// no thread starts.
struct MODEL::build_record {
    MODEL* model;
    const float* verts;
    u32 nverts;
    const uspatial::triangle* tris;
    u32 ntris;
    build_callback callback;
    void* arg;
};

MODEL::~MODEL()
{
    // Always through the mutex: the build thread may have published its
    // state and not yet left the mutex it is about to release.
    lock.lock();
    lock.unlock();
    state.store(not_built, std::memory_order_relaxed);
    delete model;
    free_arrays();
}

// On a model never built this returns at once with the state still not_built; the queries then
// find no tree.
void MODEL::wait_built()
{
    if (state.load(std::memory_order_acquire) == ready)
        return;
    lock.lock();
    lock.unlock();
}

// Leaves null pointers and zero counts, so the destructor may call it again after a failed build
// has done so.
void MODEL::free_arrays()
{
    model_release(tris);
    model_release(verts);
    tris = nullptr;
    verts = nullptr;
    ntris = nverts = 0;
}

u32 MODEL::memory_usage()
{
    if (state.load(std::memory_order_acquire) != ready)
        return 0;
    const u32 tree_bytes = model && model->tree ? model->tree->get_used_bytes() : 0;
    // A triangle is four 32-bit words and a vertex three floats: 100 triangles and 60 vertices
    // give 144 + 1600 + 720 = 2464 bytes, plus the tree.
    return 144 + 16 * ntris + 12 * nverts + tree_bytes;
}

void MODEL::build(const float* in_verts, int in_nverts, const uspatial::triangle* in_tris, int in_ntris,
                  build_callback callback, void* arg)
{
    // A failed build also ends in ready, so the same object cannot be built a second time.
    if (state.load(std::memory_order_acquire) != not_built || model || tris) {
        rlog("!P trimesh: a model is built once");
        return;
    }
    auto* record = new build_record{this,   in_verts, in_nverts > 0 ? u32(in_nverts) : 0u, in_tris,
                                    in_ntris > 0 ? u32(in_ntris) : 0u, callback, arg};
    const auto body = fastdelegate::MakeDelegate<&MODEL::build_thread>(this);
    if (!threading::spawn(5, body, "collision-base-construction", 0, record)) {
        // Nothing is built and nothing waits: the model answers no hit.
        rlog("! trimesh: no build thread, the model stays empty");
        delete record;
        state.store(ready, std::memory_order_release);
        return;
    }
    // The state leaves not_built while the thread holds the mutex. Once build returns, whoever
    // locks the mutex therefore waits for the whole build and cannot slip in ahead of it.
    while (state.load(std::memory_order_acquire) == not_built)
        threading::yield(0);
}

void MODEL::build_thread(void* argument)
{
    auto* record = static_cast<build_record*>(argument);
    lock.lock();
    build_internal(*record);
    delete record;
    // Stored after the tree and arrays are final: the release pairs with the acquire in
    // wait_built, whose fast path skips the mutex.
    state.store(ready, std::memory_order_release);
    lock.unlock();
}

bool MODEL::copy_input(const build_record& input)
{
    verts = static_cast<float*>(model_allocate(size_t(input.nverts) * 3 * sizeof(float)));
    tris = static_cast<uspatial::triangle*>(model_allocate(size_t(input.ntris) * sizeof(uspatial::triangle)));
    // On failure one array may already be held; build_internal frees it. The counts are still zero
    // then.
    if ((input.nverts && !verts) || (input.ntris && !tris))
        return false;
    if (input.nverts)
        std::memcpy(verts, input.verts, size_t(input.nverts) * 3 * sizeof(float));
    if (input.ntris)
        std::memcpy(tris, input.tris, size_t(input.ntris) * sizeof(uspatial::triangle));
    nverts = input.nverts;
    ntris = input.ntris;
    return true;
}

void MODEL::build_internal(const build_record& input)
{
    const bool copied = copy_input(input);
    // Runs on the build thread while the caller still waits in build, so arg may point at the
    // caller's locals. Changed vertex indices reach the tree, because the index list is made
    // afterwards.
    if (copied && input.callback)
        input.callback(reinterpret_cast<_vec3<float>*>(verts), int(nverts), tris, int(ntris), input.arg);
    // The caller may go on (and free its arrays) from here.
    state.store(building, std::memory_order_release);
    // With no triangles this is null too, so an empty mesh takes the failure path below.
    u32* indices = copied ? static_cast<u32*>(model_allocate(size_t(ntris) * 3 * sizeof(u32))) : nullptr;
    bool built = false;
    if (indices) {
        for (u32 i = 0; i < ntris; ++i)
            for (u32 k = 0; k < 3; ++k)
                indices[i * 3 + k] = tris[i].v[k];
        opcode::OPCODECREATE create;
        create.triangles = ntris;
        create.vertices = nverts;
        create.indices = indices;
        create.points = verts;
        create.rules = model_rules;
        // The walkers in the queries read plain float no-leaf nodes, so this flag and the next
        // must agree with them.
        create.no_leaf = true;
        create.quantized = false;
        model = new opcode::opcode_model;
        built = model->build(create);
    }
    model_release(indices);
    if (!built) {
        delete model;
        model = nullptr;
        free_arrays();
    }
}

MODEL* trimodel_create()
{
    // The object is made by placement new in a heap block, so trimodel_destroy runs the destructor
    // by hand and returns the block with the same alignment.
    void* block = memory().main_realloc(nullptr, sizeof(MODEL), 8, model_tag, true);
    return block ? new (block) MODEL : nullptr;
}

void trimodel_destroy(MODEL*& model)
{
    MODEL* doomed = model;
    model = nullptr;
    if (!doomed)
        return;
    doomed->~MODEL();
    memory().main_realloc(doomed, 0, 8, model_tag);
}
