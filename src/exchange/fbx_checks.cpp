/*
 * Scans the raw bytes of an FBX file without building a tree and refuses three things: nesting
 * beyond kMaxFbxDepth, arrays that declare more values than their bytes can yield, and models
 * linked in a ring. The leading magic decides between the binary and the text scan. Both keep a
 * stack of the open scopes and hand finished elements to their note(), which collects model ids
 * and object links in a ModelLinks. The ring is looked for after the walk has reached its end,
 * because links and models may come in either order.
 */
#include "exchange/fbx_checks.h"

#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace kalvex {
namespace {

// The length is given explicitly because the literal ends in a NUL of its own: 20 characters and
// that byte. A view made from the pointer alone would stop before it.
constexpr std::string_view kBinaryMagic{"Kaydara FBX Binary  \0", 21};
// The most a zlib stream can expand, with room for its header.
constexpr uint64_t kZlibRatio = 1032;
constexpr uint64_t kZlibSlack = 64;

// Parent links between models, by their ids as written; a cycle is refused.
class ModelLinks {
public:
    // A repeated id keeps its first entry, so it counts as one model.
    void addModel(const std::string& id) { models_.emplace(id, false); }
    // Links are kept as written, whatever they join; hasCycle() drops those whose ends are not
    // both models.
    void addLink(const std::string& child, const std::string& parent) {
        links_.emplace_back(child, parent);
    }

    bool hasCycle() const {
        // Kahn's order over the links between models: what cannot be ordered lies on a cycle or
        // above one.
        std::unordered_map<std::string, size_t> index;
        // Gives the ids consecutive numbers in the map's own order, which is arbitrary; they only
        // have to be distinct to index the two vectors below.
        for (const auto& [id, unused] : models_)
            index.emplace(id, index.size());
        std::vector<std::vector<size_t>> parents(index.size());
        std::vector<size_t> children(index.size(), 0);
        // A link with an end that is no model, such as a geometry under a model or a model under
        // the scene root, cannot close a ring of models and is left out.
        for (const auto& [child, parent] : links_) {
            auto c = index.find(child), p = index.find(parent);
            if (c == index.end() || p == index.end())
                continue;
            parents[c->second].push_back(p->second);
            // A link written twice is counted twice here and also stands twice in `parents`, so
            // the loop below takes both off again.
            ++children[p->second];
        }
        std::vector<size_t> ready;
        for (size_t m = 0; m < children.size(); ++m)
            if (children[m] == 0)
                ready.push_back(m);
        size_t ordered = 0;
        // Removes models without remaining children and thereby frees their parents. With A under
        // B, A goes first, then B, and 2 of 2 are ordered. With A under B and B under A neither
        // starts ready, so 0 of 2 are ordered and a cycle is reported.
        while (!ready.empty()) {
            const size_t m = ready.back();
            ready.pop_back();
            ++ordered;
            for (size_t p : parents[m])
                if (--children[p] == 0)
                    ready.push_back(p);
        }
        return ordered < index.size();
    }

private:
    std::unordered_map<std::string, bool> models_;
    std::vector<std::pair<std::string, std::string>> links_;
};

std::string cycleMessage(const std::string& where) {
    return where + ": the models' parent links form a cycle (a model is its own ancestor)";
}

std::string depthMessage(const std::string& where) {
    return where + ": the FBX nodes nest deeper than " + std::to_string(kMaxFbxDepth) + " levels";
}

// ---- binary ----

class BinaryScan {
public:
    BinaryScan(std::string_view bytes, const std::string& where) : bytes_(bytes), where_(where) {}

