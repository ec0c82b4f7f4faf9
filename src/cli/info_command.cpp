#include "cli/commands.h"

namespace kalvex::cli {

void addInfoCommand(CLI::App&) {}

} // namespace kalvex::cli
