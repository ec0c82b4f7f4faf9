#include "exchange/fbx_import.h"

#include "exchange/fbx_checks.h"

#include <algorithm>
#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/material.h>
#include <assimp/mesh.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <cmath>
#include <exception>
#include <limits>
#include <map>
#include <new>

namespace kalvex {
namespace {

Vector3 transformed(const aiMatrix4x4& m, const aiVector3D& v, bool translate) {
    const double x = v.x, y = v.y, z = v.z, w = translate ? 1.0 : 0.0;
    return {static_cast<float>(m.a1 * x + m.a2 * y + m.a3 * z + m.a4 * w),
            static_cast<float>(m.b1 * x + m.b2 * y + m.b3 * z + m.b4 * w),
            static_cast<float>(m.c1 * x + m.c2 * y + m.c3 * z + m.c4 * w)};
}

bool nodeHasShapes(const aiScene& scene, const aiNode& node) {
    for (unsigned k = 0; k < node.mNumMeshes; ++k)
        if (node.mMeshes[k] < scene.mNumMeshes && scene.mMeshes[node.mMeshes[k]]->mNumAnimMeshes)
            return true;
    return false;
}

bool nodeIsNamed(const aiScene& scene, const aiNode& node, const std::string& name) {
    if (node.mNumMeshes == 0)
        return false;
    if (name == node.mName.C_Str())
        return true;
    for (unsigned k = 0; k < node.mNumMeshes; ++k)
        if (node.mMeshes[k] < scene.mNumMeshes &&
            name == scene.mMeshes[node.mMeshes[k]]->mName.C_Str())
            return true;
    return false;
}

// Depth first, parents before children, as the file's model tree.
void collectMeshNodes(const aiNode* node, std::vector<const aiNode*>& out, int depth) {
    if (!node || depth > 1000)
        return;
    if (node->mNumMeshes > 0)
        out.push_back(node);
    for (unsigned c = 0; c < node->mNumChildren; ++c)
        collectMeshNodes(node->mChildren[c], out, depth + 1);
}

const aiNode* chooseNode(const aiScene& scene, const std::string& name) {
    std::vector<const aiNode*> nodes;
    collectMeshNodes(scene.mRootNode, nodes, 0);
    for (const aiNode* node : nodes)
        if (name.empty() ? nodeHasShapes(scene, *node) : nodeIsNamed(scene, *node, name))
            return node;
    return name.empty() && !nodes.empty() ? nodes.front() : nullptr;
}

SceneMaterial material(const aiMaterial& from) {
    SceneMaterial out;
    aiString name;
    if (from.Get(AI_MATKEY_NAME, name) == AI_SUCCESS)
        out.name = name.C_Str();
    aiColor4D colour;
    if (from.Get(AI_MATKEY_COLOR_DIFFUSE, colour) == AI_SUCCESS) {
        out.diffuse[0] = colour.r;
        out.diffuse[1] = colour.g;
        out.diffuse[2] = colour.b;
        out.diffuse[3] = colour.a;
    }
    return out;
}

class FbxMeshReader {
public:
    FbxMeshReader(const aiScene& scene, const aiNode& node, const std::string& where,
                  SceneMesh& out, FileResult& result)
        : scene_(scene), node_(node), where_(where), out_(out), result_(result) {
        const aiMatrix4x4& m = node.mTransformation;
        transform_ = m;
        // A flat or broken transform has no inverse: the normals then stay as stored.
        const float determinant = m.Determinant();
        if (determinant != 0.0f && std::isfinite(determinant)) {
            aiMatrix4x4 inverse = m;
            inverse.Inverse();
            normalTransform_ = inverse.Transpose();
            normalTransform_.a4 = normalTransform_.b4 = normalTransform_.c4 = 0;
        }
    }

    bool read() {
        out_.name = node_.mName.C_Str();
        for (unsigned m = 0; m < scene_.mNumMaterials; ++m)
            out_.materials.push_back(material(*scene_.mMaterials[m]));
        // assimp adds a material of its own for polygons that have none.
        for (SceneMaterial& material : out_.materials)
            noMaterial_.push_back(material.name == AI_DEFAULT_MATERIAL_NAME);
        for (unsigned k = 0; k < node_.mNumMeshes; ++k) {
            if (node_.mMeshes[k] >= scene_.mNumMeshes)
                return fail("model " + out_.name + " names a mesh that does not exist");
            if (!readMesh(*scene_.mMeshes[node_.mMeshes[k]]))
                return false;
        }
        for (const std::string& channel : inBetween_)
            result_.warnings.push_back(where_ + ": blend-shape channel " + channel +
                                       " has in-between shapes; only its full-weight shape is "
                                       "read");
        if (out_.skippedFaces > 0)
            result_.warnings.push_back(where_ + ": model " + out_.name + ": " +
                                       std::to_string(out_.skippedFaces) +
                                       " points and lines are skipped");
        if (droppedNormals_)
            result_.warnings.push_back(where_ + ": model " + out_.name +
                                       ": normals are left out, as not every part has them");
        if (droppedTexCoords_)
            result_.warnings.push_back(
                where_ + ": model " + out_.name +
                ": texture coordinates are left out, as not every part has them");
        return true;
    }

private:
    bool fail(const std::string& message) {
        result_ = FileResult::failure(where_ + ": " + message);
        return false;
    }

