#include "inlets/default_tables.h"

#include <array>
#include <string>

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
    case InletChannel::Split: return kind == inlet_kind::kGsv ? inlet_sheet::kGsvSplit : inlet_sheet::kSplit;
    case InletChannel::Purge: return inlet_sheet::kPurge;
    default: return inlet_sheet::kPressure;
    }
}

}  // namespace

int UploadInletDefaultTables(Instrument& gc, int kind, int side, LinearTableSource& tables) {
    Session& session = gc.session();
    const InletFamily family = InletFamilyOfKind(kind);
    for (const DefaultTable& table : kTables) {
        CalibrationTable linear{};
        // An unreadable workbook must not put a table of zeros into a module.
        if (!tables.LinearTable(SheetOf(table.channel, kind), linear)) {
            session.StatusText = "Cannot read the default calibration tables.";
            return -1;
        }
        session.StatusText =
            std::string("Sending ") + table.what + " default calibration table to " + KindWord(kind);
        session.clock.ProcessEvents();
        if (WriteInletCalTable(gc, family, table.channel, side, linear) != 0) {
            SetErrorStatus(session, 1);
            session.StatusText = "Communication error sending Calibration tables";
            return -1;
        }
    }
    session.StatusText = "Default Calibration tables uploaded.";
    return 0;
}

}  // namespace benchcal
