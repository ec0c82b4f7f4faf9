#include "formats/atomic_file.h"

#include "formats/text_scan.h"

#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <mutex>
#include <random>
#include <sys/stat.h>
#include <system_error>
#include <thread>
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

// Where the pieces of a file come from: piece(i) for i < count, in order; each is let go of
// (done(i)) once written.
struct PieceSource {
    size_t count = 0;
    std::function<std::string_view(size_t)> piece;
    std::function<void(size_t)> done = [](size_t) {
    };
};

PieceSource sourceOf(const std::vector<std::string_view>& pieces) {
    return {pieces.size(), [&pieces](size_t i) {
                return pieces[i];
            }};
}

// Pieces made on worker threads ahead of the one that writes them, at most `ahead` made and not
// yet written, so that the whole text is never held at once.
class PieceStream {
public:
    PieceStream(size_t count, const PieceMaker& make, int threads)
        : make_(make), pieces_(count), ready_(count, 0),
          ahead_(2 * static_cast<size_t>(std::max(threads, 1))) {
        const size_t workers = std::min(count, static_cast<size_t>(std::max(threads, 1)));
        // A thread the system refuses to start leaves its share to the others, or to the
        // writer, which makes a piece itself when no one else does.
        try {
            for (size_t t = 0; t < workers && workers > 1; ++t)
                workers_.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
        }
    }
    PieceStream(const PieceStream&) = delete;
    PieceStream& operator=(const PieceStream&) = delete;
    ~PieceStream() {
        {
            std::lock_guard<std::mutex> hold(lock_);
            stopping_ = true;
        }
        changed_.notify_all();
        workers_.clear(); // joins
    }

    std::string_view piece(size_t i) {
        std::unique_lock<std::mutex> hold(lock_);
        if (workers_.empty() && !ready_[i]) {
            next_ = i + 1;
            hold.unlock();
            make_(i, pieces_[i]);
            hold.lock();
            ready_[i] = 1;
        }
        changed_.wait(hold, [&] { return ready_[i] || failure_; });
        if (failure_)
            std::rethrow_exception(failure_);
        return pieces_[i];
    }

    // A written piece's buffer is made into a later one: no fresh memory (and its page faults)
    // for every piece, and no more buffers than the pieces that may wait.
    void done(size_t i) {
        std::string written;
        {
            std::lock_guard<std::mutex> hold(lock_);
            written.swap(pieces_[i]);
            written_ = i + 1;
            if (spare_.size() < ahead_) {
                written.clear();
                spare_.push_back(std::move(written));
            }
        }
        changed_.notify_all();
    }

private:
    void work() {
        std::unique_lock<std::mutex> hold(lock_);
        for (;;) {
            changed_.wait(hold, [&] {
                return stopping_ || next_ >= pieces_.size() || next_ < written_ + ahead_;
            });
            if (stopping_ || next_ >= pieces_.size())
                return;
            const size_t i = next_++;
            std::string made;
            if (!spare_.empty()) {
                made = std::move(spare_.back());
                spare_.pop_back();
            }
            hold.unlock();
            std::exception_ptr failure;
            try {
                make_(i, made);
            } catch (...) {
                failure = std::current_exception();
            }
            hold.lock();
            if (failure) {
                failure_ = failure_ ? failure_ : failure;
                stopping_ = true;
            } else {
                pieces_[i] = std::move(made);
                ready_[i] = 1;
            }
            changed_.notify_all();
        }
    }

    const PieceMaker& make_;
    std::vector<std::string> pieces_;
    std::vector<std::string> spare_; // empty buffers of written pieces
    std::vector<char> ready_;
    const size_t ahead_;
    size_t next_ = 0;    // the next piece to make
    size_t written_ = 0; // pieces written so far
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<std::jthread> workers_; // last: joined before the rest goes
};

// The contents written to a temporary beside the target, flushed and closed: all but the rename.
FileResult writeTemporary(const std::string& path, const std::string& target,
                          const PieceSource& pieces, TemporaryFile& temporary) {
    if (FileResult created = createBeside(target, path, temporary); !created)
        return created;
    int error = 0;
    // Small pieces (a group line, a count comment) are gathered, so that a model of many small
    // groups does not cost a system call for each line.
    constexpr size_t kGathered = size_t{1} << 20;
    std::string gathered;
    bool written = true;
    for (size_t i = 0; i < pieces.count && written; ++i) {
        const std::string_view piece = pieces.piece(i);
        if (gathered.size() + piece.size() > kGathered) {
            written = writeAll(temporary.fd, gathered, error);
            gathered.clear();
        }
        if (piece.size() >= kGathered)
            written = written && writeAll(temporary.fd, piece, error);
        else
            gathered += piece;
        pieces.done(i);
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

// A file of a group, from its pieces or made while written.
FileResult writeTemporary(const FileToWrite& file, const std::string& target,
                          TemporaryFile& temporary) {
    if (!file.make) {
        const std::vector<std::string_view> pieces(file.pieces.begin(), file.pieces.end());
        return writeTemporary(file.path, target, sourceOf(pieces), temporary);
    }
    PieceStream stream(file.count, file.make, file.threads);
    const PieceSource source{file.count, [&stream](size_t i) { return stream.piece(i); },
                             [&stream](size_t i) {
                                 stream.done(i);
                             }};
    return writeTemporary(file.path, target, source, temporary);
}

} // namespace

FileResult writeFileAtomically(const std::string& path,
                               const std::vector<std::string_view>& pieces) {
    const std::string target = resolvedTarget(path);
    TemporaryFile temporary;
    if (FileResult written = writeTemporary(path, target, sourceOf(pieces), temporary); !written)
        return written;
    return renameOver(path, target, temporary);
}

FileResult writeFileAtomically(const std::string& path, size_t count, const PieceMaker& make,
                               int threads) {
    const std::string target = resolvedTarget(path);
    TemporaryFile temporary;
    {
        PieceStream stream(count, make, threads);
        const PieceSource source{count, [&stream](size_t i) { return stream.piece(i); },
                                 [&stream](size_t i) {
                                     stream.done(i);
                                 }};
        if (FileResult written = writeTemporary(path, target, source, temporary); !written)
            return written;
    }
    return renameOver(path, target, temporary);
}

FileResult writeFilesAtomically(const std::vector<FileToWrite>& files) {
    std::vector<std::string> targets;
    std::vector<TemporaryFile> temporaries(files.size());
    for (size_t f = 0; f < files.size(); ++f) {
        targets.push_back(resolvedTarget(files[f].path));
        if (FileResult written = writeTemporary(files[f], targets[f], temporaries[f]); !written)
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
