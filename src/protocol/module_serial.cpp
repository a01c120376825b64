/*
 * Performs the serial-number exchange shared by plug-in modules: a text query, and a write of the
 * trimmed text that is confirmed by reading the field back through the same query.
 */
#include "protocol/module_serial.h"

#include "core/services.h"
#include "core/session.h"
#include "protocol/command_template.h"
#include "protocol/encoding.h"
#include "protocol/instrument.h"

namespace benchcal {

namespace {

constexpr int kSerialReadBackMs = 200;

}  // namespace

std::string TrimBlanks(std::string_view text) {
    // Only spaces count as blanks; tabs and other characters are kept.
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return "";
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

std::optional<std::string> QueryModuleText(Instrument& gc, std::string_view templ, int side) {
    std::string command = ForSide(templ, side);
    std::string payload;
    // The transaction decodes by session ReplyFormat, so it is set here and stays set after the
    // call.
    gc.session().ReplyFormat = reply_format::kText;
    if (gc.TCP_IP_Tx_Rx(command, payload) != 0)
        return std::nullopt;
    return payload;
}

int WriteModuleSerial(Instrument& gc, std::string_view writeTemplate, std::string_view readTemplate,
                      const std::string& text, int side, std::string& readBack) {
    const std::string kept = TrimBlanks(text);
    // The kept text is hex-encoded and filled into the write template; an empty result fails
    // before anything is sent.
    std::string command = FillText(gc.session(), ForSide(writeTemplate, side), TextToHex(kept));
    if (command.empty())
        return -1;
    std::string payload;
    gc.session().ReplyFormat = reply_format::kDigits;
    if (const int status = gc.TCP_IP_Tx_Rx(command, payload); status != 0)
        return status;
    WaitMs(gc.session(), kSerialReadBackMs);
    const auto read = QueryModuleText(gc, readTemplate, side);
    if (!read)
        return -1;
    readBack = *read;
    // Both sides are trimmed, so blanks around the stored text do not count as a difference.
    return TrimBlanks(*read) == kept ? 0 : -1;
}

}  // namespace benchcal
