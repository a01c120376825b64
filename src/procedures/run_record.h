#pragma once
// Where every catalogue procedure run ends, whoever starts it: the entry
// runs, then what it wrote (report, status log, calibration table, with a
// SHA-256 of each) and what it measured become one record that a recorder
// (the results history) keeps. A file the run replaces is first kept in an
// "Archive" folder beside it. Recording never changes how the run ended:
// when the recorder fails, the status gains a warning and the debug log
// says why.
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <QJsonObject>

#include "procedures/catalogue.h"
#include "procedures/report_sink.h"
#include "workbook/linearity_section.h"

namespace benchcal {

class Instrument;
struct Session;

// The run's key figures, filled by the family as the run goes.
class RunFigures {
public:
    struct Point {
        float set = 0;
        float module = 0;
        float meter = 0;
    };

    // The correlation factor of a channel's fit (named after its sheet).
    void Correlation(const std::string& channel, float cf);
    // The calibration table uploaded to a channel, in the channel's unit.
    void Table(const std::string& channel, std::span<const float> values);
    // The polynomial fitted for a signal converter, lowest order first.
    void Polynomial(const std::string& channel, std::span<const double> coefficients);
    // The measured points of a report section.
    void Points(const std::string& section, std::span<const Point> points);
    // Named values of a group ("oven": "HeatingTime", ...).
    void Values(const std::string& group, std::span<const std::pair<std::string, double>> values);
    // The points a report section holds; nothing for a section without any.
    void Points(const std::string& section, const workbook::LinearitySection& points);

    const QJsonObject& Json() const { return figures_; }

private:
    void Put(const char* group, const std::string& name, const QJsonValue& value);
    QJsonObject figures_;
};

struct RecordedFile {
    std::string role;    // "report", "status log", "calibration table"
    std::string path;    // where it lies
    std::string sha256;  // of its bytes, lower-case hex
    // The earlier file of the same name this one replaced, and where that
    // was kept; empty when it replaced none or the same bytes.
    std::string replacedSha256;
    std::string replacedKeptAt;
    // Where this file was kept once a later run replaced it (history reads).
    std::string keptAt;
};

// One run of a procedure, as the history keeps it.
struct RunRecord {
    std::string runId;  // unique across stations
    std::string station;
    std::string position;  // "Front Inj"
    std::string family;    // "Inlet"
    int kind = 0;
    std::string serial;
    std::string instrumentSerial;
    std::string operatorName;
    std::string started;  // UTC, ISO 8601 with milliseconds
    std::string ended;
    std::string procedure;  // the catalogue's command: calibrate, validate, offset
    std::vector<std::string> tasks;
    std::string statusText;
    int statusCode = 0;
    std::string outcome;  // finished, failed, stopped
    std::string verdict;  // passed, failed; "" when no report was made
    std::vector<RecordedFile> files;
    QJsonObject figures;
};

class RunRecorder {
public:
    virtual ~RunRecorder() = default;
    // The station the runs are made at.
    virtual std::string Station() const = 0;
    // Keeps the record; "" when kept, otherwise a warning for the operator.
    virtual std::string Record(const RunRecord& record) = 0;
    // The procedure that wrote the file with these bytes at this station;
    // "" when none is known.
    virtual std::string ProcedureOfFile(const std::string& path, const std::string& sha256) = 0;

    // The instrument's own serial number, read once for all its runs.
    const std::string& InstrumentSerial(Instrument& gc);

private:
    const Instrument* serialOf_ = nullptr;
    std::string instrumentSerial_;
};

// What the run is started for, beside the request.
struct RunStart {
    std::string position;  // "Front Inj"
    RunRecorder* recorder = nullptr;  // nothing recorded without one
};

// Runs the entry and records how it went. The outcome is the entry's.
Outcome RunRecorded(const CatalogueEntry& entry, const ProcedureRequest& request, const RunStart& start);

// What a run leaves for the history beside the report it delivers.
struct RunNotes {
    RunFigures figures;
    // Files it wrote beside those named after its serial number: role, path.
    std::vector<std::pair<std::string, std::string>> files;
};
// Runs body as one entry of the recorder, for runs that are not in the
// catalogue (the oven's): entry comes with what is known before the run
// (position, family, serial numbers, operator, procedure, tasks). The
// report, status log and calibration table named after fileSerial that
// the run replaces are kept in the archive first; body delivers its report
// to the sink it is given, whose checks give the verdict. Like a catalogue
// run, a failure to record is a warning in the status and the debug log,
// nothing more. Without a recorder body just runs. The outcome is body's.
Outcome RunRecordedAs(Session& session, RunRecorder* recorder, RunRecord entry, const std::string& fileSerial,
                      ReportSink& report, const std::function<Outcome(ReportSink& report, RunNotes& notes)>& body);

// Lower-case hex SHA-256 of a file's bytes; nothing when it cannot be read.
std::optional<std::string> FileSha256(const std::string& path);

// The name a replaced file is kept under in the archive folder beside it:
// the file's stem, the date and time it was written and the procedure that
// wrote it ("US123 2025-01-31 14-05-09 calibrate.xls").
std::string ArchiveName(const std::string& fileName, const std::string& writtenLocal, const std::string& procedure);
inline constexpr char kArchiveFolder[] = "Archive";

// "2025-01-31T13:05:09.123Z" for now.
std::string UtcNow();

}  // namespace benchcal
