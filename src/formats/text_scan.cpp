#include "formats/text_scan.h"

#include "base/parallel_for.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fast_float/fast_float.h>
#include <fcntl.h>
#include <limits>
#include <locale.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace kalvex {
namespace {

bool isSeparator(char c) {
    return c == ',' || c == ' ' || c == '\r' || c == '\n' || c == '\t';
}

// White space as the C library's scanning skips it ("C" locale isspace).
bool isCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

const char* skipCSpace(const char* p, const char* end) {
    while (p < end && isCSpace(*p))
        ++p;
    return p;
}

// Runs the C library's scanning in the "C" locale whatever the program's locale (Qt sets the
// user's), so that the decimal point is always '.'.
class CLocaleScope {
public:
    CLocaleScope() : locale_(newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr))) {
        if (locale_)
            previous_ = uselocale(locale_);
    }
    ~CLocaleScope() {
        if (locale_) {
            uselocale(previous_);
            freelocale(locale_);
        }
    }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t locale_;
    locale_t previous_ = LC_GLOBAL_LOCALE;
};

// A NUL-terminated copy of the number-shaped front of [p, end): no number the C library reads
// goes past white space.
std::string frontWord(const char* p, const char* end) {
    const char* q = p;
    while (q < end && !isCSpace(*q))
        ++q;
    return std::string(p, q);
}

// The decimal forms that fast_float reads exactly as the C library does: an optional '-', then a
// digit, or a point and a digit. A following 'e' or 'x' may be an exponent or hexadecimal prefix
// that the C library treats its own way ("1e" is consumed whole, "0x1p3" is hexadecimal).
bool isPlainDecimal(const char* p, const char* end) {
    if (p < end && *p == '-')
        ++p;
    return p < end && (isDigit(*p) || (*p == '.' && p + 1 < end && isDigit(p[1])));
}

bool endsPlainly(const char* p, const char* end) {
    return p == end || (*p != 'e' && *p != 'E' && *p != 'x' && *p != 'X');
}

// One "%f" conversion at p (white space already skipped). Returns the bytes consumed, 0 when
// nothing converts.
size_t scanOneFloat(const char* p, const char* end, float& value) {
    if (p == end)
        return 0;
    if (isPlainDecimal(p, end)) {
        float parsed = 0.0f;
        auto result = fast_float::from_chars(p, end, parsed);
        if (result.ec == std::errc() && endsPlainly(result.ptr, end)) {
            value = parsed;
            return static_cast<size_t>(result.ptr - p);
        }
    }
    // Signs, hexadecimal, inf/nan, incomplete exponents, out-of-range values: the C library.
    std::string word = frontWord(p, end);
    if (word.empty())
        return 0;
    CLocaleScope cLocale;
    float parsed = 0.0f;
    int consumed = 0;
    if (std::sscanf(word.c_str(), "%f%n", &parsed, &consumed) != 1)
        return 0;
    value = parsed;
    return static_cast<size_t>(consumed);
}

} // namespace

bool LineReader::next(TextLine& line) {
    if (position_ >= buffer_.size())
        return false;
    const char* begin = buffer_.data() + position_;
    size_t left = buffer_.size() - position_;
    const void* newline = std::memchr(begin, '\n', left);
    size_t length = newline ? static_cast<size_t>(static_cast<const char*>(newline) - begin) : left;
    position_ += newline ? length + 1 : length;
    if (newline && length > 0 && begin[length - 1] == '\r')
        --length;
    if (hasNul_)
        if (const void* nul = std::memchr(begin, '\0', length))
            length = static_cast<size_t>(static_cast<const char*>(nul) - begin);
    line.text = std::string_view(begin, length);
    line.number = ++number_;
    return true;
}

std::string_view plainLines(std::string_view text, std::string& storage) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    // Only the first line is looked at: a file of LF or CR LF line ends costs no pass of its own.
    const size_t lf = text.find('\n');
    const size_t cr = text.substr(0, lf).find('\r');
    if (cr == std::string_view::npos || (cr + 1 < text.size() && text[cr + 1] == '\n'))
        return text;
    storage.assign(text);
    for (size_t i = cr; i < storage.size(); ++i)
        if (storage[i] == '\r' && (i + 1 == storage.size() || storage[i + 1] != '\n'))
            storage[i] = '\n';
    return storage;
}

