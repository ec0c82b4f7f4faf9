// kalvex-tinyobj-load FILE.obj: only tinyobjloader's LoadObj, the peer of `kalvex-cli info` in
// the whole-process measurements (bench/whole_process.sh).
#include <cstdio>
#include <string>
#include <tiny_obj_loader.h>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kalvex-tinyobj-load FILE.obj\n");
        return 2;
    }
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warning, error;
    bool ok =
        tinyobj::LoadObj(&attrib, &shapes, &materials, &warning, &error, argv[1], nullptr, false);
    std::printf("%zu vertices, %zu shapes\n", attrib.vertices.size() / 3, shapes.size());
    return ok ? 0 : 1;
}