    // Walks the node records with a stack of its own instead of recursion, so that deep nesting
    // costs heap and not call stack until the limit refuses it.
    FileResult run() {
        // The version occupies bytes 23 to 26 and the first node starts at 27; anything shorter
        // holds no node to check.
        if (bytes_.size() < 27)
            return FileResult::success();
        const uint32_t version = u32(23);
        // From version 7500 on, the three lengths at the head of a record are 64-bit. With the
        // byte for the name's length that makes 3 * 8 + 1 = 25 bytes, before it 3 * 4 + 1 = 13.
        wide_ = version >= 7500;
        const uint64_t header = wide_ ? 25 : 13;
        std::vector<uint64_t> ends;     // of the open nodes
        std::vector<std::string> names; // of the open nodes
        uint64_t at = 27;
        for (;;) {
            // A node may reach no further than the end of the node around it, or the end of the
            // file at top level.
            const uint64_t limit = ends.empty() ? bytes_.size() : ends.back();
            // Too little room for another record closes the scope even when no null record did.
            if (at + header > limit) {
                if (ends.empty())
                    break;
                at = ends.back();
                ends.pop_back();
                names.pop_back();
                continue;
            }
            // The second of the three words, the number of properties, is not needed: the
            // properties are walked by their length in bytes.
            const uint64_t end = word(at), propertyBytes = word(at + (wide_ ? 16 : 8));
            const uint64_t nameLength = static_cast<unsigned char>(bytes_[at + header - 1]);
            if (end == 0) { // the null record that closes a list
                if (ends.empty())
                    break;
                // Continues at the end the parent declared, not just behind the null record, so
                // that the position agrees with the parent's own length.
                at = ends.back();
                ends.pop_back();
                names.pop_back();
                continue;
            }
            const uint64_t properties = at + header + nameLength;
            // The order of the tests matters: `end - properties` cannot wrap once `properties >
            // end` is excluded. As `end` then lies beyond the header, the walk moves forward with
            // each node it reads.
            if (end > limit || properties > end || propertyBytes > end - properties)
                return FileResult::success(); // broken lengths: the reader says so
            const std::string name(bytes_.substr(at + header, nameLength));
            Element element{name, {}};
            if (FileResult checked =
                    readProperties(properties, properties + propertyBytes, name, element);
                !checked)
                return checked;
            // Called before the node's own name is pushed, so `names` holds just the scopes around
            // it.
            note(names, element);
            const uint64_t children = properties + propertyBytes;
            // What is left between the properties and the end of the node is its list of children.
            if (children < end) {
                ends.push_back(end);
                names.push_back(name);
                // The 257th open scope is refused. Nodes without children are not pushed and do
                // not count.
                if (ends.size() > kMaxFbxDepth)
                    return FileResult::failure(depthMessage(where_));
                at = children;
            } else {
                at = end;
            }
        }
        if (links_.hasCycle())
            return FileResult::failure(cycleMessage(where_));
        return FileResult::success();
    }

private:
    struct Element {
        std::string name;
        std::vector<std::string> values; // the first few that are ids or names
    };

    // Copies the bytes because a record can start at an address unfit for a direct 32-bit read.
    // The callers check that the bytes exist.
    uint32_t u32(uint64_t at) const {
        uint32_t v;
        std::memcpy(&v, bytes_.data() + at, sizeof v);
        return v;
    }
    uint64_t u64(uint64_t at) const {
        uint64_t v;
        std::memcpy(&v, bytes_.data() + at, sizeof v);
        return v;
    }
    uint64_t word(uint64_t at) const { return wide_ ? u64(at) : u32(at); }

    // Reads the property list for array sizes and for the first ids and names. A property that
    // does not fit, or an unknown type, ends this list without an error, and run() goes on by the
    // node's own lengths.
    FileResult readProperties(uint64_t at, uint64_t end, const std::string& node,
                              Element& element) {
        while (at < end) {
            const char type = bytes_[at++];
            auto fixed = [&](uint64_t size) {
                if (size > end - at)
                    return false;
                // 64-bit ids are turned into decimal text so that they can stand in one list with
                // the strings and be compared as such.
                if (type == 'L' && element.values.size() < 3)
                    element.values.push_back(std::to_string(static_cast<int64_t>(u64(at))));
                at += size;
                return true;
            };
            switch (type) {
            case 'C':
                if (!fixed(1))
                    return FileResult::success();
                break;
            case 'Y':
                if (!fixed(2))
                    return FileResult::success();
                break;
            case 'I':
            case 'F':
                if (!fixed(4))
                    return FileResult::success();
                break;
            case 'D':
            case 'L':
                if (!fixed(8))
                    return FileResult::success();
                break;
            case 'S':
            case 'R': {
                // The first test keeps `end - at - 4` from wrapping below zero.
                if (end - at < 4 || u32(at) > end - at - 4)
                    return FileResult::success();
                const uint32_t length = u32(at);
                if (type == 'S' && element.values.size() < 3)
                    element.values.emplace_back(bytes_.substr(at + 4, length));
                at += 4 + length;
                break;
            }
            case 'f':
            case 'i':
            case 'd':
            case 'l':
            case 'b': {
                if (end - at < 12)
                    return FileResult::success();
                const uint64_t count = u32(at), encoding = u32(at + 4), stored = u32(at + 8);
                const uint64_t size = type == 'b' ? 1 : type == 'f' || type == 'i' ? 4 : 8;
                // For 100 stored bytes, an uncompressed array can hold 12 doubles; a compressed
                // one can expand to 100 * 1032 + 64 = 103264 bytes, or 12908 doubles. The factors
                // come from 32-bit words but are multiplied in 64 bits, so neither product
                // overflows.
                const uint64_t most = encoding == 0 ? stored : stored * kZlibRatio + kZlibSlack;
                if (count * size > most)
                    return FileResult::failure(where_ + ": an array of node " + node +
                                               " declares " + std::to_string(count) +
                                               " values, more than its " + std::to_string(stored) +
                                               " bytes can hold");
                if (stored > end - at - 12)
                    return FileResult::success();
                at += 12 + stored;
                break;
            }
            default:
                return FileResult::success(); // unknown: the reader says so
            }
        }
        return FileResult::success();
    }

