// The transfer to another topology: one record and 50 records from a 250k-face source grid onto a
// 1M-vertex grid of the same surface, beside reading the two meshes' OBJ files in the same run.
// Goals: one record at most 1x reading the target; 50 records at most 1.5x one record.
#include "bench/mesh_generator.h"
#include "formats/obj_reader.h"
#include "formats/obj_writer.h"
#include "transfer/transfer.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace kalvex::bench {
namespace {

namespace fs = std::filesystem;

// The two meshes as models and as OBJ files in a temporary folder, removed when the run ends;
// and 50 records on the source, each raising a band of a tenth of its columns.
class TransferInput {
public:
    TransferInput() {
        std::string pattern = (fs::temp_directory_path() / "kalvex-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            folder_ = pattern;
        makeGrid(source, 499, false); // 250,000 quads
        makeGrid(target, 999, false); // 1,000,000 vertices
        source.name = "source.obj";
        target.name = "target.obj";
        sourcePath = folder_ + "/source.obj";
        targetPath = folder_ + "/target.obj";
        writeObj(source, sourcePath);
        writeObj(target, targetPath);
        const int32_t side = 500;
        for (int32_t k = 0; k < 50; ++k) {
            MorphTarget record;
            record.name = "band" + std::to_string(k);
            record.basept = static_cast<int32_t>(source.positions.size());
            const int32_t first = (k % 10) * side / 10;
            for (int32_t j = 0; j < side; ++j)
                for (int32_t i = first; i < std::min(side, first + side / 10); ++i) {
                    const int32_t v = j * side + i;
                    record.indices.push_back(v);
                    record.vertices.push_back(source.positions[static_cast<size_t>(v)]);
                    record.deltas.push_back({0, 0, 0.01f + 0.001f * static_cast<float>(k)});
                }
            records.push_back(std::move(record));
        }
    }
    ~TransferInput() {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    static const TransferInput& instance() {
        static const TransferInput input;
        return input;
    }

    CModel source, target;
    std::string sourcePath, targetPath;
    MorphTargetList records;

private:
    std::string folder_ = "/tmp";
};

void readFile(benchmark::State& state, const std::string& path) {
    for (auto _ : state) {
        CModel model;
        FileResult result = readObj(model, path);
        if (!result)
            state.SkipWithError(result.error.c_str());
        benchmark::DoNotOptimize(model.positions.data());
        state.PauseTiming(); // freeing is not part of reading
        model.clear();
        state.ResumeTiming();
    }
}

void BM_TransferReadSourceObj250k(benchmark::State& state) {
    readFile(state, TransferInput::instance().sourcePath);
}
BENCHMARK(BM_TransferReadSourceObj250k)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

void BM_TransferReadTargetObj1M(benchmark::State& state) {
    readFile(state, TransferInput::instance().targetPath);
}
BENCHMARK(BM_TransferReadTargetObj1M)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void transfer(benchmark::State& state, size_t count) {
    const TransferInput& in = TransferInput::instance();
    const MorphTargetList records(in.records.begin(),
                                  in.records.begin() + static_cast<std::ptrdiff_t>(count));
    size_t kept = 0;
    for (auto _ : state) {
        TransferResult result = transferMorphTargets(in.source, records, in.target, {});
        if (!result)
            state.SkipWithError(result.error.c_str());
        kept = result.records.empty() ? 0 : result.records[0].indices.size();
        benchmark::DoNotOptimize(result.records.data());
    }
    state.counters["kept"] = static_cast<double>(kept);
    state.counters["records"] = static_cast<double>(count);
}

void BM_Transfer1Record1M(benchmark::State& state) {
    transfer(state, 1);
}
BENCHMARK(BM_Transfer1Record1M)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_Transfer50Records1M(benchmark::State& state) {
    transfer(state, 50);
}
BENCHMARK(BM_Transfer50Records1M)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace
} // namespace kalvex::bench
