// Physics-model files against their floor, in the same run:
//   ragdoll  the demo ragdoll (a convex mesh, two materials, 15 actors,
//            14 joints) parsed from memory into a collection 1,000 times,
//            vs a plain cursor reading the same sequence of fields (their
//            sizes recorded once from a parse) into a flat struct, each
//            field bounds-checked: the reading without records,
//            allocations, lookups or virtual calls
// Each iteration times both in the thread's processor time; the counter
// "vs_floor" is the ratio of the least times (aim: 2).

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "physics/collection/nxu_binary_stream.h"
#include "physics/collection/nxu_collection.h"
#include "models/physics_model_writer.h"
#include "thread_clock.h"

namespace {

using bench::thread_time;

constexpr int parses = 1000;

// The binary stream, noting the size of every field it reads.
class recording_stream final : public NxuBinaryStream {
public:
    std::vector<u32> sizes;

    NxuInputStream& readBool(s32& v, const char* n) override { return note(NxuBinaryStream::readBool(v, n)); }
    NxuInputStream& readByte(u8& v, const char* n) override { return note(NxuBinaryStream::readByte(v, n)); }
    NxuInputStream& readWord(u16& v, const char* n) override { return note(NxuBinaryStream::readWord(v, n)); }
    NxuInputStream& readDword(u32& v, const char* n) override { return note(NxuBinaryStream::readDword(v, n)); }
    NxuInputStream& readFloat(float& v, const char* n) override { return note(NxuBinaryStream::readFloat(v, n)); }
    NxuInputStream& readByteBuffer(void* o, u32 b, const char* n) override
    {
        return note(NxuBinaryStream::readByteBuffer(o, b, n));
    }
    NxuInputStream& readWordBuffer(u16* o, u32 b, const char* n) override
    {
        return note(NxuBinaryStream::readWordBuffer(o, b, n));
    }
    NxuInputStream& readFloatBuffer(float* o, u32 b, const char* n) override
    {
        return note(NxuBinaryStream::readFloatBuffer(o, b, n));
    }
    NxuInputStream& readCharBuffer(char* o, u32 b, const char* n) override
    {
        return note(NxuBinaryStream::readCharBuffer(o, b, n));
    }
    NxuInputStream& readHeader(NxuFormatHeader& h) override
    {
        return note(NxuBinaryStream::readHeader(h));
    }
    NxuInputStream& readVector(px::vec3& v, const char* n) override
    {
        return note(NxuBinaryStream::readVector(v, n));
    }
    NxuInputStream& readQuat(px::quat& v, const char* n) override { return note(NxuBinaryStream::readQuat(v, n)); }
    NxuInputStream& readMatrix(nx_mat44& v, const char* n) override
    {
        return note(NxuBinaryStream::readMatrix(v, n));
    }

private:
    // Fields read through another read (a header's parts) are not noted
    // twice: only the outermost call counts.
    NxuInputStream& note(NxuInputStream& s)
    {
        const u32 at = tell();
        if (at > m_noted) {
            sizes.push_back(at - m_noted);
            m_noted = at;
        }
        return s;
    }
    u32 m_noted = 5;
};

std::vector<u32> field_sizes(const vfx::bytes& file)
{
    recording_stream stream;
    const ph_file_data block{file.data(), u32(file.size())};
    (void)stream.openFile(nullptr, 0, &block);
    NxuPhysicsImport import;
    (void)import.parse(stream);
    return stream.sizes;
}

// The plain cursor: every field copied into the flat struct after a check
// against the data left.
u32 read_flat(const vfx::bytes& file, const std::vector<u32>& sizes, std::vector<u8>& flat)
{
    size_t at = 5, out = 0;
    u32 failed = 0;
    for (u32 size : sizes) {
        if (size > file.size() - at) {
            failed = 1;
            break;
        }
        std::memcpy(flat.data() + out, file.data() + at, size);
        at += size;
        out += size;
    }
    return failed;
}

void BM_ragdoll(benchmark::State& state)
{
    const vfx::bytes file = vfx::physics_model_file(vfx::demo_ragdoll_physics());
    const std::vector<u32> sizes = field_sizes(file);
    std::vector<u8> flat(file.size());
    bench::paired_times times;
    for (auto _ : state) {
        const double ours = thread_time([&] {
            for (int i = 0; i < parses; ++i) {
                const ph_file_data block{file.data(), u32(file.size())};
                NxuInputStream* stream = NxuStreamFactory::getInputStream(nxu_binary, nullptr, 0, &block);
                NxuPhysicsImport import;
                benchmark::DoNotOptimize(import.parse(*stream));
                NxuStreamFactory::releaseStream(stream);
            }
        });
        const double floor = thread_time([&] {
            for (int i = 0; i < parses; ++i) {
                benchmark::DoNotOptimize(read_flat(file, sizes, flat));
                benchmark::DoNotOptimize(flat.data());
            }
        });
        times.add(ours, floor);
        state.SetIterationTime(ours);
    }
    state.counters["vs_floor"] = times.ratio();
    state.counters["fields"] = double(sizes.size());
}

} // namespace

BENCHMARK(BM_ragdoll)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

BENCHMARK_MAIN();
