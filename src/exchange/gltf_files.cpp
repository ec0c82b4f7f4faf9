#include "exchange/gltf_files.h"

#include "formats/text_scan.h"

#include <climits>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>

namespace kalvex {
namespace {

// The library's way of joining its base folder and a URI.
std::string joined(const std::string& folder, const std::string& uri) {
    if (folder.empty())
        return uri;
    return folder.back() == '/' ? folder + uri : folder + "/" + uri;
}

// The absolute path with every symbolic link and ".." resolved; empty when it does not exist.
std::string resolved(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : std::string();
}

// Copies beyond the files' own bytes that buffers naming one file again may ask for.
constexpr size_t kCopySlack = size_t{16} << 20;

} // namespace

GltfFiles::GltfFiles(std::string folder, const std::vector<std::string>& bufferFiles)
    : folder_(std::move(folder)) {
    for (const std::string& uri : bufferFiles)
        uriOfPath_.emplace(joined(folder_, uri), uri);
}

tinygltf::FsCallbacks GltfFiles::callbacks() {
    return {&GltfFiles::exists, &GltfFiles::expand, &GltfFiles::read, &GltfFiles::write, this};
}

// Only a buffer's own path, looked for in the glTF's folder, is said to exist: the library then
// neither tries the current directory nor reads an image.
bool GltfFiles::exists(const std::string& path, void* self) {
    return static_cast<GltfFiles*>(self)->uriOfPath_.count(path) > 0;
}

std::string GltfFiles::expand(const std::string& path, void*) {
    return path; // no shell expansion of ~ or $NAME in a URI
}

bool GltfFiles::read(std::vector<unsigned char>* out, std::string* error, const std::string& path,
                     void* self) {
    auto* files = static_cast<GltfFiles*>(self);
    if (files->readBuffer(*out, path))
        return true;
    if (error)
        *error += files->failure_;
    return false;
}

bool GltfFiles::write(std::string*, const std::string&, const std::vector<unsigned char>&, void*) {
    return false;
}

bool GltfFiles::refuse(const std::string& why) {
    if (failure_.empty())
        failure_ = why;
    return false;
}

bool GltfFiles::readBuffer(std::vector<unsigned char>& out, const std::string& path) {
    auto uri = uriOfPath_.find(path);
    if (uri == uriOfPath_.end())
        return refuse("buffer file " + path + " is not named by the file");
    const std::string named = "buffer file \"" + uri->second + "\"";
    const std::string folder = resolved(folder_.empty() ? "." : folder_);
    const std::string real = resolved(path);
    if (real.empty())
        return refuse(named + " does not exist beside the file");
    if (folder.empty() || real.size() <= folder.size() ||
        real.compare(0, folder.size(), folder) != 0 ||
        (folder != "/" && real[folder.size()] != '/'))
        return refuse(named + " lies outside the file's folder; buffers are read only from the "
                              "folder of the glTF file and its subfolders");
    struct stat info {};
    if (::stat(real.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return refuse(named + " is not a regular file");
    const bool again = !read_.insert(real).second;
    if (again && copiedBytes_ + static_cast<size_t>(info.st_size) > distinctBytes_ + kCopySlack)
        return refuse(named + " is named by more buffers than can be held");
    std::string bytes;
    if (FileResult file = readWholeFile(real, bytes); !file)
        return refuse(named + " cannot be read: " + file.error);
    out.assign(bytes.begin(), bytes.end());
    (again ? copiedBytes_ : distinctBytes_) += out.size();
    return true;
}

} // namespace kalvex
