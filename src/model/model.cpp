/*
 * Copies and empties the mesh record and finds its materials and groups by name. Both searches
 * share one lookup over a hash index that grows lazily, and the find-or-add calls append to the
 * table on a miss, leaving the index to catch up at the next search. Emptying drops the indices
 * together with the tables, and copying starts by emptying.
 */
#include "model/model.h"

namespace kalvex {
namespace {

const std::string& nameOf(const Material& material) {
    return material.name;
}
const std::string& nameOf(const std::unique_ptr<Group>& group) {
    return group->name;
}

} // namespace

CModel::~CModel() {
    clear();
}

// Leaves smoothAngle as it is.
void CModel::clear() {
    name.clear();
    mtlLib.clear();
    positions.clear();
    normals.clear();
    texCoords.clear();
    faces.clear();
    faceNormals.clear();
    vertexLinks.clear();
    materials.clear();
    groups.clear();
    materialIndex_ = {};
    groupIndex_ = {};
}

CModel& CModel::assign(const CModel& other) {
    // Without this check clear() would empty the source before it is copied.
    if (&other == this)
        return *this;
    clear();
    name = other.name;
    mtlLib = other.mtlLib;
    positions = other.positions;
    normals = other.normals;
    texCoords = other.texCoords;
    faceNormals = other.faceNormals;
    faces = other.faces;
    materials = other.materials;
    vertexLinks = other.vertexLinks;
    groups.reserve(other.groups.size());
    for (const auto& group : other.groups)
        groups.push_back(std::make_unique<Group>(*group));
    return *this;
}

// The index maps each name to its first table entry. It covers a prefix of the table and is
// extended on demand; a stale hit (the table was emptied or edited directly) rebuilds it.
template <class Table>
int32_t CModel::lookup(NameIndex& index, const Table& table, std::string_view name) {
    if (index.indexedCount > table.size())
        index = {};
    // try_emplace keeps an existing key: names a, b, a give a at 0 and b at 1, and after one
    // append only entry 3 is read.
    for (; index.indexedCount < table.size(); ++index.indexedCount)
        index.firstIndexOf.try_emplace(nameOf(table[index.indexedCount]),
                                       static_cast<int32_t>(index.indexedCount));
    auto it = index.firstIndexOf.find(std::string(name));
    if (it == index.firstIndexOf.end())
        return -1;
    // The stored position is in range, as indexedCount is at most the table size here, but the
    // name there may differ by now.
    if (nameOf(table[static_cast<size_t>(it->second)]) != name) {
        // Edited behind our back: fall back to the plain scan and start the index afresh.
        index = {};
        for (size_t i = 0; i < table.size(); ++i)
            if (nameOf(table[i]) == name)
                return static_cast<int32_t>(i);
        return -1;
    }
    return it->second;
}

int32_t CModel::findMaterial(std::string_view wanted) {
    return lookup(materialIndex_, materials, wanted);
}

int32_t CModel::findOrAddMaterial(std::string_view wanted) {
    int32_t found = findMaterial(wanted);
    if (found >= 0)
        return found;
    Material material;
    material.name = std::string(wanted);
    materials.push_back(std::move(material));
    return static_cast<int32_t>(materials.size() - 1);
}

Group* CModel::findGroup(std::string_view wanted) {
    int32_t found = lookup(groupIndex_, groups, wanted);
    return found < 0 ? nullptr : groups[static_cast<size_t>(found)].get();
}

// The pointer survives growth of the table, which moves the unique_ptr and not the Group;
// materials are held by value, so their search returns an index.
Group* CModel::findOrAddGroup(std::string_view wanted) {
    if (Group* found = findGroup(wanted))
        return found;
    auto group = std::make_unique<Group>();
    group->name = std::string(wanted);
    groups.push_back(std::move(group));
    return groups.back().get();
}

} // namespace kalvex