    bool readMesh(const aiMesh& mesh) {
        const size_t base = out_.positions.size();
        const size_t count = mesh.mNumVertices;
        if (count > 0 && !mesh.mVertices)
            return fail("mesh " + std::string(mesh.mName.C_Str()) + " has no positions");
        if (base + count > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
            return fail("the mesh is too large");
        for (size_t v = 0; v < count; ++v)
            out_.positions.push_back(transformed(transform_, mesh.mVertices[v], true));
        readNormals(mesh, base);
        readTexCoords(mesh, base);
        for (SceneTarget& target : out_.targets)
            target.displacement.resize(base + count);
        if (!readShapes(mesh, base))
            return false;
        SceneFace face;
        face.material =
            mesh.mMaterialIndex < out_.materials.size() && !noMaterial_[mesh.mMaterialIndex]
                ? static_cast<int32_t>(mesh.mMaterialIndex)
                : -1;
        for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
            const aiFace& from = mesh.mFaces[f];
            if (from.mNumIndices < 3 || !from.mIndices) {
                ++out_.skippedFaces;
                continue;
            }
            face.vertices.clear();
            for (unsigned c = 0; c < from.mNumIndices; ++c) {
                if (from.mIndices[c] >= count)
                    return fail("a face of mesh " + std::string(mesh.mName.C_Str()) +
                                " uses vertex " + std::to_string(from.mIndices[c]) + " of " +
                                std::to_string(count));
                face.vertices.push_back(static_cast<uint32_t>(base + from.mIndices[c]));
            }
            out_.faces.push_back(face);
        }
        return true;
    }

    void readNormals(const aiMesh& mesh, size_t base) {
        if (!mesh.mNormals || out_.normals.size() != base) {
            droppedNormals_ = droppedNormals_ || mesh.mNormals || !out_.normals.empty();
            out_.normals.clear();
            return;
        }
        for (unsigned v = 0; v < mesh.mNumVertices; ++v)
            out_.normals.push_back(
                unitOrAsIs(transformed(normalTransform_, mesh.mNormals[v], false)));
    }

    void readTexCoords(const aiMesh& mesh, size_t base) {
        const aiVector3D* uv = mesh.mTextureCoords[0];
        if (!uv || out_.texCoords.size() != base) {
            droppedTexCoords_ = droppedTexCoords_ || uv || !out_.texCoords.empty();
            out_.texCoords.clear();
            return;
        }
        for (unsigned v = 0; v < mesh.mNumVertices; ++v)
            out_.texCoords.push_back({uv[v].x, uv[v].y, 0.0f});
    }

    // The target of a channel name, made when it is first met; parts without it stay at 0.
    SceneTarget& targetNamed(const std::string& name) {
        auto found = targetOf_.find(name);
        if (found != targetOf_.end())
            return out_.targets[found->second];
        targetOf_[name] = out_.targets.size();
        SceneTarget target;
        target.name = name;
        target.displacement.resize(out_.positions.size());
        out_.targets.push_back(std::move(target));
        return out_.targets.back();
    }

    bool readShapes(const aiMesh& mesh, size_t base) {
        const size_t count = mesh.mNumVertices;
        for (unsigned a = 0; a < mesh.mNumAnimMeshes; ++a) {
            const aiAnimMesh* shape = mesh.mAnimMeshes[a];
            if (!shape)
                continue;
            const std::string name = shape->mName.C_Str();
            // assimp gives one shape per in-between of a channel, under the channel's name,
            // the full-weight shape last.
            if (a + 1 < mesh.mNumAnimMeshes && mesh.mAnimMeshes[a + 1] &&
                name == mesh.mAnimMeshes[a + 1]->mName.C_Str()) {
                if (std::find(inBetween_.begin(), inBetween_.end(), name) == inBetween_.end())
                    inBetween_.push_back(name);
                continue;
            }
            if (!shape->mVertices || shape->mNumVertices != count)
                return fail("blend shape " + name + " of mesh " + std::string(mesh.mName.C_Str()) +
                            " does not give a position for every vertex");
            SceneTarget& target = targetNamed(
                name.empty() ? "target " + std::to_string(out_.targets.size() + 1) : name);
            for (size_t v = 0; v < count; ++v)
                target.displacement[base + v] =
                    transformed(transform_, shape->mVertices[v] - mesh.mVertices[v], false);
        }
        return true;
    }

