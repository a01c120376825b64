/*
 * Call StartBench first, then PrepareFolder on a fresh folder, then RunCli once per command, and
 * terminate the simulator last; CalibrateThenValidate follows exactly that order. StartBench fills
 * a Bench from benchsim's startup lines, and PrepareFolder turns it into the program's
 * configuration files. RunCli turns one benchcal-cli run into a RunResult, and Print compares its
 * real time with the simulated time divided by the time scale.
 */
#pragma once
// Procedures through benchcal-cli against benchsim, both sped up: the
// bench is started on free ports with its instruments on pseudo-terminals,
// a program folder is prepared for it, and each command's simulated
// duration (the program's own clock), real duration and the CPU time
// benchcal-cli used are measured.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <map>

namespace benchcal::perf {

// RUSAGE_CHILDREN counts only children that have ended and been waited for, so callers take the
// difference around a completed waitForFinished, not while the child still runs.
inline double ChildCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

struct Bench {
    QString address;
    std::map<QString, QString> devices;  // role -> pty
};

// Both port options are 0, so the command line fixes no ports; the address and device paths are
// learnt only from the lines benchsim prints.
inline bool StartBench(QProcess& sim, const QString& benchsim, const QString& scale, Bench& bench) {
    sim.start(benchsim, {"--port", "0", "--boot-port", "0", "--time-scale", scale});
    const QRegularExpression device("^(.+): (/dev/\\S+)");
    const QRegularExpression listening("listening on (\\S+) ");
    QString pending;
    // Gives up when no output arrives for 10 s. The whole accumulated output is split again on
    // each read, so lines already seen are matched again; the map and address are simply
    // overwritten with the same values.
    while (sim.waitForReadyRead(10000)) {
        pending += QString::fromUtf8(sim.readAllStandardOutput());
        for (const QString& line : pending.split('\n')) {
            if (auto m = device.match(line); m.hasMatch())
                bench.devices[m.captured(1)] = m.captured(2);
            if (auto m = listening.match(line); m.hasMatch())
                bench.address = m.captured(1);
            // Ready is a success only if an address was seen and exactly four distinct roles were
            // collected; any other count returns false.
            if (line.startsWith("benchsim: ready"))
                return !bench.address.isEmpty() && bench.devices.size() == 4;
        }
    }
    return false;
}

// Opening WriteOnly creates or truncates the file, so a folder prepared twice keeps only the last
// contents.
inline void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
}

// A factory installation with the factory meters on the bench's
// instruments, no helium for the detector gases and the set-point factor 2.
inline void PrepareFolder(const QTemporaryDir& home, const Bench& bench) {
    WriteFile(home.filePath("factory.txt"), "");
    WriteFile(home.filePath("InjdetJigConfig.cfg"),
              "127.0.0.1\r\n2551\r\n 5\r\n1\r\nPerf\r\n 20 \r\n0\r\n 2 \r\n1\r\n 1\r\n>0-00\r\n");
    // std::map::at throws std::out_of_range if benchsim reported a role under another name, even
    // when four roles were counted.
    WriteFile(home.filePath("SerialPorts.cfg"),
              ("COM5=" + bench.devices.at("relay box") + "\r\nCOM6=" + bench.devices.at("current source") +
               "\r\nCOM7=" + bench.devices.at("pressure meter") + "\r\nCOM8=" + bench.devices.at("flow meter") +
               "\r\n")
                  .toUtf8());
}

// The defaults mark what was never filled: exitCode stays -1 only if RunCli is not called, and
// simulated stays 0 when benchcal-cli printed no procedure time.
struct RunResult {
    int exitCode = -1;
    double simulated = 0;
    double real = 0;
    double cpu = 0;
    QString lastLines;
};

inline RunResult RunCli(const QString& cliPath, const QString& folder, const Bench& bench, const QString& scale,
                        const QStringList& command) {
    RunResult result;
    QProcess cli;
    const double cpuBefore = ChildCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    cli.start(cliPath,
              QStringList{"--folder", folder, "--instrument", bench.address, "--yes", "--time-scale", scale} + command);
    // A timeout of -1 waits as long as the run takes, so a procedure that hangs blocks the caller.
    cli.waitForFinished(-1);
    result.real = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.cpu = ChildCpuSeconds() - cpuBefore;
    result.exitCode = cli.exitCode();
    const QString err = QString::fromUtf8(cli.readAllStandardError());
    // Only the first "procedure time" line on standard error is used.
    const QRegularExpression time("procedure time: ([0-9.]+) s");
    if (auto m = time.match(err); m.hasMatch())
        result.simulated = m.captured(1).toDouble();
    // Despite the field's name, this holds all of standard output, trimmed.
    result.lastLines = QString::fromUtf8(cli.readAllStandardOutput()).trimmed();
    return result;
}

// Example: simulated 600 s at scale 100 gives expected 6 s; a real 6.3 s prints +5.00 %, and cpu
// 0.63 s prints 10.00 % of real. Zero guards print 0 instead of dividing by zero.
inline void Print(const char* what, const RunResult& r, double scale) {
    const double expected = r.simulated / scale;
    const double off = expected > 0 ? (r.real - expected) / expected * 100 : 0.0;
    const double cpuShare = r.real > 0 ? r.cpu / r.real * 100 : 0.0;
    std::printf("%-10s exit %d  simulated %8.1f s  real %7.2f s (simulated/%g = %.2f s, %+.2f %%)  "
                "cpu %.2f s (%.2f %% of real)\n",
                what, r.exitCode, r.simulated, r.real, scale, expected, off, r.cpu, cpuShare);
}

// Calibrate then validate the module at the position; prints both and the
// total. The exit status of both runs together.
inline int CalibrateThenValidate(const QString& benchsim, const QString& cliPath, const QString& scale,
                                 const QString& position) {
    QProcess sim;
    Bench bench;
    if (!StartBench(sim, benchsim, scale, bench)) {
        std::fprintf(stderr, "benchsim did not start\n");
        return 1;
    }
    QTemporaryDir home;
    PrepareFolder(home, bench);
    const double x = scale.toDouble();
    const RunResult calibrate = RunCli(cliPath, home.path(), bench, scale, {"calibrate", position});
    Print("calibrate", calibrate, x);
    std::printf("           %s\n", qPrintable(QString(calibrate.lastLines).replace('\n', " | ")));
    // Validate runs on the same folder even when calibrate failed, so it sees whatever calibrate
    // left there.
    const RunResult validate = RunCli(cliPath, home.path(), bench, scale, {"validate", position});
    Print("validate", validate, x);
    std::printf("           %s\n", qPrintable(QString(validate.lastLines).replace('\n', " | ")));
    RunResult total;
    // Bitwise OR is zero only when both codes are zero; codes 1 and 2 give 3.
    total.exitCode = calibrate.exitCode | validate.exitCode;
    total.simulated = calibrate.simulated + validate.simulated;
    total.real = calibrate.real + validate.real;
    total.cpu = calibrate.cpu + validate.cpu;
    Print("total", total, x);
    // Waits at most 5 s for benchsim to end before the QProcess goes out of scope.
    sim.terminate();
    sim.waitForFinished(5000);
    return total.exitCode;
}

}  // namespace benchcal::perf
