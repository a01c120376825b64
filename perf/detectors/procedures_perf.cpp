// A complete FID calibration (every task: temperature, leak check, the
// three gases, the A/D fitting, linearity and report) and validation
// through benchcal-cli against benchsim, both at 200 times real time.
// Prints, for each run and in total, the simulated duration, the real
// duration and the CPU time benchcal-cli used; the targets are a real time
// within 1 % of simulated time / 200 and CPU below 5 % of real time.
//
//   perf_detectors [SCALE]
#include <QCoreApplication>

#include "support/cli_procedure_run.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString scale = argc > 1 ? QString::fromLatin1(argv[1]) : QStringLiteral("200");
    return benchcal::perf::CalibrateThenValidate(QStringLiteral(BENCHSIM_PATH), QStringLiteral(BENCHCAL_CLI_PATH),
                                                 scale, QStringLiteral("front-detector"));
}
