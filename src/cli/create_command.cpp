#include "cli/commands.h"

namespace kalvex::cli {

void addCreateCommand(CLI::App&) {}

} // namespace kalvex::cli
