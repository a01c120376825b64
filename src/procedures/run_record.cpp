/*
 * Records a run: the procedure, module, instrument and operator, how it ended, whether its reports
 * passed, its key figures and the files it wrote, each with a SHA-256. RunRecorded fills a
 * RunRecord from the catalogue entry and request and passes the run to RunRecordedAs.
 * RunRecordedAs copies aside the report, status log and calibration table named after the serial
 * before the body runs and wraps the report sink in VerdictSink. Afterwards it compares each file,
 * moves replaced versions to their final archive names and hands the record to the recorder.
 * RunFigures gathers the figures a procedure puts into one JSON object by group, and problems
 * along the way become warnings added to StatusText, not failures.
 */
#include "procedures/run_record.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QUuid>

#include <charconv>
#include <filesystem>

#include "core/services.h"
#include "core/session.h"
#include "protocol/module_serial.h"
#include "protocol/unit_data.h"
#include "workbook/gas_tables.h"
#include "workbook/report_file.h"

namespace benchcal {

namespace {

namespace fs = std::filesystem;

// A float as the shortest decimal that reads back as the same float, so
// that 0.9998f is kept as 0.9998 and not as its wider double.
double Shortest(float value) {
    // to_chars on a float writes the shortest text that reads back as that float, and from_chars
    // reads that text as a double. When to_chars fails, the plainly widened value is returned.
    char text[32];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    double wide = value;
    if (ec == std::errc())
        std::from_chars(text, end, wide);
    return wide;
}

// Every end other than Finished and Stopped is written as "failed".
const char* EndText(Outcome::End end) {
    switch (end) {
    case Outcome::End::Finished: return "finished";
    case Outcome::End::Stopped: return "stopped";
    default: return "failed";
    }
}

// Aoi, and any value not listed, is written as "AOI".
const char* FamilyText(ModuleFamily family) {
    switch (family) {
    case ModuleFamily::Detector: return "Detector";
    case ModuleFamily::Inlet: return "Inlet";
    case ModuleFamily::AuxPressure: return "Aux Pressure";
    case ModuleFamily::AuxTemperature: return "Aux Temperature";
    default: return "AOI";
    }
}

// Captures whether the reports the run delivered passed.
class VerdictSink : public ReportSink {
public:
    // Passes every delivery on to the sink it wraps, noting only the result of each fill.
    explicit VerdictSink(ReportSink& inner) : inner_(inner) {}

    // The wrapping fill captures the original request by reference, which holds because the inner
    // Deliver calls it before this call returns. A first fill sets the verdict. After that it is
    // ANDed, so one failing report makes the run "failed".
    int Deliver(const ReportRequest& request) override {
        ReportRequest noted = request;
        noted.fill = [this, &request](workbook::Workbook& book) {
            const bool passed = request.fill(book);
            allPassed_ = allPassed_.value_or(true) && passed;
            return passed;
        };
        return inner_.Deliver(noted);
    }

