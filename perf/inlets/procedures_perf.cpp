// A complete SSL calibration and validation through benchcal-cli against
// benchsim, both at 200 times real time. Prints, for each run and in
// total, the simulated duration (the program's own clock), the real
// duration and the CPU time benchcal-cli used; the targets are a real time
// within 1 % of simulated time / 200 and CPU below 5 % of real time.
//
//   perf_inlets [SCALE]
#include <QCoreApplication>

#include "support/cli_procedure_run.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString scale = argc > 1 ? QString::fromLatin1(argv[1]) : QStringLiteral("200");
    return benchcal::perf::CalibrateThenValidate(QStringLiteral(BENCHSIM_PATH), QStringLiteral(BENCHCAL_CLI_PATH),
                                                 scale, QStringLiteral("front-inlet"));
}
