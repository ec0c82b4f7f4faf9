// Runs a fuzz target once on every file named, on every file of every folder named, and on every
// file whose path starts with an argument that names neither (the saved crashes of one target:
// "crashes/fuzz_obj-"). A property the target checks aborts the run; sanitizers report the rest.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> inputsOf(const fs::path& argument) {
    std::vector<fs::path> inputs;
    std::error_code error;
    if (fs::is_regular_file(argument, error)) {
        inputs.push_back(argument);
    } else if (fs::is_directory(argument, error)) {
        for (const auto& entry : fs::directory_iterator(argument))
            if (entry.is_regular_file())
                inputs.push_back(entry.path());
    } else if (fs::is_directory(argument.parent_path(), error)) {
        const std::string prefix = argument.filename().string();
        for (const auto& entry : fs::directory_iterator(argument.parent_path()))
            if (entry.is_regular_file() && entry.path().filename().string().starts_with(prefix))
                inputs.push_back(entry.path());
    }
    return inputs;
}

} // namespace

int main(int argc, char** argv) {
    size_t count = 0;
    for (int a = 1; a < argc; ++a) {
        for (const fs::path& input : inputsOf(argv[a])) {
            std::ifstream in(input, std::ios::binary);
            const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
            if (!in.good() && !in.eof()) {
                std::fprintf(stderr, "replay: cannot read %s\n", input.c_str());
                return 1;
            }
            std::printf("replay: %s\n", input.c_str());
            std::fflush(stdout);
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
            ++count;
        }
    }
    std::printf("replay: %zu inputs\n", count);
    return count > 0 ? 0 : 1;
}
