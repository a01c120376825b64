// benchcal-cli: the program's procedures from the command line.
#include <filesystem>
#include <iostream>

#include "cli/cli.h"
#include "protocol/portwire_link.h"

int main(int argc, char** argv) {
    using namespace benchcal;
    std::error_code ec;
    // The executable's directory comes from the process link; if it cannot be read, an empty
    // directory is passed instead.
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", ec);
    cli::Environment env{
        std::cout,
        std::cerr,
        ec ? std::string() : executable.parent_path().string(),
        [](double timeScale) { return std::make_unique<RealClock>(timeScale); },
        [](std::string& error) -> std::unique_ptr<Link> { return PortwireLink::Load(error); },
    };
    // The program's own name is dropped, so the handlers see only the words after it.
    return cli::Run(cli::Args(argv + 1, argv + argc), env);
}