    // An empty verdict means no delivery in this run reached its fill.
    std::string Verdict() const {
        if (!allPassed_)
            return "";
        return *allPassed_ ? "passed" : "failed";
    }

private:
    ReportSink& inner_;
    std::optional<bool> allPassed_;
};

// The tasks the run was asked to perform, by their captions.
std::vector<std::string> TickedTasks(const CatalogueEntry& entry, const ProcedureRequest& request) {
    // Only calibrations have tasks. An entry without a boxes function uses the default box rules.
    // A task counts when its box is visible for the kind and its index is ticked in the session's
    // TaskSelection.
    std::vector<std::string> tasks;
    if (entry.task != ModuleTask::Calibrate)
        return tasks;
    const Session& s = request.session;
    const TaskBoxes boxes =
        entry.boxes ? entry.boxes(request.kind, s.UseFactoryMeters) : ApplyBoxRules(KindBoxRules{}, s.UseFactoryMeters);
    for (int i = 0; i < kTaskBoxes; ++i)
        if (boxes[static_cast<std::size_t>(i)].visible && s.TaskSelection[static_cast<std::size_t>(i)])
            tasks.push_back(boxes[static_cast<std::size_t>(i)].caption);
    return tasks;
}

// A file the run may write, as it was before the run; an earlier version
// is copied aside first, so that it survives being replaced.
struct WatchedFile {
    const char* role = "";
    QString path = {};
    bool existed = false;
    QDateTime written = {};
    std::string sha256 = {};
    QString pendingCopy = {};
};

// The archive folder lies inside the folder of the file being kept.
QString ArchiveFolderOf(const QString& path) {
    return QFileInfo(path).dir().filePath(QString::fromLatin1(kArchiveFolder));
}

// The report, its status log and the calibration table named after the
// serial number; none when the serial number cannot name a file.
std::vector<WatchedFile> FilesNamedAfter(const Session& s, const std::string& serial) {
    // A serial that FileNameFromSerial rejects means nothing is watched, so no copies are made and
    // no file records come from these names.
    const workbook::FileNameCheck name = workbook::FileNameFromSerial(QString::fromStdString(serial));
    if (!name.ok)
        return {};
    const QString folder = QString::fromStdString(s.ProgramFolder());
    const QDir reports(folder + QString::fromLatin1(kTestedModulesFolder));
    const QDir tables(folder + QString::fromLatin1(workbook::kCalibrationFileFolder));
    // The log's name is the report's base name with ".log", the same name SaveStatusLogBeside
    // gives it.
    const QString log = QFileInfo(name.name).completeBaseName() + QStringLiteral(".log");
    return {{"report", reports.absoluteFilePath(name.name)},
            {"status log", reports.absoluteFilePath(log)},
            {"calibration table", tables.absoluteFilePath(name.name)}};
}

// Copies each existing file aside before the run; the warnings of those
// that could not be copied.
std::vector<std::string> KeepCopies(std::vector<WatchedFile>& files, const std::string& runId) {
    // A file that does not exist yet is skipped, and existed stays false. For an existing one, its
    // time and hash are kept and it is copied to "<name>.<runId>.pending" in the archive folder;
    // the fresh run id keeps that name unique. When the copy fails, pendingCopy is cleared, so a
    // later replacement cannot be archived, and a warning is returned.
    std::vector<std::string> warnings;
    for (WatchedFile& file : files) {
        const QFileInfo info(file.path);
        if (!info.exists())
            continue;
        file.existed = true;
        file.written = info.lastModified();
        // An unreadable file keeps an empty hash.
        file.sha256 = FileSha256(file.path.toStdString()).value_or("");
        const QString archive = ArchiveFolderOf(file.path);
        file.pendingCopy = QDir(archive).filePath(info.fileName() + QStringLiteral(".") +
                                                  QString::fromStdString(runId) + QStringLiteral(".pending"));
        std::error_code error;
        fs::create_directories(archive.toStdString(), error);
        if (error || !QFile::copy(file.path, file.pendingCopy)) {
            warnings.push_back("The earlier " + std::string(file.role) + " " + file.path.toStdString() +
                               " could not be kept in the archive folder.");
            file.pendingCopy.clear();
        }
    }
    return warnings;
}

// Where the earlier version is kept for good: its name with the date and
// procedure, numbered when that name is taken.
QString FinalArchivePath(const WatchedFile& file, const std::string& procedure) {
    // The name is built from the earlier version's last-write time and the procedure. When it is
    // taken, " (2)", " (3)" and so on are tried; each try starts from the unnumbered name, so the
    // numbers do not pile up.
    const QDir archive(ArchiveFolderOf(file.path));
    const std::string written = file.written.toString(QStringLiteral("yyyy-MM-dd HH-mm-ss")).toStdString();
    const std::string name = ArchiveName(QFileInfo(file.path).fileName().toStdString(), written, procedure);
    QString path = archive.filePath(QString::fromStdString(name));
    for (int n = 2; QFileInfo::exists(path); ++n) {
        const QFileInfo base(QString::fromStdString(name));
        path = archive.filePath(QStringLiteral("%1 (%2).%3").arg(base.completeBaseName()).arg(n).arg(base.suffix()));
    }
    return path;
}

// The files the run wrote, each with what it replaced; the copies of files
// the run left alone are dropped.
std::vector<RecordedFile> WrittenFiles(std::vector<WatchedFile>& files, RunRecorder& recorder,
                                       std::vector<std::string>& warnings) {
    // A file counts as written when it exists now and is new, or its hash or its write time
    // differs. It counts as replaced only when the earlier content differed and a pending copy
    // exists. Otherwise any pending copy is deleted.
    std::vector<RecordedFile> written;
    for (WatchedFile& file : files) {
        const QFileInfo now(file.path);
        const auto sha = now.exists() ? FileSha256(file.path.toStdString()) : std::nullopt;
        const bool changed = sha && (!file.existed || *sha != file.sha256 || now.lastModified() != file.written);
        // A file rewritten with identical content is recorded as written, without replaced fields,
        // and its pending copy is removed.
        const bool replaced = changed && file.existed && *sha != file.sha256 && !file.pendingCopy.isEmpty();
        RecordedFile record;
        if (replaced) {
            // The archive name uses the recorder's procedure for the earlier version, looked up by
            // its path and earlier hash.
            const QString kept = FinalArchivePath(file, recorder.ProcedureOfFile(file.path.toStdString(), file.sha256));
            if (QFile::rename(file.pendingCopy, kept)) {
                record.replacedSha256 = file.sha256;
                record.replacedKeptAt = kept.toStdString();
            } else {
                warnings.push_back("The earlier " + std::string(file.role) + " is kept as " +
                                   file.pendingCopy.toStdString() + ".");
            }
        } else if (!file.pendingCopy.isEmpty()) {
            QFile::remove(file.pendingCopy);
        }
        if (!changed)
            continue;
        record.role = file.role;
        record.path = file.path.toStdString();
        record.sha256 = *sha;
        written.push_back(std::move(record));
    }
    return written;
}

// The warning is joined to StatusText with "\r", which StatusLogLine prints as a blank. It is also
// added to the status log and the debug log.
void Warn(Session& session, const std::string& warning) {
    session.StatusText += "\r" + warning;
    session.StatusLog.push_back({session.clock.SecondsOfDay(), warning});
    DebugLog(session, "History", warning, "", "");
}

}  // namespace

// QJsonObject members are values, so the group is read out, changed and stored back. A name put
// twice in a group keeps the last value.
void RunFigures::Put(const char* group, const std::string& name, const QJsonValue& value) {
    QJsonObject members = figures_.value(QLatin1String(group)).toObject();
    members.insert(QString::fromStdString(name), value);
    figures_.insert(QLatin1String(group), members);
}

// Correlation factors go under "cf", one per channel, in their shortest float form.
void RunFigures::Correlation(const std::string& channel, float cf) { Put("cf", channel, Shortest(cf)); }

void RunFigures::Table(const std::string& channel, std::span<const float> values) {
    QJsonArray table;
    for (const float value : values)
        table.append(Shortest(value));
    Put("tables", channel, table);
}

void RunFigures::Polynomial(const std::string& channel, std::span<const double> coefficients) {
    QJsonArray terms;
    for (const double term : coefficients)
        terms.append(term);
    Put("polynomials", channel, terms);
}

void RunFigures::Points(const std::string& section, std::span<const Point> points) {
    QJsonArray rows;
    for (const Point& point : points)
        rows.append(QJsonObject{{QStringLiteral("set"), Shortest(point.set)},
                                {QStringLiteral("module"), Shortest(point.module)},
                                {QStringLiteral("meter"), Shortest(point.meter)}});
    Put("points", section, rows);
}

// Rows stop at the shorter of Set's size and Points. No rows means no "points" entry at all.
void RunFigures::Points(const std::string& section, const workbook::LinearitySection& points) {
    std::vector<Point> rows;
    for (std::size_t i = 0; i < points.Set.size() && static_cast<int>(i) < points.Points; ++i)
        rows.push_back({points.Set[i], points.Module[i], points.Meter[i]});
    if (!rows.empty())
        Points(section, rows);
}

// Each name and value pair goes into the named group, so the same name again overwrites the
// earlier value.
void RunFigures::Values(const std::string& group, std::span<const std::pair<std::string, double>> values) {
    for (const auto& [name, value] : values)
        Put(group.c_str(), name, value);
}

// The serial is cached by the instrument object's address and read again only when another
// instrument is passed; blanks are trimmed.
const std::string& RunRecorder::InstrumentSerial(Instrument& gc) {
    if (serialOf_ != &gc) {
        serialOf_ = &gc;
        instrumentSerial_ = TrimBlanks(ReadUnitText(gc, unit_attr::kIdentityObject, unit_attr::kInstrumentSerial));
    }
    return instrumentSerial_;
}

// Returns the digest as 64 lowercase hex characters, or nothing when the file cannot be opened or
// read.
std::optional<std::string> FileSha256(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return std::nullopt;
    return hash.result().toHex().toStdString();
}

// completeBaseName drops only the last suffix. "ABC.xls" written at W by "calibrate" gives "ABC W
// calibrate.xls"; an empty procedure is left out.
std::string ArchiveName(const std::string& fileName, const std::string& writtenLocal, const std::string& procedure) {
    const QFileInfo name(QString::fromStdString(fileName));
    std::string kept = name.completeBaseName().toStdString() + " " + writtenLocal;
    if (!procedure.empty())
        kept += " " + procedure;
    return kept + "." + name.suffix().toStdString();
}

// UTC in ISO 8601 with milliseconds, used for the run's start and end.
std::string UtcNow() {
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
}

// Without a recorder, the body runs on the caller's sink and its notes are dropped. With one,
// copies are made before the body runs and files are compared after it. Warnings reach the session
// only after the record is written, so neither the record's status text nor the returned outcome
// contains them.
Outcome RunRecordedAs(Session& session, RunRecorder* recorder, RunRecord entry, const std::string& fileSerial,
                      ReportSink& report, const std::function<Outcome(ReportSink& report, RunNotes& notes)>& body) {
    RunNotes notes;
    if (recorder == nullptr)
        return body(report, notes);
    entry.runId = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    entry.station = recorder->Station();
    entry.started = UtcNow();
    // An empty serial means no files are watched.
    std::vector<WatchedFile> files = fileSerial.empty() ? std::vector<WatchedFile>{} : FilesNamedAfter(session, fileSerial);
    std::vector<std::string> warnings = KeepCopies(files, entry.runId);
    VerdictSink sink(report);

    const Outcome outcome = body(sink, notes);

    entry.ended = UtcNow();
    entry.statusText = outcome.text;
    entry.statusCode = outcome.code;
    entry.outcome = EndText(outcome.end);
    entry.verdict = sink.Verdict();
    entry.files = WrittenFiles(files, *recorder, warnings);
    // Files the procedure named in its notes are added with their role and hash; any that cannot
    // be read are skipped.
    for (const auto& [role, path] : notes.files) {
        const auto sha = FileSha256(path);
        if (!sha)
            continue;
        RecordedFile& file = entry.files.emplace_back();
        file.role = role;
        file.path = path;
        file.sha256 = *sha;
    }
    entry.figures = notes.figures.Json();
    // The recorder's own warning is reported along with the others.
    if (std::string warning = recorder->Record(entry); !warning.empty())
        warnings.push_back(std::move(warning));
    for (const std::string& warning : warnings)
        Warn(session, warning);
    return outcome;
}

// The instrument serial is read only while communication is open; otherwise it stays empty. The
// request is issued again with the VerdictSink as its report and figures pointing at the notes,
// which replaces any figures pointer the caller set.
Outcome RunRecorded(const CatalogueEntry& entry, const ProcedureRequest& request, const RunStart& start) {
    if (start.recorder == nullptr)
        return entry.run(request);
    Session& s = request.session;
    RunRecord record;
    record.position = start.position;
    record.family = FamilyText(entry.family);
    record.kind = request.kind;
    record.serial = TrimBlanks(request.serial);
    record.instrumentSerial = s.CommOpen ? start.recorder->InstrumentSerial(request.gc) : "";
    record.operatorName = s.OperatorName;
    record.procedure = std::string(entry.command);
    record.tasks = TickedTasks(entry, request);
    return RunRecordedAs(s, start.recorder, std::move(record), request.serial, request.report,
                         [&](ReportSink& report, RunNotes& notes) {
                             return entry.run({.session = s,
                                               .gc = request.gc,
                                               .ports = request.ports,
                                               .book = request.book,
                                               .report = report,
                                               .index = request.index,
                                               .kind = request.kind,
                                               .serial = request.serial,
                                               .startTime = request.startTime,
                                               .figures = &notes.figures});
                         });
}

}  // namespace benchcal
