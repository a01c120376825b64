#pragma once
// benchcal-cli run in process on a virtual bench: a program folder, the
// test's virtual clock lent to the runner, the bench's instrument behind an
// in-process link and its serial instruments as the machine's ports.
#include "cli/cli.h"
#include "sim/sim_link.h"
#include "sim/sim_serial.h"
#include "sim/virtual_bench.h"
#include "support/borrowed.h"
#include "support/test_session.h"
#include "support/virtual_station.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace benchcal::testing {

class CliOnBench : public ::testing::Test {
protected:
    static constexpr char kInstrument[] = "127.0.0.1:2551";

    ::testing::AssertionResult UseBench(const BenchChoice& choice) {
        std::string error;
        bench = choice.Make(clock, error);
        return bench ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << error;
    }

    // Every run on the bench's instrument, the operator's answers read
    // from answers.txt in the folder (none until the test writes some).
    void AnswerFromFile() {
        folder.Write("answers.txt", "");
        options = {"--instrument", kInstrument, "--answers", folder.File("answers.txt")};
    }

    // The program folder, the options every run takes, then args.
    std::vector<std::string> CommandLine(const std::vector<std::string>& args) const {
        std::vector<std::string> all{"--folder", folder.Path()};
        all.insert(all.end(), options.begin(), options.end());
        all.insert(all.end(), args.begin(), args.end());
        return all;
    }

    // One run, with out and err holding only what it printed.
    int Run(const std::vector<std::string>& args) {
        out.str("");
        err.str("");
        return cli::Run(CommandLine(args), env);
    }

    TempFolder folder;
    VirtualClock clock;
    std::unique_ptr<sim::VirtualBench> bench;
    std::vector<std::string> options;
    std::ostringstream out;
    std::ostringstream err;
    cli::Environment env{out,
                         err,
                         folder.Path(),
                         [this](double) { return std::make_unique<BorrowedClock>(clock); },
                         [this](std::string&) -> std::unique_ptr<Link> {
                             return std::make_unique<sim::SimLink>(bench->Instrument(), clock);
                         },
                         [this]() -> std::unique_ptr<SerialChannelFactory> {
                             return std::make_unique<sim::SimSerialFactory>(*bench);
                         }};
};

}  // namespace benchcal::testing