    // Looks only at direct children of a top-level node. In a connection the values are the kind,
    // the child and the parent: "OO", 5, 7 puts 5 below 7.
    void note(const std::vector<std::string>& scopes, const Element& element) {
        if (scopes.size() != 1)
            return;
        if (scopes[0] == "Objects" && element.name == "Model" && !element.values.empty())
            links_.addModel(element.values[0]);
        else if (scopes[0] == "Connections" && element.name == "C" && element.values.size() >= 3 &&
                 element.values[0] == "OO")
            links_.addLink(element.values[1], element.values[2]);
    }

    std::string_view bytes_;
    // A reference: the caller's string must outlive the scan.
    const std::string& where_;
    bool wide_ = false;
    ModelLinks links_;
};

// ---- text ----

class TextScan {
public:
    TextScan(std::string_view text, const std::string& where) : text_(text), where_(where) {}

    // Splits the text into keys, values and braces. An element is complete when a brace, the next
    // key or the end of the text follows, and that is when it is noted; clearing the key
    // afterwards keeps it from being noted twice.
    FileResult run() {
        std::vector<std::string> scopes;
        std::string key;                 // of the element being read
        std::vector<std::string> values; // its first few values
        size_t i = 0;
        const size_t n = text_.size();
        while (i < n) {
            const char c = text_[i];
            if (c == ';') {
                while (i < n && text_[i] != '\n')
                    ++i;
            } else if (c == '"') {
                // A string is taken whole, so braces, colons and semicolons inside it are not
                // structure. One that is not closed runs to the end of the text.
                const size_t close = text_.find('"', i + 1);
                const size_t end = close == std::string_view::npos ? n : close;
                // Three values are enough for a connection's kind, child and parent; the rest of a
                // long array is passed over without being stored.
                if (values.size() < 3)
                    values.emplace_back(text_.substr(i + 1, end - i - 1));
                i = end + 1;
            } else if (c == '{') {
                note(scopes, key, values);
                scopes.push_back(key);
                if (scopes.size() > kMaxFbxDepth)
                    return FileResult::failure(depthMessage(where_));
                key.clear();
                values.clear();
                ++i;
            } else if (c == '}') {
                note(scopes, key, values);
                // A closing brace with no open scope is ignored.
                if (!scopes.empty())
                    scopes.pop_back();
                key.clear();
                values.clear();
                ++i;
            } else if (c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                ++i;
            } else {
                size_t end = i;
                while (end < n && !isBreak(text_[end]))
                    ++end;
                // Only a colon without a word before it gets here with nothing read; one character
                // is consumed so that the loop moves on.
                if (end == i)
                    end = i + 1;
                std::string_view word = text_.substr(i, end - i);
                // A word directly followed by a colon is the key of a new element, which completes
                // the one before.
                if (end < n && text_[end] == ':') {
                    note(scopes, key, values);
                    key = std::string(word);
                    values.clear();
                    ++end;
                } else if (word.size() > 1 && word[0] == '*') {
                    if (FileResult fits = checkCount(word); !fits)
                        return fits;
                } else if (values.size() < 3) {
                    values.emplace_back(word);
                }
                i = end;
            }
        }
        note(scopes, key, values);
        if (links_.hasCycle())
            return FileResult::failure(cycleMessage(where_));
        return FileResult::success();
    }

private:
    static bool isBreak(char c) {
        return c == ',' || c == ':' || c == '{' || c == '}' || c == '"' || c == ';' || c == ' ' ||
               c == '\t' || c == '\r' || c == '\n';
    }

    // "*N" before an array: N values need at least N bytes of the file.
    FileResult checkCount(std::string_view word) const {
        uint64_t count = 0;
        for (size_t k = 1; k < word.size(); ++k) {
            if (word[k] < '0' || word[k] > '9')
                return FileResult::success();
            // The comparison after each digit also keeps the product from overflowing, however
            // long the number is. In a file of 300 bytes, "*500" goes 5, 50, 500 and is refused at
            // the last digit.
            count = count * 10 + static_cast<uint64_t>(word[k] - '0');
            if (count > text_.size())
                return FileResult::failure(where_ + ": an array declares " +
                                           std::string(word.substr(1)) +
                                           " values, more than the file can hold");
        }
        return FileResult::success();
    }

    // Ids are compared as text here too, so a bare number and a quoted name both serve, as long as
    // the model and its links write it alike.
    void note(const std::vector<std::string>& scopes, const std::string& key,
              const std::vector<std::string>& values) {
        if (scopes.size() != 1 || key.empty())
            return;
        if (scopes[0] == "Objects" && key == "Model" && !values.empty())
            links_.addModel(values[0]);
        else if (scopes[0] == "Connections" && (key == "C" || key == "Connect") &&
                 values.size() >= 3 && values[0] == "OO")
            links_.addLink(values[1], values[2]);
    }

    std::string_view text_;
    const std::string& where_;
    ModelLinks links_;
};

} // namespace

FileResult checkFbxStructure(std::string_view bytes, const std::string& where) {
    // On input shorter than the magic, substr gives what there is, which then differs and goes to
    // the text scan.
    if (bytes.substr(0, kBinaryMagic.size()) == kBinaryMagic)
        return BinaryScan(bytes, where).run();
    return TextScan(bytes, where).run();
}

} // namespace kalvex
