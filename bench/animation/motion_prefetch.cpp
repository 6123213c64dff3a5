// Streaming the motions of a level.
//
// motion_prefetch: one prefetch pass of 2,000 motions stored as LZ4
// packets in a package: the skeleton manager's requests, the pass over the
// motion set, the streaming server's download and unpacking threads and
// the commits on this thread (mpf_prefetch), against a plain loop that
// reads each file's packets from the package file (pread at the offset the
// index gives, the file opened once as the package's handle is), unpacks
// them with LZ4_decompress_safe_usingDict and makes the motion with
// motion::create, both in the same iteration (the motions freed between).
// Aim: a ratio of 1.3.
//
// "ratio" is our time over the peer's. The package is written by the
// package writer into a temporary folder, removed at exit.

#include <benchmark/benchmark.h>
#include <lz4.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "animation/manager/skeleton_manager_impl.h"
#include "animation/motion/motion.h"
#include "animation/motion/motions_value.h"
#include "core/fs/compression.h"
#include "core/fs/package_registry.h"
#include "core/fs/streaming.h"
#include "core/fs/vfs.h"
#include "models/motion_writer.h"
#include "formats/package_writer.h"
#include "models/skeleton_writer.h"

namespace {

using clock_type = std::chrono::steady_clock;

constexpr u32 motion_count = 2000;

std::string motion_path(u32 i)
{
    char name[64];
    std::snprintf(name, sizeof name, "content\\motions\\bench\\m%04u.m2", i);
    return name;
}

struct fixture {
    std::string folder;
    // Each motion file's place in the package file: offset and stored bytes.
    std::vector<std::pair<u32, u32>> places;
    int package = -1;  // the package file, open for reading
    gtl::intrusive_ptr<uskeleton::skeleton_value> skeleton;
    bool ready = false;

    fixture()
    {
        char pattern[] = "/tmp/vediroz_bench_motions_XXXXXX";
        if (!mkdtemp(pattern))
            return;
        folder = std::string(pattern) + "/";
        vfx::skeleton_file body = vfx::demo_body_skeleton();
        body.motions = "bench";
        std::vector<vfx::content_file> files = {{"content\\meshes\\benchbody.skeleton.bin", vfx::skeleton_bytes(body)}};
        for (u32 i = 0; i < motion_count; ++i)
            files.push_back({motion_path(i), vfx::motion_file_bytes(vfx::demo_motion(i % 2 != 0)), true});
        vfx::package_writer writer(folder);
        if (!writer.write_base({{"content0", {}, files}}))
            return;
        vfs::set_bundle_folder(folder.c_str());
        vfs::registry();
        u32 package_index = 0;
        for (u32 i = 0; i < motion_count; ++i) {
            const vfs::package_registry::file* entry = vfs::registry().find(motion_path(i).c_str(), false);
            if (!entry || !entry->packed() || (i > 0 && entry->package != package_index))
                return;
            package_index = entry->package;
            places.emplace_back(entry->offset(), entry->stored_bytes());
        }
        vfs::package_registry::package* file = vfs::registry().get_package(package_index);
        // The package's name as written in the index, in the bundle folder.
        package = file ? open((folder + file->name.c_str()).c_str(), O_RDONLY) : -1;
        if (package < 0)
            return;
        skeleton = skeletons().create_skeleton_def(str_shared("benchbody"), {}, 1);
        ready = skeleton && skeleton->motions && skeleton->motions->motions.size() == motion_count;
    }
    ~fixture()
    {
        if (package >= 0)
            close(package);
        skeleton = nullptr;
        skeletons().clean(true);
        vfs::registry_destroy();
        for (const char* name : {"content.vfx", "content0"})
            std::remove((folder + name).c_str());
        std::remove(folder.c_str());
    }
};

// Unpacks one file's packets (each may refer to the output before it).
u32 unpack(const std::vector<u8>& stored, std::vector<u8>& out)
{
    u32 made = 0;
    for (u32 at = 0; at + 8 <= stored.size();) {
        const s32 packet = compression::decompress::lz4_src_packet_size(stored.data() + at);
        const s32 size = compression::decompress::lz4_dst_packet_size(stored.data() + at);
        if (packet < 8 || size < 0 || at + u32(packet) > stored.size())
            return 0;
        if (out.size() < made + u32(size))
            out.resize(made + u32(size));
        const int done = LZ4_decompress_safe_usingDict(
            reinterpret_cast<const char*>(stored.data() + at + 8), reinterpret_cast<char*>(out.data() + made),
            packet - 8, size, reinterpret_cast<const char*>(out.data()), int(made));
        if (done != size)
            return 0;
        made += u32(size);
        at += u32(packet);
    }
    return made;
}

void motion_prefetch(benchmark::State& state)
{
    static fixture f;
    if (!f.ready) {
        state.SkipWithError("the motion package could not be made");
        return;
    }
    streaming::server server;
    server.initialize();
    g_streamer = &server;
    skeleton_manager_impl& manager = skeletons();
    std::vector<u8> buffer, stored;
    std::vector<uskeleton::motion*> made(motion_count);
    double ours = 0;
    double peer = 0;
    for (auto _ : state) {
        manager.mpf_prefetch(true);  // frees every motion of the set
        const auto a = clock_type::now();
        for (u32 i = 0; i < motion_count; ++i)
            manager.mpf_request(f.skeleton, uskeleton::motion_id(i));
        manager.mpf_prefetch(true);
        const auto b = clock_type::now();
        for (u32 i = 0; i < motion_count; ++i) {
            const auto [offset, bytes] = f.places[i];
            stored.resize(bytes);
            if (pread(f.package, stored.data(), bytes, off_t(offset)) != ssize_t(bytes))
                stored.clear();
            const u32 size = unpack(stored, buffer);
            vfs::reader_base in(buffer.data(), s32(size));
            made[i] = uskeleton::motion::create(in, "bench", f.skeleton.get(), false);
        }
        const auto c = clock_type::now();
        for (uskeleton::motion*& m : made)
            uskeleton::motion::destroy(m);
        ours += std::chrono::duration<double>(b - a).count();
        peer += std::chrono::duration<double>(c - b).count();
    }
    state.counters["ratio"] = peer > 0 ? ours / peer : 0;
    manager.mpf_prefetch(true);
    server.destroy();
    g_streamer = nullptr;
}
BENCHMARK(motion_prefetch)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