    const aiScene& scene_;
    const aiNode& node_;
    const std::string& where_;
    SceneMesh& out_;
    FileResult& result_;
    aiMatrix4x4 transform_;
    aiMatrix4x4 normalTransform_;
    std::map<std::string, size_t> targetOf_;
    std::vector<std::string> inBetween_;
    std::vector<bool> noMaterial_;
    bool droppedNormals_ = false;
    bool droppedTexCoords_ = false;
};

// The blend-shape channels the file declares: the class name "BlendShapeChannel" is stored as
// plain text in both the binary and the text form (templates say "FbxBlendShapeChannel").
size_t declaredChannels(std::string_view bytes) {
    constexpr std::string_view kClass = "BlendShapeChannel";
    size_t count = 0;
    for (size_t at = bytes.find(kClass); at != std::string_view::npos;
         at = bytes.find(kClass, at + kClass.size()))
        if (at < 3 || bytes.substr(at - 3, 3) != "Fbx")
            ++count;
    return count;
}

// The channels assimp gave, by name over every mesh.
size_t readChannels(const aiScene& scene) {
    std::vector<std::string> names;
    for (unsigned m = 0; m < scene.mNumMeshes; ++m)
        for (unsigned a = 0; a < scene.mMeshes[m]->mNumAnimMeshes; ++a)
            if (const aiAnimMesh* shape = scene.mMeshes[m]->mAnimMeshes[a])
                names.emplace_back(shape->mName.C_Str());
    std::sort(names.begin(), names.end());
    return static_cast<size_t>(std::unique(names.begin(), names.end()) - names.begin());
}

// assimp passes on the library's own text when a table index is out of range, and turns an
// exhausted memory into an error text.
std::string readError(std::string error) {
    if (error.find("bad_alloc") != std::string::npos)
        throw std::bad_alloc(); // the program's edge says so
    if (error.rfind("vector::", 0) == 0)
        return "its blend shapes or layers hold fewer values than their indices need";
    return error;
}

void configure(Assimp::Importer& importer) {
    importer.SetPropertyBool(AI_CONFIG_FBX_CONVERT_TO_M, false);
    importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_PRESERVE_PIVOTS, false);
    importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_READ_ANIMATIONS, false);
    importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_READ_CAMERAS, false);
    importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_READ_LIGHTS, false);
    importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_READ_TEXTURES, false);
    importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_READ_WEIGHTS, false);
    importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_READ_ALL_GEOMETRY_LAYERS, false);
}

} // namespace

FileResult readFbxMesh(std::string_view bytes, const std::string& where,
                       const std::string& meshName, SceneMesh& out) {
    if (FileResult checked = checkFbxStructure(bytes, where); !checked)
        return checked;
    Assimp::Importer importer;
    configure(importer);
    const aiScene* scene = nullptr;
    std::string error;
    try {
        // No post-processing: no joining, no triangulation, no global scale.
        scene = importer.ReadFileFromMemory(bytes.data(), bytes.size(), 0, "fbx");
        if (!scene)
            error = importer.GetErrorString();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& failure) {
        error = failure.what();
    }
    if (!scene)
        return FileResult::failure(where + ": not a readable FBX file" +
                                   (error.empty() ? std::string() : ": " + readError(error)));
    // assimp picks its reader by the hint; make sure no other format's reader took the bytes.
    if (importer.GetPropertyInteger("importerIndex", -1) !=
        static_cast<int>(importer.GetImporterIndex("fbx")))
        return FileResult::failure(where + ": not an FBX file");
    const aiNode* node = chooseNode(*scene, meshName);
    if (!node)
        return FileResult::failure(meshName.empty() ? where + ": the file holds no mesh"
                                                    : where + ": the file holds no mesh named \"" +
                                                          meshName + "\"");
    FileResult result = FileResult::success();
    FbxMeshReader reader(*scene, *node, where, out, result);
    if (!reader.read())
        return result;
    if (out.faces.empty())
        return FileResult::failure(where + ": model " + out.name + " has no polygons");
    // assimp 5.2 leaves out a shape without normals, saying nothing.
    if (const size_t declared = declaredChannels(bytes), read = readChannels(*scene);
        declared > read)
        result.warnings.push_back(where + ": " + std::to_string(declared - read) + " of " +
                                  std::to_string(declared) +
                                  " blend-shape channels could not be read (a shape without "
                                  "normals, which the FBX reader leaves out)");
    return result;
}

} // namespace kalvex