Statement splitStatement(std::string_view line) {
    size_t begin = 0;
    while (begin < line.size() && isSeparator(line[begin]))
        ++begin;
    if (begin == line.size())
        return {};
    size_t end = begin;
    while (end < line.size() && !isSeparator(line[end]))
        ++end;
    Statement statement;
    statement.keyword = line.substr(begin, end - begin);
    if (end < line.size())
        statement.tail = line.substr(end + 1);
    return statement;
}

std::string_view statementName(const Statement& statement) {
    std::string_view tail = statement.tail;
    size_t begin = 0;
    while (begin < tail.size() && (tail[begin] == '\r' || tail[begin] == '\n'))
        ++begin;
    size_t end = begin;
    while (end < tail.size() && tail[end] != '\r' && tail[end] != '\n')
        ++end;
    return tail.substr(begin, end - begin);
}

std::string_view nextToken(std::string_view& text) {
    size_t begin = 0;
    while (begin < text.size() && isSeparator(text[begin]))
        ++begin;
    size_t end = begin;
    while (end < text.size() && !isSeparator(text[end]))
        ++end;
    std::string_view token = text.substr(begin, end - begin);
    text.remove_prefix(end);
    return token;
}

int scanFloats(std::string_view text, float* out, int max) {
    const char* p = text.data();
    const char* end = p + text.size();
    int count = 0;
    while (count < max) {
        p = skipCSpace(p, end);
        size_t used = scanOneFloat(p, end, out[count]);
        if (used == 0)
            break;
        p += used;
        ++count;
    }
    return count;
}

int scanNameFloats(std::string_view tail, float* out, int max) {
    const char* p = tail.data();
    const char* end = p + tail.size();
    while (p < end && (*p == '\r' || *p == '\n'))
        ++p;
    int count = 0;
    while (count < max) {
        // The name ends at a CR or LF; a number never runs across one (it is white space).
        while (p < end && isCSpace(*p) && *p != '\r' && *p != '\n')
            ++p;
        if (p == end || *p == '\r' || *p == '\n')
            break;
        size_t used = scanOneFloat(p, end, out[count]);
        if (used == 0)
            break;
        p += used;
        ++count;
    }
    return count;
}

bool consumeIntSlowly(std::string_view& text, int32_t& value) {
    const char* p = skipCSpace(text.data(), text.data() + text.size());
    const char* end = text.data() + text.size();
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) {
        negative = *p == '-';
        ++p;
    }
    if (p == end || !isDigit(*p))
        return false;
    // The C library converts to a saturated 64-bit long and stores its low 32 bits. Eighteen
    // digits cannot overflow; only longer numbers need the saturating steps.
    const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    uint64_t magnitude = 0;
    const char* quickEnd = end - p > 18 ? p + 18 : end;
    for (; p < quickEnd && isDigit(*p); ++p)
        magnitude = magnitude * 10 + static_cast<uint64_t>(*p - '0');
    for (; p < end && isDigit(*p); ++p) {
        uint64_t digit = static_cast<uint64_t>(*p - '0');
        magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
    }
    uint64_t bits = negative ? uint64_t{0} - magnitude : magnitude;
    value = static_cast<int32_t>(static_cast<uint32_t>(bits));
    text.remove_prefix(static_cast<size_t>(p - text.data()));
    return true;
}

bool scanInt(std::string_view text, int32_t& value) {
    return consumeInt(text, value);
}

double scanDouble(std::string_view text) {
    const char* end = text.data() + text.size();
    const char* p = skipCSpace(text.data(), end);
    if (isPlainDecimal(p, end)) {
        double parsed = 0.0;
        auto result = fast_float::from_chars(p, end, parsed);
        if (result.ec == std::errc() && endsPlainly(result.ptr, end))
            return parsed;
    }
    std::string word = frontWord(p, end);
    CLocaleScope cLocale;
    return std::strtod(word.c_str(), nullptr);
}

namespace {

std::string reasonOf(int error) {
    return std::generic_category().message(error);
}

} // namespace

int openRegularFile(const std::string& path, std::string& error) {
    // Non-blocking, so that a FIFO or a device cannot hold the open; only a regular file is read
    // (a FIFO never ends, /dev/zero never stops growing).
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = "cannot open " + path + ": " + reasonOf(errno);
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        error = S_ISDIR(info.st_mode) ? "cannot read " + path + ": " + reasonOf(EISDIR)
                                      : path + " is not a regular file";
        return -1;
    }
    // Reads of a regular file never block; the flag is cleared for the reads' sake all the same.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

