// OBJ reading and writing on the generated 1M-vertex grid with vt/vn (about 100 MB), beside
// tinyobjloader's LoadObj on the same file as the baseline; reading a list of ten large records
// beside reading that OBJ.
#include "bench/mesh_generator.h"
#include "formats/lmt_format.h"
#include "formats/obj_reader.h"
#include "formats/obj_writer.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <tiny_obj_loader.h>
#include <unistd.h>

namespace kalvex::bench {
namespace {

namespace fs = std::filesystem;

// The grid's OBJ file in a temporary folder, made once for every benchmark of this file and
// removed when the run ends.
class GridFile {
public:
    GridFile() {
        std::string pattern = (fs::temp_directory_path() / "kalvex-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            folder_ = pattern;
        path_ = folder_ + "/grid.obj";
        std::string text = gridObjText(999);
        size_ = text.size();
        std::ofstream(path_, std::ios::binary).write(text.data(), static_cast<long>(size_));
        std::ofstream(folder_ + "/grid.mtl") << "newmtl grey\nKd 0.5 0.5 0.5\n";
    }
    ~GridFile() {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    const std::string& path() const { return path_; }
    const std::string& folder() const { return folder_; }
    size_t size() const { return size_; }

    static const GridFile& instance() {
        static const GridFile file;
        return file;
    }

private:
    std::string folder_ = "/tmp";
    std::string path_;
    size_t size_ = 0;
};

template <class T> size_t bytesOf(const std::vector<T>& table) {
    return table.capacity() * sizeof(T);
}
// Only what lies outside the face record itself.
template <class T, uint32_t N> size_t bytesOf(const InlineList<T, N>& list) {
    return list.capacity() > N ? list.capacity() * sizeof(T) : 0;
}

// Bytes held by the model's tables, nested lists included (allocator overhead not).
size_t tableBytes(const CModel& model) {
    size_t bytes = bytesOf(model.positions) + bytesOf(model.normals) + bytesOf(model.texCoords) +
                   bytesOf(model.faces) + bytesOf(model.materials) + bytesOf(model.groups);
    for (const Face& face : model.faces)
        bytes += bytesOf(face.positionIndices) + bytesOf(face.normalIndices) +
                 bytesOf(face.texCoordIndices);
    for (const auto& group : model.groups)
        bytes += sizeof(Group) + bytesOf(group->faceIndices);
    return bytes;
}

// Reading only: freeing the result is left out of the time here and in the baseline (the
// model's three lists per face make freeing it cost about as much again; see the next one).
void BM_ReadObj1M(benchmark::State& state) {
    const GridFile& file = GridFile::instance();
    {
        CModel warmUp; // untimed: the threads' heaps and the file's pages are made once
        readObj(warmUp, file.path());
    }
    for (auto _ : state) {
        auto model = std::make_unique<CModel>();
        FileResult result = readObj(*model, file.path());
        if (!result)
            state.SkipWithError(result.error.c_str());
        benchmark::DoNotOptimize(model->faces.data());
        state.PauseTiming();
        model.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_ReadObj1M)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_ReadAndFreeObj1M(benchmark::State& state) {
    const GridFile& file = GridFile::instance();
    for (auto _ : state) {
        CModel model;
        FileResult result = readObj(model, file.path());
        if (!result)
            state.SkipWithError(result.error.c_str());
        benchmark::DoNotOptimize(model.faces.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_ReadAndFreeObj1M)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The baseline: the same file, not triangulated, as our reader keeps polygons.
void BM_TinyObjLoader1M(benchmark::State& state) {
    const GridFile& file = GridFile::instance();
    std::string base = file.folder() + "/";
    {
        tinyobj::attrib_t attrib; // untimed, as for our reader
        std::vector<tinyobj::shape_t> shapes;
        std::vector<tinyobj::material_t> materials;
        std::string warn, err;
        tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, file.path().c_str(),
                         base.c_str(), false);
    }
    for (auto _ : state) {
        auto attrib = std::make_unique<tinyobj::attrib_t>();
        auto shapes = std::make_unique<std::vector<tinyobj::shape_t>>();
        std::vector<tinyobj::material_t> materials;
        std::string warn, err;
        if (!tinyobj::LoadObj(attrib.get(), shapes.get(), &materials, &warn, &err,
                              file.path().c_str(), base.c_str(), false))
            state.SkipWithError(err.c_str());
        benchmark::DoNotOptimize(attrib->vertices.data());
        state.PauseTiming();
        attrib.reset();
        shapes.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_TinyObjLoader1M)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

long statusKilobytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    size_t length = std::char_traits<char>::length(field);
    while (std::getline(status, line))
        if (line.compare(0, length, field) == 0)
            return std::atol(line.c_str() + length);
    return -1;
}

// Peak memory of one read, in a child process with its high-water mark reset, so that nothing
// the other benchmarks left in the heap is counted or reused.
void BM_ReadObjPeakMemory1M(benchmark::State& state) {
    const GridFile& file = GridFile::instance();
    for (auto _ : state) {
        int channel[2];
        if (::pipe(channel) != 0) {
            state.SkipWithError("pipe failed");
            break;
        }
        pid_t child = ::fork();
        if (child == 0) {
            ::close(channel[0]);
            ::malloc_trim(0);
            std::ofstream("/proc/self/clear_refs") << "5"; // resets VmHWM to the current RSS
            long before = statusKilobytes("VmRSS:");
            double figures[2] = {0, 0};
            {
                CModel model;
                readObj(model, file.path());
                figures[1] = static_cast<double>(tableBytes(model));
            }
            figures[0] = static_cast<double>(statusKilobytes("VmHWM:") - before) * 1024.0;
            ssize_t written = ::write(channel[1], figures, sizeof figures);
            ::_exit(written == sizeof figures ? 0 : 1);
        }
        ::close(channel[1]);
        double figures[2] = {0, 0};
        ssize_t got = ::read(channel[0], figures, sizeof figures);
        ::close(channel[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        if (got != sizeof figures) {
            state.SkipWithError("the measuring child failed");
            break;
        }
        const double mb = 1024.0 * 1024.0;
        double fileBytes = static_cast<double>(file.size());
        state.counters["peak_MB"] = figures[0] / mb;
        state.counters["file_MB"] = fileBytes / mb;
        state.counters["tables_MB"] = figures[1] / mb;
        // The goal: at most 1.5.
        state.counters["peak_minus_file_per_tables"] = (figures[0] - fileBytes) / figures[1];
    }
}
BENCHMARK(BM_ReadObjPeakMemory1M)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_WriteObj1M(benchmark::State& state) {
    const GridFile& file = GridFile::instance();
    CModel model;
    makeGrid(model, 999, true);
    model.findOrAddMaterial("grey");
    std::string target = file.folder() + "/written.obj";
    size_t bytes = 0;
    for (auto _ : state) {
        FileResult result = writeObj(model, target);
        if (!result)
            state.SkipWithError(result.error.c_str());
        bytes += static_cast<size_t>(fs::file_size(target));
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_WriteObj1M)->Unit(benchmark::kMillisecond)->Iterations(3);

// The text alone, without the disk.
void BM_ObjText1M(benchmark::State& state) {
    CModel model;
    makeGrid(model, 999, true);
    size_t bytes = 0;
    for (auto _ : state) {
        std::string text = objText(model);
        bytes += text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_ObjText1M)->Unit(benchmark::kMillisecond)->Iterations(3);

// Ten records of 300,000 kept vertices each on the 1M grid (about 210 MB of text, as ten bumps of
// an artist's 1M mesh), read as a list. Its counter: the time per byte against reading the grid's
// OBJ, measured in the same run (goal: at most 1.2).
void BM_ReadLmt10Records(benchmark::State& state) {
    const GridFile& grid = GridFile::instance();
    MorphTargetList list(10);
    for (size_t k = 0; k < list.size(); ++k) {
        MorphTarget& record = list[k];
        record.name = "bump" + std::to_string(k + 1);
        record.source = "grid.obj";
        record.target = "grid_bump.obj";
        record.basept = 1000000;
        for (int32_t i = 0; i < 300000; ++i) {
            const float x = 0.01f * static_cast<float>(i % 1000), y = 0.01f * (i / 1000);
            record.indices.push_back(i * 3 + static_cast<int32_t>(k % 3));
            record.vertices.push_back({x, y, 0.5f * std::sin(x * 1.2f) * std::cos(y * 0.9f)});
            record.deltas.push_back({0, 0, (0.25f + 0.05f * std::sin(y)) * (k + 1) / 10.0f});
        }
    }
    const std::string path = grid.folder() + "/ten.lmt";
    if (FileResult written = writeLmt(list, path); !written)
        state.SkipWithError(written.error.c_str());
    list.clear();
    const auto bytes = static_cast<double>(fs::file_size(path));
    auto seconds = [](auto&& work) {
        const auto start = std::chrono::steady_clock::now();
        work();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    double listSeconds = 0, objSeconds = 0;
    for (auto _ : state) {
        MorphTargetList read;
        listSeconds += seconds([&] {
            if (FileResult result = readLmt(read, path); !result)
                state.SkipWithError(result.error.c_str());
        });
        state.PauseTiming();
        read.clear();
        auto model = std::make_unique<CModel>();
        objSeconds += seconds([&] { readObj(*model, grid.path()); });
        model.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["file_MB"] = bytes / 1048576.0;
    state.counters["per_byte_x_obj"] =
        (listSeconds / bytes) / (objSeconds / static_cast<double>(grid.size()));
}
BENCHMARK(BM_ReadLmt10Records)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace
} // namespace kalvex::bench
