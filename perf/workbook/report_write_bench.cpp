// Writing the SSL report file, measured against python3-xlwt writing the
// same cells in the same run. Prints both times and the ratio.
//
//   perf_workbook [benchmark options]
#include "workbook/inlet_report.h"
#include "workbook/template_loader.h"
#include "workbook/xls_writer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

namespace {

using namespace benchcal::workbook;

InletReportRecord SampleRecord()
{
    InletReportRecord r;
    r.Operator = "Operator";
    r.SerialNumber = "US00012345";
    r.Date = "December 13, 2026";
    r.StartTime = 3600;
    r.EndTime = 4530;
    auto fill = [](InletReportRecord::Section& s, std::initializer_list<float> sp, float fs) {
        int i = 0;
        for (float v : sp) {
            s.Set[i] = v;
            s.Module[i] = v * 1.003f;
            s.Meter[i] = v * 0.998f;
            ++i;
        }
        s.Points = static_cast<std::int16_t>(i);
        s.FullScale = fs;
    };
    fill(r.Pressure, {10, 50, 100, 150, 200}, 1000);
    fill(r.Split, {5, 10, 25, 50, 75, 100, 150}, 1250);
    fill(r.Purge, {1, 1.5, 2.5, 4, 5}, 50);
    // Set point 100 against module 102.1 puts one out-of-range row in the report, so the failure
    // formatting is timed as well.
    r.Pressure.Module[2] = 102.1f;  // one failed row
    return r;
}

// Loads the SSL template and fills it with the sample record; the last argument of FillInletReport
// is left empty.
Workbook FilledReport()
{
    TemplateLoad load = loadNamedTemplate(InletReportTemplate(InletReportKind::Ssl));
    Workbook book = std::move(*load.workbook);
    FillInletReport(book, InletReportKind::Ssl, SampleRecord(), {});
    return book;
}

// The static directory is made on the first call and lasts until the program exits. Every name
// maps to one fixed path, so repeated saves overwrite the same file.
QString TempPath(const char* name)
{
    static QTemporaryDir dir;
    return dir.filePath(QString::fromLatin1(name));
}

// Times only the save of an already filled book; a failed save marks the benchmark as skipped with
// an error.
void BM_SaveSslReport(benchmark::State& state)
{
    const Workbook book = FilledReport();
    const QString path = TempPath("report.xls");
    for (auto _ : state) {
        if (!saveXlsFile(book, path))
            state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_SaveSslReport)->Unit(benchmark::kMicrosecond);

// Builds the file's bytes without touching the disk, isolating encoding cost from file I/O.
void BM_SslReportBytes(benchmark::State& state)
{
    const Workbook book = FilledReport();
    for (auto _ : state)
        benchmark::DoNotOptimize(xlsFileBytes(book));
}
BENCHMARK(BM_SslReportBytes)->Unit(benchmark::kMicrosecond);

// Loads and fills the template on every iteration as well as saving it; the save result is not
// checked here.
void BM_FillAndSaveSslReport(benchmark::State& state)
{
    const QString path = TempPath("filled.xls");
    for (auto _ : state) {
        const Workbook book = FilledReport();
        saveXlsFile(book, path);
    }
}
BENCHMARK(BM_FillAndSaveSslReport)->Unit(benchmark::kMicrosecond);

// The report's cells as the reference writer takes them.
QByteArray CellsJson(const Sheet& sheet)
{
    QJsonArray cells;
    // Only kRed maps to "red"; any other font colour is sent as "auto". A cell that is neither
    // number nor text gets no "value" key.
    sheet.forEachCell([&](const Sheet::CellView& c) {
        QJsonObject cell{{"row", c.row}, {"col", c.col}, {"format", c.format.numberFormat}, {"bold", c.format.bold},
                         {"color", c.format.fontColor == kRed ? "red" : "auto"}};
        if (c.value.isNumber())
            cell["value"] = c.value.number();
        else if (c.value.isText())
            cell["value"] = c.value.text();
        cells.append(cell);
    });
    QJsonObject widths;
    // JSON keys must be strings, so column numbers become text such as "3".
    for (const auto& [col, width] : sheet.columnWidths())
        widths[QString::number(col)] = width;
    return QJsonDocument(QJsonObject{{"name", sheet.name()}, {"cells", cells}, {"widths", widths}}).toJson();
}

// Passed to the Python script too, so both writers average over the same number of files.
constexpr int kRounds = 200;

// The first call is an untimed warm-up; e.g. 200 timed rounds taking 0.1 s give 500 us per round.
template <typename F>
double SecondsPerRound(F write)
{
    write();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRounds; ++i)
        write();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kRounds;
}

// Mean seconds per file of the reference in the given mode; negative when
// it cannot run.
double ReferenceSecondsPerFile(const QString& cellsJson, const char* mode)
{
    QProcess python;
    // XLWT_PYTHON and XLWT_SCRIPT are macros fixed at build time. The script gets the JSON path,
    // its output file, the round count and the mode.
    python.start(QStringLiteral(XLWT_PYTHON), {QStringLiteral(XLWT_SCRIPT), cellsJson, TempPath("xlwt.xls"),
                                               QString::number(kRounds), QString::fromLatin1(mode)});
    // A five-minute limit; a run that times out or exits nonzero counts as unavailable.
    if (!python.waitForFinished(300000) || python.exitCode() != 0) {
        std::fprintf(stderr, "reference writer failed: %s\n", python.readAllStandardError().constData());
        return -1;
    }
    // Text that does not parse as a number gives 0, which Compare also treats as a failure.
    return python.readAllStandardOutput().trimmed().toDouble();
}

// With ours 100 us and the reference 400 us the ratio prints 4.00; a reference of -1 still prints,
// with a negative ratio, but returns false.
bool Compare(const char* what, double ours, double reference)
{
    std::printf("%-44s ours %8.1f us   python3-xlwt %8.1f us   ratio xlwt/ours %6.2f\n", what, ours * 1e6,
                reference * 1e6, reference / ours);
    return reference > 0;
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const Workbook book = FilledReport();
    const QString json = TempPath("cells.json");
    QFile file(json);
    // The JSON is written from the book's sheet(1) only.
    if (!file.open(QIODevice::WriteOnly) || file.write(CellsJson(book.sheet(1))) < 0)
        return 1;
    file.close();

    const QString path = TempPath("ours.xls");
    std::printf("SSL report file, mean of %d rounds each:\n", kRounds);
    const bool inMemory = Compare("whole file built in memory",
                                  SecondsPerRound([&] { benchmark::DoNotOptimize(xlsFileBytes(book)); }),
                                  ReferenceSecondsPerFile(json, "memory"));
    // Mode "synced" is set against saveXlsFile and "memory" against xlsFileBytes, so each Python
    // time meets the matching work of ours.
    const bool onDisk = Compare("file saved whole (temp file, sync, rename)",
                                SecondsPerRound([&] { saveXlsFile(book, path); }),
                                ReferenceSecondsPerFile(json, "synced"));
    // Exits 0 only when both reference runs produced a positive time; the measured ratios do not
    // affect it.
    return inMemory && onDisk ? 0 : 1;
}
