#include "cli/commands.h"

namespace kalvex::cli {

void addPackCommand(CLI::App&) {}

} // namespace kalvex::cli
