/*
 * Builds the default-table uploads of an inlet and sends them one by one. UploadInletDefaultTables
 * turns the fixed pressure, split and purge list into DefaultTableUpload entries, each holding a
 * workbook sheet, a status text and a closure that writes to the module. UploadDefaultTables reads
 * each sheet, shows the status text and calls that closure, in list order, stopping at the first
 * failure. Both report through session.StatusText and return 0 or -1.
 */
#include "inlets/default_tables.h"

#include <array>
#include <string>
#include <vector>

#include "core/services.h"
#include "core/session.h"
#include "inlets/GCInjGlb.h"
#include "protocol/instrument.h"

namespace benchcal {

namespace {

struct DefaultTable {
    InletChannel channel;
    const char* what;
};
// The order here is the upload order: pressure, then split, then purge.
constexpr std::array<DefaultTable, 3> kTables{{{InletChannel::Pressure, "Pressure"},
                                               {InletChannel::Split, "SplitFlow"},
                                               {InletChannel::Purge, "Purge Flow"}}};

// How the status texts name each kind ("…table to SSL").
const char* KindWord(int kind) {
    switch (kind) {
    case inlet_kind::kPtv: return "PTV";
    case inlet_kind::kHeSaver: return "HeConserv";
    case inlet_kind::kGsv: return "GSV";
    default: return "SSL";
    }
}

int SheetOf(InletChannel channel, int kind) {
    switch (channel) {
    // Only the GSV split table comes from its own sheet (kGsvSplit). Every other kind's split
    // reads kSplit, and all kinds share the purge and pressure sheets.
    case InletChannel::Split: return kind == inlet_kind::kGsv ? inlet_sheet::kGsvSplit : inlet_sheet::kSplit;
    case InletChannel::Purge: return inlet_sheet::kPurge;
    default: return inlet_sheet::kPressure;
    }
}

}  // namespace

int UploadDefaultTables(Session& session, LinearTableSource& tables, std::span<const DefaultTableUpload> uploads) {
    for (const DefaultTableUpload& upload : uploads) {
        CalibrationTable linear{};
        // An unreadable workbook must not put a table of zeros into a module.
        if (!tables.LinearTable(upload.sheet, linear)) {
            session.StatusText = "Cannot read the default calibration tables.";
            return -1;
        }
        session.StatusText = upload.status;
        // Lets the window paint the new status text before the write blocks.
        session.clock.ProcessEvents();
        if (upload.write(linear) != 0) {
            // Sets the shared communication error first; the status text is then replaced with
            // this table-specific message.
            SetErrorStatus(session, 1);
            session.StatusText = "Communication error sending Calibration tables";
            return -1;
        }
    }
    session.StatusText = "Default Calibration tables uploaded.";
    return 0;
}

int UploadInletDefaultTables(Instrument& gc, int kind, int side, LinearTableSource& tables) {
    const InletFamily family = InletFamilyOfKind(kind);
    std::vector<DefaultTableUpload> uploads;
    for (const DefaultTable& table : kTables)
        uploads.push_back({SheetOf(table.channel, kind),
                           std::string("Sending ") + table.what + " default calibration table to " + KindWord(kind),
                           [&gc, family, channel = table.channel, side](const CalibrationTable& linear) {
                               return WriteInletCalTable(gc, family, channel, side, linear);
                           }});
    return UploadDefaultTables(gc.session(), tables, uploads);
}

}  // namespace benchcal
