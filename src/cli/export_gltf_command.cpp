#include "cli/commands.h"

namespace kalvex::cli {

void addExportGltfCommand(CLI::App&) {}

} // namespace kalvex::cli
