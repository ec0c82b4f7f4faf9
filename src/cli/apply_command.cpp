#include "cli/commands.h"

namespace kalvex::cli {

void addApplyCommand(CLI::App&) {}

} // namespace kalvex::cli
