/*
 * Builds the command-line app from its subcommands, parses the arguments and turns the outcome
 * into the exit status. Commands such as list or wrap do their work in callbacks that CLI11 runs
 * within app.parse, so their exceptions reach the same handlers as a mistyped option. Status 0
 * means done or help shown, 2 a usage error and 1 a failure of memory, system or anything
 * unexpected, while a CliExit brings its own status.
 */
#include "cli/commands.h"

#include <algorithm>
#include <exception>
#include <iostream>
#include <new>
#include <system_error>

int main(int argc, char** argv) {
    CLI::App app{"kalvex-cli: make, apply and convert morph targets of OBJ meshes", "kalvex-cli"};
    app.require_subcommand(1);
    kalvex::cli::addInfoCommand(app);
    kalvex::cli::addCreateCommand(app);
    kalvex::cli::addApplyCommand(app);
    kalvex::cli::addListCommand(app);
    kalvex::cli::addPackCommand(app);
    kalvex::cli::addExportGltfCommand(app);
    kalvex::cli::addMirrorCommand(app);
    kalvex::cli::addSplitCommand(app);
    kalvex::cli::addCombineCommand(app);
    kalvex::cli::addImportCommand(app);
    kalvex::cli::addTransferCommand(app);
    kalvex::cli::addRetargetCommand(app);
    kalvex::cli::addWrapCommand(app);
    try {
        // CLI11 takes the arguments last first.
        std::vector<std::string> args = kalvex::cli::spreadWeightValues(argc, argv);
        // This form of parse wants no program name. After both steps "kalvex-cli list a.lmt
        // --json" is held as --json, a.lmt, list.
        args.erase(args.begin());
        std::reverse(args.begin(), args.end());
        app.parse(args);
    } catch (const CLI::CallForHelp& help) {
        // Help requests derive from ParseError, so they must be caught before it, or --help would
        // end with status 2. app.exit prints the help and returns 0.
        return app.exit(help);
    } catch (const CLI::CallForAllHelp& help) {
        return app.exit(help);
    } catch (const CLI::ParseError& error) {
        // The usage of the subcommand that was being read, or of the whole tool.
        auto chosen = app.get_subcommands();
        // For "wrap" without its options the usage shown is that of wrap, with the tool's name put
        // in front.
        std::cerr << "kalvex-cli: " << error.what() << "\n"
                  << (chosen.empty() ? app.help() : chosen.front()->help(app.get_name()));
        return 2;
    } catch (const kalvex::cli::CliExit& exit) {
        return exit.status;
    } catch (const std::bad_alloc&) {
        // This handler and the next must stay above the one for std::exception, which would catch
        // both types.
        std::cerr << "kalvex-cli: out of memory: the work needs more memory than the system "
                     "gives; nothing was written\n";
        return 1;
    } catch (const std::system_error& error) {
        std::cerr << "kalvex-cli: the system refused a resource the work needs (" << error.what()
                  << "); nothing was written\n";
        return 1;
    } catch (const std::exception& error) {
        std::cerr << "kalvex-cli: the work stopped on an unexpected error (" << error.what()
                  << "); nothing was written\n";
        return 1;
    }
    return 0;
}
