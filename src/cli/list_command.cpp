#include "cli/commands.h"

namespace kalvex::cli {

void addListCommand(CLI::App&) {}

} // namespace kalvex::cli
