#pragma once
// The subcommands of kalvex-cli. Each adds itself to the app; its callback returns when the work
// is done and throws CliExit with the exit status when it is not (1 the work failed, 2 usage).

#include <CLI/CLI.hpp>
#include <stdexcept>
#include <string>
#include <vector>

namespace kalvex::cli {

struct CliExit {
    int status;
};

// The arguments with several values after one --weight read as one --weight per value: each
// argument after a --weight value that is a whole number (not an option, before "--") gets a
// --weight of its own, as the help's "--weight FLOAT ..." promises.
std::vector<std::string> spreadWeightValues(int argc, const char* const* argv);

void addInfoCommand(CLI::App& app);
void addCreateCommand(CLI::App& app);
void addApplyCommand(CLI::App& app);
void addListCommand(CLI::App& app);
void addPackCommand(CLI::App& app);
void addExportGltfCommand(CLI::App& app);
void addMirrorCommand(CLI::App& app);
void addSplitCommand(CLI::App& app);
void addCombineCommand(CLI::App& app);
void addImportCommand(CLI::App& app);
void addTransferCommand(CLI::App& app);
void addRetargetCommand(CLI::App& app);
void addWrapCommand(CLI::App& app);

} // namespace kalvex::cli
