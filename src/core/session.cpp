/*
 * Builds a session around the caller's clock and operator, starting from the default instrument
 * address.
 */
#include "core/session.h"

#include "core/config.h"
#include "core/program_folder.h"

namespace benchcal {

// programFolder_ is declared before log_, so the log path is built from the folder after WithSlash
// has run.
Session::Session(Clock& c, Operator& o, std::string programFolder)
    : clock(c),
      op(o),
      InstrumentAddress(kDefaultInstrumentAddress),
      programFolder_(WithSlash(std::move(programFolder))),
      log_(programFolder_ + "Debug.$$$") {}

}  // namespace benchcal
