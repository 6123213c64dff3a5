// Reading content through the package layer. A 64 MiB file stored as LZ4
// packets is read with rbuffered against two limits: unpacking the same
// packets, already in memory, with liblz4 directly in 196,608-byte blocks;
// and the same loop fed from the package file by one read() per packet (a
// packet's body and the next header), which pays for the kernel's copy of
// the packed bytes that reading them from the mapped package spares. The
// same bytes stored plain are read with rbuffered against read() of the
// package file in blocks of the same size. "ratio" is the package path's
// time over the limit's (above 1: slower), the least of each over the
// iterations by the thread's processor time (thread_clock.h; reads from the
// page cache count as system time), and "share" its inverse. The packages
// are written by the package writer into a temporary folder, removed at
// exit.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <lz4.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/fs/compression.h"
#include "core/fs/os_file.h"
#include "core/fs/package_registry.h"
#include "core/fs/reader.h"
#include "core/fs/vfs.h"
#include "formats/package_writer.h"
#include "formats/content_writers.h"
#include "thread_clock.h"

namespace {

using namespace compression;

constexpr size_t file_size = 64u << 20;

// Counts what the callback sees, so the reads cannot be dropped.
struct sink {
    bool on_block(void*& block, unsigned long size)
    {
        checksum += static_cast<const u8*>(block)[size - 1];
        total += size;
        return true;
    }
    vfs::block_callback callback() { return vfs::block_callback::bind<&sink::on_block>(this); }
    u64 checksum = 0;
    u64 total = 0;
};

struct fixture {
    std::string folder;
    std::vector<u8> stored;  // the packed file's packets
    u32 packed_offset = 0;   // of the packets in their package
    u32 plain_offset = 0;    // of the plain copy in its package
    std::vector<u8> buffer = std::vector<u8>(lz4_dictionary_size + vfs::block_size);
    bool ready = false;

