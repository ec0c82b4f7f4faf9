/*
 * Reads a whole FBX document, binary or ASCII, into a tree of named nodes that carry typed
 * properties. The entry function at the end looks at the leading bytes and hands the input to one
 * of two readers, which both fill the same tree, so lookups by child name work alike on either
 * form. The binary reader walks length-prefixed records, only notes where compressed arrays lie,
 * and inflates them after the walk. The ASCII reader is a recursive descent over the text with a
 * single cursor. Both limit nesting depth, check declared sizes before allocating for them, and
 * report the first failure with a byte or line position.
 */
#include "exchange/detail/fbx_tree.h"

#include "base/parallel_for.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <fast_float/fast_float.h>
#include <zlib.h>

namespace kalvex {
namespace {

// The length is given explicitly because the magic contains a zero byte, at which a plain C string
// would stop.
constexpr std::string_view kBinaryMagic("Kaydara FBX Binary  \0", 21);
// The first record starts here: 21 bytes of magic, 2 more bytes, then the 4-byte version at offset
// 23.
constexpr size_t kBinaryHeader = 27;
// No zlib stream expands more than about 1032 times (deflate's longest match per bit).
constexpr size_t kMaxZlibRatio = 1032;

// Array values are kept as doubles: all arrays together may take this many bytes.
size_t arrayBudget(size_t fileSize) {
    // A fixed 64 MiB plus 32 bytes per file byte: a 1 MiB file may hold 96 MiB of doubles, which
    // is 12,582,912 values.
    return (size_t{1} << 26) + 32 * fileSize;
}

// Copies the bytes because values in the file have no alignment. Nothing is swapped, so the host
// must be little-endian, and nothing is checked, so the caller must first make sure that sizeof(T)
// bytes are there.
template <class T> T readLittle(const char* p) {
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// Keeps views and pointers into the input and a reference to the location text, so both must
// outlive the reader. One instance reads one file, since the array budget and the list of pending
// inflations are used up along the way.
class BinaryReader {
public:
    // From version 7500 on, the three sizes at the head of a record are 8 bytes wide instead of 4;
    // this one flag decides it for the whole file.
    BinaryReader(std::string_view bytes, const std::string& where, uint32_t version)
        : bytes_(bytes), where_(where), wide_(version >= 7500), budget_(arrayBudget(bytes.size())) {
    }

    // The compressed arrays are inflated once the tree is read, in parallel; the first that is
    // not a sound stream is reported, also when the tree failed after it. After a failure the
    // nodes being read are gone: the streams are then only checked.
    FileResult read(FbxNode& root) {
        // The streams are checked even when this failed, and a bad stream takes precedence over
        // the parse error. Passing the outcome on as `keep` matters: after a failure the
        // destination pointers may refer to freed vectors.
        const FileResult parsed = parse(root);
        if (FileResult inflated = inflateAll(static_cast<bool>(parsed)); !inflated)
            return inflated;
        return parsed;
    }

private:
    // A compressed array: where its stream is and where its values go.
    struct Inflation {
        // Points into the input bytes, not into a copy.
        const char* data = nullptr;
        // Length of the compressed stream in bytes, whereas `count` is the number of values
        // expected after inflating.
        uint32_t stored = 0;
        uint32_t count = 0;
        char type = 0;
        // Points into the value vector of the array's property, which is already sized to `count`.
        // It may be written only when the parse succeeded.
        double* values = nullptr;
        size_t at = 0; // the stream's byte offset, for the message
        // A copy of the node's name, because the message may be needed after the node itself is
        // gone.
        std::string owner;
    };

    // Reads top-level records until the null record or the end of the input. Bytes after the null
    // record are not looked at.
    FileResult parse(FbxNode& root) {
        size_t at = kBinaryHeader;
        while (at < bytes_.size()) {
            FbxNode node;
            bool end = false;
            if (FileResult read = readNode(at, bytes_.size(), 0, node, end); !read)
                return read;
            if (end)
                break;
            root.children.push_back(std::move(node));
        }
        return FileResult::success();
    }

    // Runs one job per compressed array and collects a verdict for each before any error is made,
    // so the reported array does not depend on how the threads were timed.
    FileResult inflateAll(bool keep) {
        std::vector<size_t> largestFirst(inflations_.size());
        for (size_t k = 0; k < largestFirst.size(); ++k)
            largestFirst[k] = k;
        // Sorts indices rather than the jobs, largest array first, so that a big one is not left
        // to start when the others are nearly done. The jobs themselves stay in file order for the
        // error scan below.
        std::stable_sort(largestFirst.begin(), largestFirst.end(), [&](size_t a, size_t b) {
            return inflations_[a].count > inflations_[b].count;
        });
        // One char per job: threads may write neighbouring chars at the same time, which the
        // packed bits of a vector<bool> would not allow.
        std::vector<char> sound(inflations_.size(), 0);
        forEachIndex(largestFirst.size(), defaultThreadCount(), [&](size_t k) {
            sound[largestFirst[k]] = inflate(inflations_[largestFirst[k]], keep);
        });
        for (size_t k = 0; k < inflations_.size(); ++k)
            if (!sound[k])
                return problem(inflations_[k].at, "an array of " + inflations_[k].owner +
                                                      " is not a sound zlib stream of " +
                                                      std::to_string(inflations_[k].count) +
                                                      " values");
        return FileResult::success();
    }

    // Inflates into a buffer of exactly the declared size. A stream that holds more fails in zlib,
    // and one that holds less comes back with a shorter length, so both count as unsound. With
    // `keep` false the result is dropped and `values` is never touched.
    static bool inflate(const Inflation& job, bool keep) {
        const size_t size = elementSize(job.type);
        const size_t bytes = size_t{job.count} * size;
        std::string inflated(bytes, '\0');
        uLongf length = static_cast<uLongf>(bytes);
        if (uncompress(reinterpret_cast<Bytef*>(inflated.data()), &length,
                       reinterpret_cast<const Bytef*>(job.data), job.stored) != Z_OK ||
            length != bytes)
            return false;
        if (keep)
            convert(inflated.data(), job.type, job.count, job.values);
        return true;
    }

    // Bytes per stored value: 1 for 'b', 4 for 'i' and 'f', 8 for the remaining array types 'l'
    // and 'd'.
    static size_t elementSize(char type) {
        return type == 'b' ? 1 : type == 'i' || type == 'f' ? 4 : 8;
    }

    // Widens the stored values to double. Any non-zero 'b' becomes 1, and 'l' values beyond 2^53
    // in magnitude may be rounded. `out` must have room for `count` values.
    static void convert(const char* data, char type, size_t count, double* out) {
        const size_t size = elementSize(type);
        for (size_t k = 0; k < count; ++k) {
            const char* v = data + k * size;
            switch (type) {
            case 'b':
                out[k] = *v != 0;
                break;
            case 'i':
                out[k] = readLittle<int32_t>(v);
                break;
            case 'f':
                out[k] = readLittle<float>(v);
                break;
            case 'l':
                out[k] = double(readLittle<int64_t>(v));
                break;
            default:
                out[k] = readLittle<double>(v);
            }
        }
    }

    FileResult problem(size_t at, const std::string& what) const {
        return FileResult::failure(where_ + ": not a readable FBX file: byte " +
                                   std::to_string(at) + ": " + what);
    }

    // True when `count` bytes from `at` lie before `end`. Subtracting instead of adding keeps a
    // huge 64-bit count from the file from wrapping around: with at 100 and end 120, 20 passes and
    // 21 or 2^64-1 does not.
    bool has(size_t at, size_t count, size_t end) const { return at <= end && count <= end - at; }

    // Reads a 4- or 8-byte size and moves past it. It checks no bounds; readNode has already made
    // sure that the whole record head is there.
    uint64_t word(size_t& at) {
        uint64_t value = wide_ ? readLittle<uint64_t>(bytes_.data() + at)
                               : readLittle<uint32_t>(bytes_.data() + at);
        at += wide_ ? 8 : 4;
        return value;
    }

    // One node record from `at` (advanced past it) that must end by `end`; `isEnd` for the null
    // record that closes a list.
    FileResult readNode(size_t& at, size_t end, int depth, FbxNode& node, bool& isEnd) {
        // Each level of nodes is a level of recursion, so this also bounds the stack.
        if (depth > kMaxFbxDepth)
            return problem(at, "the nodes nest more than " + std::to_string(kMaxFbxDepth) +
                                   " levels deep");
        const size_t start = at;
        // Three words and one byte for the name's length: 13 bytes in the narrow form, 25 in the
        // wide one.
        const size_t head = (wide_ ? 24 : 12) + 1;
        if (!has(at, head, end)) {
            // A file may end without the top level's null record.
            isEnd = true;
            return depth == 0 ? FileResult::success() : problem(at, "a node is cut short");
        }
        // An absolute offset from the start of the file, not a length. The next two words are the
        // number of properties and the bytes they take together.
        const uint64_t nodeEnd = word(at);
        const uint64_t count = word(at);
        const uint64_t listBytes = word(at);
        const auto nameLength = static_cast<unsigned char>(bytes_[at++]);
        if (nodeEnd == 0 && count == 0 && listBytes == 0 && nameLength == 0) {
            isEnd = true;
            return FileResult::success();
        }
        // The end must lie after the record's own start, so each node read moves the reader
        // forward, and within the parent, so a child cannot reach into its siblings. An end that
        // falls inside the head passes here but fails the name check below.
        if (nodeEnd <= start || nodeEnd > end)
            return problem(start, "a node ends outside its parent");
        if (!has(at, nameLength, nodeEnd))
            return problem(at, "a node's name runs past its end");
        node.name.assign(bytes_.data() + at, nameLength);
        at += nameLength;
        if (!has(at, listBytes, nodeEnd))
            return problem(at, "the properties of " + node.name + " run past its end");
        const size_t listEnd = at + listBytes;
        // Every property takes at least one byte.
        if (count > listBytes)
            return problem(at, node.name + " declares more properties than its bytes hold");
        // Reserving is done only after the count was compared with the list's bytes, so a false
        // count cannot ask for more entries than the file has bytes.
        node.properties.reserve(count);
        for (uint64_t p = 0; p < count; ++p) {
            FbxProperty property;
            if (FileResult read = readProperty(at, listEnd, node.name, property); !read)
                return read;
            node.properties.push_back(std::move(property));
        }
        // Goes by the declared list length, so bytes left over behind the last property are
        // skipped.
        at = listEnd;
        while (at < nodeEnd) {
            FbxNode child;
            bool childEnd = false;
            if (FileResult read = readNode(at, nodeEnd, depth + 1, child, childEnd); !read)
                return read;
            if (childEnd)
                break;
            node.children.push_back(std::move(child));
        }
        // Continues at the declared end even if the null record came earlier, so the next sibling
        // starts where the file says it does.
        at = nodeEnd;
        return FileResult::success();
    }

    // Reads the type byte and then its value. A `break` out of the switch means that the value
    // does not fit before `end` and leads to the shared message at the bottom. Whole-number types
    // fill both `integer` and `number`, so a caller can use either, while 'F' and 'D' fill only
    // `number`.
    FileResult readProperty(size_t& at, size_t end, const std::string& owner, FbxProperty& out) {
        if (!has(at, 1, end))
            return problem(at, "a property of " + owner + " is cut short");
        const char type = bytes_[at++];
        const char* p = bytes_.data() + at;
        // Checks and steps over a value of fixed size. `p` was taken before the step and still
        // points at the value's first byte.
        auto scalar = [&](size_t size) {
            if (!has(at, size, end))
                return false;
            at += size;
            return true;
        };
        switch (type) {
        case 'C':
            if (!scalar(1))
                break;
            out.integer = *p != 0;
            out.number = double(out.integer);
            return FileResult::success();
        case 'Y':
            if (!scalar(2))
                break;
            out.integer = readLittle<int16_t>(p);
            out.number = double(out.integer);
            return FileResult::success();
        case 'I':
            if (!scalar(4))
                break;
            out.integer = readLittle<int32_t>(p);
            out.number = double(out.integer);
            return FileResult::success();
        case 'L':
            if (!scalar(8))
                break;
            out.integer = readLittle<int64_t>(p);
            out.number = double(out.integer);
            return FileResult::success();
        case 'F':
            if (!scalar(4))
                break;
            out.kind = FbxProperty::Kind::Number;
            out.number = readLittle<float>(p);
            return FileResult::success();
        case 'D':
            if (!scalar(8))
                break;
            out.kind = FbxProperty::Kind::Number;
            out.number = readLittle<double>(p);
            return FileResult::success();
        // Both are a 4-byte length followed by that many raw bytes, kept as they are, embedded
        // zeros included.
        case 'S':
        case 'R': {
            if (!scalar(4))
                break;
            const uint32_t length = readLittle<uint32_t>(p);
            if (!has(at, length, end))
                break;
            out.kind = FbxProperty::Kind::Text;
            out.text.assign(bytes_.data() + at, length);
            at += length;
            return FileResult::success();
        }
        case 'f':
        case 'd':
        case 'l':
        case 'i':
        case 'b':
            return readArray(at, end, type, owner, out);
        default:
            return problem(at - 1, "a property of " + owner + " has the unknown type '" +
                                       std::string(1, type) + "'");
        }
        return problem(at, "a property of " + owner + " is cut short");
    }

    // An array starts with three 4-byte numbers: value count, encoding (0 raw, 1 zlib) and stored
    // bytes. Raw values are converted at once, while compressed ones get a buffer of the right
    // size and a job for inflateAll.
    FileResult readArray(size_t& at, size_t end, char type, const std::string& owner,
                         FbxProperty& out) {
        if (!has(at, 12, end))
            return problem(at, "an array of " + owner + " is cut short");
        const uint32_t count = readLittle<uint32_t>(bytes_.data() + at);
        const uint32_t encoding = readLittle<uint32_t>(bytes_.data() + at + 4);
        const uint32_t stored = readLittle<uint32_t>(bytes_.data() + at + 8);
        at += 12;
        const size_t size = elementSize(type);
        const size_t bytes = size_t{count} * size;
        if (!has(at, stored, end))
            return problem(at, "an array of " + owner + " runs past its node");
        // Raw data must match the declared size exactly. For zlib only the upper bound can be
        // tested before inflating: 100 stored bytes can give at most 103,200 bytes, so a count of
        // up to 12,900 doubles passes.
        if (encoding > 1 || (encoding == 0 && stored != bytes) ||
            (encoding == 1 && bytes > size_t{stored} * kMaxZlibRatio))
            return problem(at, "an array of " + owner + " declares " + std::to_string(count) +
                                   " values, more than its " + std::to_string(stored) +
                                   " bytes can hold");
        // Charged at 8 bytes per value whatever the stored type, since that is what the vector
        // takes: 1000 'b' values cost 8000 bytes. The check must come before the resize below.
        if (size_t{count} * sizeof(double) > budget_)
            return problem(at, "the arrays are larger than a file of this size can hold");
        budget_ -= size_t{count} * sizeof(double);
        const char* data = bytes_.data() + at;
        out.kind = FbxProperty::Kind::Array;
        out.values.resize(count);
        if (encoding == 1)
            inflations_.push_back({data, stored, count, type, out.values.data(), at, owner});
        else
            convert(data, type, count, out.values.data());
        at += stored;
        return FileResult::success();
    }

    std::string_view bytes_;
    const std::string& where_;
    bool wide_;
    // Bytes still free for array values, shared by all arrays of the file.
    size_t budget_;
    // The values' buffers stay where they are while the nodes holding them move.
    std::vector<Inflation> inflations_;
};

// The ASCII form: "Name: value, value, ... { children }", ';' comments, arrays as
// "*N { a: v, v, ... }". Values go on over line ends after a comma.
class TextReader {
public:
    TextReader(std::string_view text, const std::string& where) : text_(text), where_(where) {}

    // readList also stops at a '}', which at the top level has no partner, so anything left over
    // here is an error.
    FileResult read(FbxNode& root) {
        if (FileResult read = readList(root, 0); !read)
            return read;
        skipSpace();
        if (at_ < text_.size())
            return problem("'}' without an opening '{'");
        return FileResult::success();
    }

private:
    FileResult problem(const std::string& what) const {
        return FileResult::failure(where_ + ": not a readable FBX file: line " +
                                   std::to_string(line_) + ": " + what);
    }

    // Skips white space and comments; true when a line end was passed.
    bool skipSpace() {
        bool newline = false;
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (c == '\n') {
                ++line_;
                newline = true;
                ++at_;
            } else if (c == ' ' || c == '\t' || c == '\r') {
                ++at_;
            } else if (c == ';') {
                // Stops in front of the line end, so the loop above counts it and a comment still
                // ends its line.
                while (at_ < text_.size() && text_[at_] != '\n')
                    ++at_;
            } else {
                break;
            }
        }
        return newline;
    }

    // Covers names, bare words and numbers alike; the signs and the dot let "-1.5e+3" be taken as
    // one word.
    static bool wordChar(char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '|' || c == '-' || c == '+' || c == '.';
    }

    // Nodes until '}' or the end; the '}' is left for the caller.
    FileResult readList(FbxNode& parent, int depth) {
        if (depth > kMaxFbxDepth)
            return problem("the nodes nest more than " + std::to_string(kMaxFbxDepth) +
                           " levels deep");
        while (true) {
            skipSpace();
            if (at_ >= text_.size() || text_[at_] == '}')
                return FileResult::success();
            const size_t start = at_;
            while (at_ < text_.size() && wordChar(text_[at_]))
                ++at_;
            if (at_ == start || at_ >= text_.size() || text_[at_] != ':')
                return problem("a node name followed by ':' was expected");
            FbxNode node;
            node.name.assign(text_.substr(start, at_ - start));
            ++at_;
            if (FileResult read = readNode(node, depth); !read)
                return read;
            parent.children.push_back(std::move(node));
        }
    }

    // Reads what follows "Name:". In "A: 1,2" the comma sets `afterComma`, so the 2 belongs to A
    // even on the next line; after the 2 a line end without a comma closes the node. The cursor
    // then already stands at the next name, ready for readList.
    FileResult readNode(FbxNode& node, int depth) {
        bool afterComma = true; // the first value may follow on the same line only
        bool first = true;
        int64_t declared = -1; // "*N"
        while (true) {
            const bool newline = skipSpace();
            if (at_ >= text_.size())
                return FileResult::success();
            const char c = text_[at_];
            // Tested before the line-end rules, so a '{' on a line of its own still opens this
            // node's body.
            if (c == '{') {
                ++at_;
                if (declared >= 0)
                    return readArrayBody(node, declared);
                if (FileResult read = readList(node, depth + 1); !read)
                    return read;
                if (at_ >= text_.size())
                    return problem("the file ends inside " + node.name + " { ... }");
                ++at_; // '}'
                return FileResult::success();
            }
            // A second value without a comma also ends the node: in "A: 1 B: 2" the B is left to
            // readList as the next name.
            if (c == '}' || (newline && !afterComma) || (!first && !afterComma && c != ','))
                return FileResult::success();
            if (c == ',') {
                if (afterComma && !first)
                    return problem("two commas in the values of " + node.name);
                ++at_;
                afterComma = true;
                continue;
            }
            if (newline && first)
                return FileResult::success(); // a node without values
            if (c == '*') {
                ++at_;
                const size_t start = at_;
                while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9')
                    ++at_;
                // Fails on an empty digit run as well as on a number too large for 64 bits, so
                // `declared` is never negative after a '*'.
                if (std::from_chars(text_.data() + start, text_.data() + at_, declared).ec !=
                    std::errc())
                    return problem("an array size of " + node.name + " is not a number");
            } else if (FileResult read = readValue(node); !read) {
                return read;
            }
            first = false;
            afterComma = false;
        }
    }

    // Adds one property and tells its kind from the spelling: "12" is an integer that also fills
    // `number`, "1.5" and "1e5" are numbers, "T" is text.
    FileResult readValue(FbxNode& node) {
        FbxProperty property;
        if (text_[at_] == '"') {
            const size_t close = text_.find('"', at_ + 1);
            if (close == std::string_view::npos)
                return problem("a string of " + node.name + " is not closed");
            property.kind = FbxProperty::Kind::Text;
            property.text.assign(text_.substr(at_ + 1, close - at_ - 1));
            // A string may run over several lines; skipSpace never sees those line ends, so they
            // are counted here to keep later messages right.
            for (char c : property.text)
                line_ += c == '\n';
            at_ = close + 1;
            node.properties.push_back(std::move(property));
            return FileResult::success();
        }
        const size_t start = at_;
        while (at_ < text_.size() && wordChar(text_[at_]))
            ++at_;
        if (at_ == start)
            return problem("an unexpected character '" + std::string(1, text_[at_]) + "' in " +
                           node.name);
        const std::string_view word = text_.substr(start, at_ - start);
        const char* begin = word.data();
        const char* end = word.data() + word.size();
        if (word.find_first_of(".eE") == std::string_view::npos &&
            std::from_chars(begin, end, property.integer).ptr == end) {
            // The kind is left at its initial value, as the binary reader does for whole numbers.
            property.number = double(property.integer);
        } else if (fast_float::from_chars(begin, end, property.number).ptr == end &&
                   (word[0] == '-' || word[0] == '+' || word[0] == '.' ||
                    (word[0] >= '0' && word[0] <= '9'))) {
            property.kind = FbxProperty::Kind::Number;
        } else {
            property.kind = FbxProperty::Kind::Text; // a bare word such as T or Y
            property.text.assign(word);
        }
        node.properties.push_back(std::move(property));
        return FileResult::success();
    }

    // The body of "Name: *N { a: v, v, ... }" after its '{', read straight into one array
    // property of the N values (a property per value would take ten times the memory).
    FileResult readArrayBody(FbxNode& node, int64_t declared) {
        FbxProperty array;
        array.kind = FbxProperty::Kind::Array;
        skipSpace();
        // Without "a:" the body must be empty, which matches only a declared size of 0.
        if (text_.substr(at_, 2) == "a:") {
            at_ += 2;
            // Every value takes two characters at least, with its comma.
            array.values.reserve(static_cast<size_t>(std::min<int64_t>(
                std::max<int64_t>(declared, 0), int64_t((text_.size() - at_) / 2 + 1))));
            skipSpace();
            while (at_ < text_.size() && text_[at_] != '}') {
                // The number parser does not skip white space itself, and values may go on over
                // line ends.
                skipSpace();
                const char* begin = text_.data() + at_;
                const char* end = text_.data() + text_.size();
                double value = 0;
                const auto parsed = fast_float::from_chars(begin, end, value);
                if (parsed.ec != std::errc() || parsed.ptr == begin)
                    return problem("an array of " + node.name +
                                   " holds a value that is not a number");
                array.values.push_back(value);
                at_ += static_cast<size_t>(parsed.ptr - begin);
                skipSpace();
                if (at_ < text_.size() && text_[at_] == ',') {
                    ++at_;
                    continue;
                }
                break;
            }
            skipSpace();
        }
        if (at_ >= text_.size() || text_[at_] != '}')
            return problem("the array of " + node.name + " does not end with '}'");
        ++at_;
        // The declared size is only a promise up to here; a mismatch either way fails, so callers
        // can rely on the array being complete.
        if (static_cast<uint64_t>(declared) != array.values.size())
            return problem(node.name + " declares " + std::to_string(declared) +
                           " values but holds " + std::to_string(array.values.size()));
        // The array replaces any values read before it and so becomes the first property, which is
        // where FbxNode::array looks.
        node.properties.clear();
        node.properties.push_back(std::move(array));
        return FileResult::success();
    }

    std::string_view text_;
    const std::string& where_;
    size_t at_ = 0;
    // Counted from 1 and used only for messages.
    size_t line_ = 1;
};

// The ASCII form has no fixed place for the version, so it is taken from the parsed tree; 0 means
// that the node or its value is absent.
uint32_t textVersion(const FbxNode& root) {
    if (const FbxNode* header = root.child("FBXHeaderExtension"))
        if (const FbxNode* version = header->child("FBXVersion"))
            if (!version->properties.empty())
                return static_cast<uint32_t>(version->properties[0].integer);
    return 0;
}

} // namespace

// Returns the first child of that name, or null. The pointer leads into `children` and is invalid
// once that vector grows or is destroyed.
const FbxNode* FbxNode::child(std::string_view childName) const {
    for (const FbxNode& node : children)
        if (node.name == childName)
            return &node;
    return nullptr;
}

// Returns null unless the child's first property is an array, so a missing child and one with a
// scalar look the same to the caller. The result points into the tree.
const std::vector<double>* FbxNode::array(std::string_view childName) const {
    const FbxNode* node = child(childName);
    if (!node || node->properties.empty() || node->properties[0].kind != FbxProperty::Kind::Array)
        return nullptr;
    return &node->properties[0].values;
}

// Anything without the binary magic is read as text, so empty input succeeds with an empty tree
// and version 0. `out` is reset first, but after a failure it may hold the top-level nodes read
// until then.
FileResult readFbxTree(std::string_view bytes, const std::string& where, FbxTree& out) {
    out = FbxTree{};
    if (bytes.substr(0, kBinaryMagic.size()) == kBinaryMagic) {
        if (bytes.size() < kBinaryHeader)
            return FileResult::failure(where +
                                       ": not a readable FBX file: the header is cut short");
        out.binary = true;
        // Set before reading, since the version decides the width of the record sizes.
        out.version = readLittle<uint32_t>(bytes.data() + 23);
        return BinaryReader(bytes, where, out.version).read(out.root);
    }
    FileResult read = TextReader(bytes, where).read(out.root);
    if (read)
        out.version = textVersion(out.root);
    return read;
}

} // namespace kalvex