std::optional<float> scanFiniteFloat(std::string_view text) {
    const char* end = text.data() + text.size();
    const std::string word = frontWord(skipCSpace(text.data(), end), end);
    double value = 0.0;
    const char* stop = word.c_str();
    {
        CLocaleScope cLocale;
        char* after = nullptr;
        value = std::strtod(word.c_str(), &after);
        stop = after;
    }
    if (stop == word.c_str() || !(std::fabs(value) <= std::numeric_limits<float>::max()))
        return std::nullopt;
    return static_cast<float>(value);
}

FileResult readWholeFile(const std::string& path, std::string& contents) {
    std::string error;
    int fd = openRegularFile(path, error);
    if (fd < 0)
        return FileResult::failure(error);
    struct stat info {};
    size_t capacity = 4096;
    if (::fstat(fd, &info) == 0)
        capacity = static_cast<size_t>(info.st_size) + 1; // +1: the end shows without a resize
    contents.clear();
    contents.reserve(capacity);
    prefaultForWriting(contents.data(), contents.capacity());
    contents.resize(capacity);
    size_t used = 0;
    for (;;) {
        if (used == contents.size())
            contents.resize(contents.size() * 2);
        ssize_t got = ::read(fd, contents.data() + used, contents.size() - used);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            int failure = errno;
            ::close(fd);
            contents.clear();
            return FileResult::failure("cannot read " + path + ": " + reasonOf(failure));
        }
        if (got == 0)
            break;
        used += static_cast<size_t>(got);
    }
    ::close(fd);
    contents.resize(used);
    return FileResult::success();
}

namespace {

// Reads [offset, offset + length) of the file; the error number, or -1 when the file ended first.
// (The kernel maps the fresh pages as it copies; mapping them first only costs more here.)
int readSlice(int fd, char* into, size_t length, off_t offset) {
    while (length > 0) {
        ssize_t got = ::pread(fd, into, length, offset);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (got == 0)
            return -1;
        into += got;
        length -= static_cast<size_t>(got);
        offset += got;
    }
    return 0;
}

} // namespace

FileResult readWholeFile(const std::string& path, FileBytes& contents, int threads) {
    constexpr size_t kSliceBytes = size_t{8} << 20;
    contents = {};
    std::string error;
    int fd = openRegularFile(path, error);
    if (fd < 0)
        return FileResult::failure(error);
    struct stat info {};
    bool regular = ::fstat(fd, &info) == 0;
    auto size = regular ? static_cast<size_t>(info.st_size) : 0;
    size_t slices = std::min<size_t>(static_cast<size_t>(std::max(threads, 1)),
                                     (size + kSliceBytes - 1) / kSliceBytes);
    int outcome = -1;
    if (regular && slices > 0) {
        contents.data.reset(new char[size]);
        contents.size = size;
        std::vector<int> outcomes(slices, 0);
        auto work = [&](size_t slice) {
            size_t begin = size / slices * slice;
            size_t end = slice + 1 == slices ? size : size / slices * (slice + 1);
            outcomes[slice] =
                readSlice(fd, contents.data.get() + begin, end - begin, static_cast<off_t>(begin));
        };
        forEachIndex(slices, static_cast<int>(slices), work);
        outcome = 0;
        for (int sliceOutcome : outcomes)
            if (sliceOutcome != 0)
                outcome = outcome > 0 ? outcome : sliceOutcome;
    }
    ::close(fd);
    if (outcome > 0) {
        contents = {};
        return FileResult::failure("cannot read " + path + ": " +
                                   std::generic_category().message(outcome));
    }
    if (outcome == 0)
        return FileResult::success();
    // Small, or it became shorter while it was read: one plain read.
    std::string text;
    FileResult read = readWholeFile(path, text);
    contents = {};
    if (!read)
        return read;
    contents.data.reset(new char[text.size()]);
    contents.size = text.size();
    std::memcpy(contents.data.get(), text.data(), text.size());
    return read;
}

void prefaultForWriting(void* data, size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + page - 1) & ~(page - 1);
    uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(page - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
    (void)data;
    (void)bytes;
#endif
}

std::string_view fileNamePart(std::string_view path) {
    size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view folderPart(std::string_view path) {
    size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
}

} // namespace kalvex
