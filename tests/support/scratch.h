#pragma once
// Helpers of the tests that touch files: a scratch folder per test, whole-file reads and writes, a
// limit on the size of written files, and running a program with its output captured.

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace kalvex::test {

namespace fs = std::filesystem;

inline std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void spit(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The batch tool of the build under test.
inline const std::string kCli = std::string(KALVEX_BINARY_DIR) + "/kalvex-cli";

// The text as one word for /bin/sh.
inline std::string quoted(const std::string& s) {
    std::string out(1, '\'');
    for (char c : s) {
        if (c == '\'')
            out.append("'\\''");
        else
            out.push_back(c);
    }
    out.push_back('\'');
    return out;
}

struct RunResult {
    int status = -1; // the exit status, -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// Runs program with args, stdout and stderr captured through files in `dir`.
inline RunResult runProgram(const std::string& program, const std::vector<std::string>& args,
                            const fs::path& dir) {
    std::string command = quoted(program);
    for (const std::string& a : args)
        command += ' ' + quoted(a);
    command += " >" + quoted((dir / "stdout.txt").string());
    command += " 2>" + quoted((dir / "stderr.txt").string());
    RunResult r;
    int raw = std::system(command.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = slurp(dir / "stdout.txt");
    r.err = slurp(dir / "stderr.txt");
    return r;
}

// A fresh folder named after the running test and the process (the same test may run in several
// build trees at once), removed with the helper.
class ScratchFolder {
public:
    ScratchFolder() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = "kalvex_";
        name += std::to_string(::getpid());
        for (const char* part : {info ? info->test_suite_name() : "", info ? info->name() : ""})
            name.append("_").append(part);
        for (char& c : name)
            if (c == '/')
                c = '_'; // parameterised suites and cases
        path_ = fs::temp_directory_path() / name;
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~ScratchFolder() { fs::remove_all(path_); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const fs::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    size_t entryCount() const {
        return static_cast<size_t>(std::distance(fs::directory_iterator(path_), {}));
    }

private:
    fs::path path_;
};

// A test with a scratch folder of its own.
struct ScratchTest : ::testing::Test {
    std::string path(const std::string& name) const { return scratch.file(name); }
    ScratchFolder scratch;
    const fs::path& dir = scratch.path();
};

// While it lives, no file of this process grows beyond `bytes`: a write past it fails (EFBIG)
// where permissions cannot make it fail, as for root.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &before_);
        signal_ = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, before_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, signal_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit before_{};
    void (*signal_)(int) = SIG_DFL;
};

} // namespace kalvex::test
