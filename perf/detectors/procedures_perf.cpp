// A complete calibration (every task the kind offers) and validation of the
// front FID (temperature, leak check, the three gases, the A/D fitting,
// linearity and report) and of the back ECD (temperature, leak check, the
// make-up, the cell calibration, linearity with the cell validation and
// report) through benchcal-cli against benchsim, at 200 times real time.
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
    int failed = 0;
    for (const char* position : {"front-detector", "back-detector"})
        failed |= benchcal::perf::CalibrateThenValidate(QStringLiteral(BENCHSIM_PATH), QStringLiteral(BENCHCAL_CLI_PATH),
                                                        scale, QString::fromLatin1(position));
    return failed;
}