    fixture()
    {
        char pattern[] = "/tmp/vediroz_bench_vfs_XXXXXX";
        if (!mkdtemp(pattern))
            return;
        folder = std::string(pattern) + "/";
        const std::vector<u8> data = vfx::text_like_bytes(file_size);
        vfx::package_writer writer(folder);
        if (!writer.write_base({{"content0", {}, {{"content\\packed", data, true}, {"content\\plain", data, false}}}}))
            return;
        packed_offset = writer.stored()[0].where.offset;
        plain_offset = writer.stored()[1].where.offset;
        vfs::set_bundle_folder(folder.c_str());
        vfs::registry();
        const vfs::raw_file raw = vfs::ropen_raw("content\\packed");
        if (!raw.reader)
            return;
        stored.assign(raw.reader->data(), raw.reader->data() + raw.reader->size());
        ready = true;
    }
    ~fixture()
    {
        vfs::registry_destroy();
        for (const char* name : {"content.vfx", "content0"})
            std::remove((folder + name).c_str());
        std::remove(folder.c_str());
    }
};

fixture& shared()
{
    static fixture f;
    return f;
}

u64 rbuffered(const char* name)
{
    sink blocks;
    vfs::rbuffered(name, blocks.callback());
    return blocks.total;
}

// rbuffered's work without the file: packets from memory into a block
// buffer with the dictionary carried in front of it.
u64 unpack_direct(fixture& f)
{
    const char* in = reinterpret_cast<const char*>(f.stored.data());
    char* front = reinterpret_cast<char*>(f.buffer.data());
    char* block = front + lz4_dictionary_size;
    u64 total = 0;
    for (size_t consumed = 0, dictionary = 0; consumed < f.stored.size(); dictionary = lz4_dictionary_size) {
        const s32 packet_size = decompress::lz4_src_packet_size(in + consumed);
        const s32 unpacked = decompress::lz4_dst_packet_size(in + consumed);
        LZ4_decompress_safe_usingDict(in + consumed + lz4_packet_header_size, block,
                                      packet_size - int(lz4_packet_header_size), unpacked,
                                      block - dictionary, int(dictionary));
        benchmark::DoNotOptimize(block[unpacked - 1]);
        std::memcpy(front, block + unpacked - lz4_dictionary_size, lz4_dictionary_size);
        consumed += size_t(packet_size);
        total += u64(unpacked);
    }
    return total;
}

// unpack_direct with the packets read from the package file, one read()
// per packet into a staging buffer.
u64 read_unpack_direct(fixture& f)
{
    const int fd = open((f.folder + "content0").c_str(), O_RDONLY);
    std::vector<char> staging(lz4_output_packet_size() + lz4_packet_header_size);
    char* front = reinterpret_cast<char*>(f.buffer.data());
    char* block = front + lz4_dictionary_size;
    u64 total = 0;
    if (fd >= 0 && lseek(fd, f.packed_offset, SEEK_SET) == off_t(f.packed_offset) &&
        read(fd, staging.data(), lz4_packet_header_size) == ssize_t(lz4_packet_header_size)) {
        for (size_t consumed = 0, dictionary = 0; consumed < f.stored.size(); dictionary = lz4_dictionary_size) {
            const s32 packet_size = decompress::lz4_src_packet_size(staging.data());
            const s32 unpacked = decompress::lz4_dst_packet_size(staging.data());
            const size_t ahead = consumed + size_t(packet_size) < f.stored.size() ? lz4_packet_header_size : 0;
            const size_t body = size_t(packet_size) - lz4_packet_header_size + ahead;
            if (read(fd, staging.data() + lz4_packet_header_size, body) != ssize_t(body))
                break;
            LZ4_decompress_safe_usingDict(staging.data() + lz4_packet_header_size, block,
                                          packet_size - int(lz4_packet_header_size), unpacked,
                                          block - dictionary, int(dictionary));
            benchmark::DoNotOptimize(block[unpacked - 1]);
            std::memcpy(front, block + unpacked - lz4_dictionary_size, lz4_dictionary_size);
            std::memcpy(staging.data(), staging.data() + packet_size, ahead);
            consumed += size_t(packet_size);
            total += u64(unpacked);
        }
    }
    if (fd >= 0)
        close(fd);
    return total;
}

u64 read_direct(fixture& f)
{
    const int fd = open((f.folder + "content0").c_str(), O_RDONLY);
    u64 total = 0;
    if (fd >= 0 && lseek(fd, f.plain_offset, SEEK_SET) == off_t(f.plain_offset)) {
        for (size_t left = file_size; left > 0;) {
            const size_t count = std::min<size_t>(left, vfs::block_size);
            const ssize_t got = read(fd, f.buffer.data(), count);
            if (got <= 0)
                break;
            benchmark::DoNotOptimize(f.buffer[size_t(got) - 1]);
            total += u64(got);
            left -= size_t(got);
        }
    }
    if (fd >= 0)
        close(fd);
    return total;
}

template <u64 (*Measured)(), u64 (*Limit)(fixture&)>
void compare(benchmark::State& state)
{
    using clock = std::chrono::steady_clock;
    fixture& f = shared();
    if (!f.ready) {
        state.SkipWithError("the package fixture could not be written");
        return;
    }
    bench::paired_times times;
    for (auto _ : state) {
        const auto start = clock::now();
        const double measured = bench::thread_time([&] {
            if (Measured() != file_size)
                state.SkipWithError("short read");
        });
        state.SetIterationTime(std::chrono::duration<double>(clock::now() - start).count());
        times.add(measured, bench::thread_time([&] {
            if (Limit(f) != file_size)
                state.SkipWithError("short direct read");
        }));
    }
    state.counters["ratio"] = times.ratio();
    state.counters["share"] = 1 / times.ratio();
    state.SetBytesProcessed(s64(state.iterations()) * s64(file_size));
}

u64 rbuffered_packed() { return rbuffered("content\\packed"); }
u64 rbuffered_plain() { return rbuffered("content\\plain"); }

void packed_rbuffered_vs_lz4(benchmark::State& state) { compare<rbuffered_packed, unpack_direct>(state); }
void packed_rbuffered_vs_read_lz4(benchmark::State& state) { compare<rbuffered_packed, read_unpack_direct>(state); }
void plain_rbuffered_vs_read(benchmark::State& state) { compare<rbuffered_plain, read_direct>(state); }

void packed_ropen_whole(benchmark::State& state)
{
    if (!shared().ready) {
        state.SkipWithError("the package fixture could not be written");
        return;
    }
    for (auto _ : state) {
        gtl::intrusive_ptr<vfs::ireader> reader = vfs::ropen("content\\packed");
        benchmark::DoNotOptimize(reader.get());
    }
    state.SetBytesProcessed(s64(state.iterations()) * s64(file_size));
}

} // namespace

BENCHMARK(packed_rbuffered_vs_lz4)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(packed_rbuffered_vs_read_lz4)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(plain_rbuffered_vs_read)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(packed_ropen_whole)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
