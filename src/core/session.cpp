#include "core/session.h"

#include "core/config.h"

namespace benchcal {

namespace {
std::string WithSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}
}  // namespace

Session::Session(Clock& c, Operator& o, std::string programFolder)
    : clock(c),
      op(o),
      InstrumentAddress(kDefaultInstrumentAddress),
      programFolder_(WithSlash(std::move(programFolder))),
      log_(programFolder_ + "Debug.$$$") {}

}  // namespace benchcal
