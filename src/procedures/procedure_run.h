#pragma once
// What every procedure works with, whatever the module family: the session,
// the instrument, the bench ports, the gas set-point workbook, the family's
// channel commands and the position. A family's own run adds its record,
// report and profile.
#include <type_traits>

#include "protocol/channel_command.h"

namespace benchcal {

struct Session;
class Instrument;
class MeterPorts;
class RunFigures;

namespace workbook {
class frmExcelGasTables;
}

// A channel of the family's command set; each family names its channels
// with its own enumeration, which converts to this.
struct ChannelId {
    constexpr ChannelId(int channel) : value(channel) {}
    template <typename Channel>
        requires std::is_enum_v<Channel>
    constexpr ChannelId(Channel channel) : value(static_cast<int>(channel)) {}
    int value;
};

struct ProcedureRun {
    Session& session;
    Instrument& gc;
    MeterPorts& ports;
    workbook::frmExcelGasTables& book;
    const ChannelCommandSet& commands;
    int side;  // 0 front, 1 back (or the module index)
    RunFigures* figures = nullptr;  // the key figures, when the run is recorded
};

}  // namespace benchcal
