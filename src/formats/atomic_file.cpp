#include "formats/atomic_file.h"

#include "formats/text_scan.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace kalvex {
namespace {

std::string reason(int error) {
    return std::generic_category().message(error);
}

// Writes through a symbolic link to the file it names, as an in-place overwrite would.
std::string resolvedTarget(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
        return path;
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real)
        return path; // a dangling link: replace the link itself
    std::string target(real);
    std::free(real);
    return target;
}

// Removes the temporary unless released: one cleanup for every failure path.
class TemporaryFile {
public:
    TemporaryFile() = default;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (fd >= 0)
            ::close(fd);
        if (!path.empty())
            ::unlink(path.c_str());
    }
    void release() {
        fd = -1;
        path.clear();
    }

    std::string path;
    int fd = -1;
};

// Creates a new file beside `target`; the usual permissions apply (mode 0666 less the umask),
// or those of the file being replaced. Errors name `shown`, the file the caller asked for: the
// temporary's name means nothing to the user.
FileResult createBeside(const std::string& target, const std::string& shown,
                        TemporaryFile& temporary) {
    std::random_device entropy;
    int error = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = target + ".tmp" + std::to_string(::getpid()) + "-" +
                                std::to_string(entropy() % 1000000u);
        int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            temporary.fd = fd;
            temporary.path = candidate;
            struct stat existing {};
            if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
                ::fchmod(fd, existing.st_mode & 07777);
            return FileResult::success();
        }
        error = errno;
        if (error != EEXIST)
            return FileResult::failure("cannot create " + shown + ": " + reason(error));
    }
    return FileResult::failure("cannot create " + shown + ": " + reason(error));
}

bool writeAll(int fd, std::string_view contents, int& error) {
    const char* p = contents.data();
    size_t left = contents.size();
    while (left > 0) {
        size_t chunk = left < (size_t{1} << 30) ? left : (size_t{1} << 30);
        ssize_t written = ::write(fd, p, chunk);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        if (written == 0) {
            error = EIO;
            return false;
        }
        p += written;
        left -= static_cast<size_t>(written);
    }
    return true;
}

// Makes the rename itself durable; a failure here cannot undo the save, so it is not reported.
void syncFolderOf(const std::string& path) {
    std::string folder(folderPart(path));
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The contents written to a temporary beside the target, flushed and closed: all but the rename.
FileResult writeTemporary(const std::string& path, const std::string& target,
                          const std::vector<std::string_view>& pieces, TemporaryFile& temporary) {
    if (FileResult created = createBeside(target, path, temporary); !created)
        return created;
    int error = 0;
    // Small pieces (a group line, a count comment) are gathered, so that a model of many small
    // groups does not cost a system call for each line.
    constexpr size_t kGathered = size_t{1} << 20;
    std::string gathered;
    bool written = true;
    for (std::string_view piece : pieces) {
        if (written && gathered.size() + piece.size() > kGathered) {
            written = writeAll(temporary.fd, gathered, error);
            gathered.clear();
        }
        if (piece.size() >= kGathered)
            written = written && writeAll(temporary.fd, piece, error);
        else
            gathered += piece;
    }
    written = written && writeAll(temporary.fd, gathered, error);
    if (!written)
        return FileResult::failure("cannot write " + path + ": " + reason(error));
    if (::fsync(temporary.fd) != 0)
        return FileResult::failure("cannot write " + path + ": " + reason(errno));
    int fd = temporary.fd;
    temporary.fd = -1;
    if (::close(fd) != 0)
        return FileResult::failure("cannot write " + path + ": " + reason(errno));
    return FileResult::success();
}

FileResult renameOver(const std::string& path, const std::string& target,
                      TemporaryFile& temporary) {
    if (::rename(temporary.path.c_str(), target.c_str()) != 0)
        return FileResult::failure("cannot replace " + path + ": " + reason(errno));
    temporary.release();
    syncFolderOf(target);
    return FileResult::success();
}

} // namespace

FileResult writeFileAtomically(const std::string& path,
                               const std::vector<std::string_view>& pieces) {
    const std::string target = resolvedTarget(path);
    TemporaryFile temporary;
    if (FileResult written = writeTemporary(path, target, pieces, temporary); !written)
        return written;
    return renameOver(path, target, temporary);
}

FileResult writeFilesAtomically(const std::vector<FileToWrite>& files) {
    std::vector<std::string> targets;
    std::vector<TemporaryFile> temporaries(files.size());
    for (size_t f = 0; f < files.size(); ++f) {
        targets.push_back(resolvedTarget(files[f].path));
        const std::vector<std::string_view> pieces(files[f].pieces.begin(), files[f].pieces.end());
        if (FileResult written = writeTemporary(files[f].path, targets[f], pieces, temporaries[f]);
            !written)
            return written;
    }
    // What would make a rename fail is looked for before the first one.
    for (size_t f = 0; f < files.size(); ++f) {
        struct stat info {};
        if (::stat(targets[f].c_str(), &info) == 0 && S_ISDIR(info.st_mode))
            return FileResult::failure("cannot replace " + files[f].path + ": " + reason(EISDIR));
    }
    for (size_t f = 0; f < files.size(); ++f)
        if (FileResult renamed = renameOver(files[f].path, targets[f], temporaries[f]); !renamed)
            return renamed;
    return FileResult::success();
}

FileResult writeFileAtomically(const std::string& path, std::string_view contents) {
    return writeFileAtomically(path, std::vector<std::string_view>{contents});
}

FileResult writeFileAtomically(const std::string& path, const std::vector<std::string>& pieces) {
    return writeFileAtomically(path, std::vector<std::string_view>(pieces.begin(), pieces.end()));
}

} // namespace kalvex
