#pragma once
// The files a .gltf may have read besides itself: the buffers its JSON names, each a regular
// file in the glTF's own folder or below it once percent-decoding and symbolic links are
// resolved, looked for relative to the glTF only (never the current directory). Images are never
// read. Buffers that name one file again (under any spelling) may copy it only within what the
// files hold, so that a small glTF cannot multiply one large file. Internal to the glTF import; the
// callbacks go to tinygltf's FsCallbacks.

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <tiny_gltf.h>
#include <vector>

namespace kalvex {

class GltfFiles {
public:
    // `folder` as given to tinygltf as its base folder; `bufferFiles` the decoded buffer URIs.
    GltfFiles(std::string folder, const std::vector<std::string>& bufferFiles);

    tinygltf::FsCallbacks callbacks();
    // Why a buffer file was refused or could not be read, in our words; empty when none was.
    const std::string& failure() const { return failure_; }
    // The bytes of the files that were read, each counted once.
    size_t bytesRead() const { return distinctBytes_; }

private:
    static bool exists(const std::string& path, void* self);
    static std::string expand(const std::string& path, void* self);
    static bool read(std::vector<unsigned char>* out, std::string* error, const std::string& path,
                     void* self);
    static bool write(std::string*, const std::string&, const std::vector<unsigned char>&, void*);
    bool readBuffer(std::vector<unsigned char>& out, const std::string& path);
    bool refuse(const std::string& why);

    std::string folder_;
    std::map<std::string, std::string> uriOfPath_; // decoded URI by the path the library asks for
    std::set<std::string> read_;                   // resolved paths read so far

    size_t distinctBytes_ = 0;
    size_t copiedBytes_ = 0;
    std::string failure_;
};

} // namespace kalvex
