// Renders the shell's windows to PNG files for review:
//   screenshots_shell OUT_DIR
// scripts/screenshots runs it under Xvfb (or offscreen) with every other
// screenshots_* renderer.
#include "core/clock.h"
#include "core/operator.h"
#include "core/session.h"
#include "fake_unit.h"
#include "protocol/instrument.h"
#include "ui/frmConfiguration.h"
#include "ui/frmConnectionPicture.h"
#include "ui/frmFIDPropParam.h"
#include "ui/frmInputValue.h"
#include "ui/frmMain.h"
#include "ui/frmMsgBx.h"
#include "ui/frmSerialNumbersandManufacturingDate.h"
#include "ui/frmWait.h"
#include "support/idle_session_control.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <clocale>
#include <cstdio>
#include <functional>

namespace {

using namespace benchcal;

// The windows are saved one after another, and Written counts only the files actually written.
// main's exit status rests solely on that count.
class Renderer {
public:
    explicit Renderer(QString outDir) : out_(std::move(outDir)) {}

    // adjustSize runs after show, so each window is captured at its size hint. The window is
    // hidden after the grab so the next one is not drawn over it. A failed save is only logged.
    void Save(QWidget& window, const QString& name) {
        window.show();
        window.adjustSize();
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        const QString path = QDir(out_).filePath(name + QStringLiteral(".png"));
        if (window.grab().save(path)) {
            std::printf("%s\n", qPrintable(path));
            ++written_;
        } else {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        }
        window.hide();
    }
    int Written() const { return written_; }

private:
    QString out_;
    int written_ = 0;
};

// A factory program folder on jig 2 with the given mode.
std::string JigFolder(const QTemporaryDir& root, bool modulesMode) {
    // The folder is modules/2 or oven/2 under the temporary root, so the two modes never share a
    // folder. Opening factory.txt for writing creates it empty.
    const QString folder = root.filePath(modulesMode ? QStringLiteral("modules/2") : QStringLiteral("oven/2"));
    QDir().mkpath(folder);
    QFile(folder + QStringLiteral("/factory.txt")).open(QIODevice::WriteOnly);
    QFile config(folder + QStringLiteral("/InjdetJigConfig.cfg"));
    // The configuration is written as CRLF-separated lines. The only line that differs between the
    // two modes is the one after " 2 ": "1" in modules mode, "0" otherwise.
    if (config.open(QIODevice::WriteOnly))
        config.write(QByteArray("192.168.100.1\r\n2551\r\n 5\r\n1\r\nOperator\r\n 20 \r\n1\r\n 2 \r\n") +
                     (modulesMode ? "1" : "0") + "\r\n 3\r\n>1-12\r\n");
    return folder.toStdString() + "/";
}

// Each call builds its own clock, operator and session, so the modules and oven main windows share
// no state. Start runs before the main window is saved. The configuration window is then given a
// fixed list of two device paths with their descriptions.
void RenderMain(Renderer& r, const QTemporaryDir& root, bool modulesMode, const QString& name) {
    VirtualClock clock;
    ScriptedOperator op;
    Session session(clock, op, JigFolder(root, modulesMode));
    testing::IdleSessionControl control;
    frmMain window(session, control);
    window.Start();
    r.Save(window, name);
    frmConfiguration config(session, {{"/dev/ttyUSB0", "USB-serial adapter"}, {"/dev/ttyACM0", "flow meter"}});
    r.Save(config, name + QStringLiteral("_frmConfiguration"));
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The numeric locale is forced to "C" after QApplication is created, so numbers such as
    // "101.3" are formatted with a decimal point.
    std::setlocale(LC_NUMERIC, "C");
    // Any arguments after OUT_DIR are ignored.
    if (argc < 2) {
        std::fprintf(stderr, "usage: screenshots_shell OUT_DIR\n");
        return 2;
    }
    // Unlike the other renderers, this one creates the output directory itself.
    QDir().mkpath(QString::fromLocal8Bit(argv[1]));
    Renderer r(QString::fromLocal8Bit(argv[1]));
    QTemporaryDir root;

    RenderMain(r, root, true, QStringLiteral("frmMain_modules"));
    RenderMain(r, root, false, QStringLiteral("frmMain_oven"));

    VirtualClock clock;
    ScriptedOperator op;
    Session session(clock, op, root.path().toStdString() + "/");
    frmFIDPropParam fid(session);
    r.Save(fid, QStringLiteral("frmFIDPropParam"));
    frmMsgBx msg(clock, "Please connect the flow meter to the Front Det outlet\rthen press OK.", -1,
                 "Inj/Det calibration", nullptr, [] {});
    r.Save(msg, QStringLiteral("frmMsgBx"));
    frmInputValue input(op);
    ValueRequest request;
    request.initial = "101.3";
    request.generalLabel = "Please type in the pressure read on the meter";
    request.inputLabel = "Pressure:";
    request.unit = "(kPa)";
    input.SetRequest(request);
    r.Save(input, QStringLiteral("frmInputValue"));
    frmWait wait(clock);
    r.Save(wait, QStringLiteral("frmWait"));

    // The unit's number is set before Instrument wraps it. CommOpen is set by hand because no
    // station Open() runs here.
    testing::FakeUnit unit;
    unit.SetNumber(127, 242, 3, 143);
    Instrument gc(session, unit);
    session.CommOpen = true;
    frmSerialNumbersandManufacturingDate serials(session, gc);
    r.Save(serials, QStringLiteral("frmSerialNumbersandManufacturingDate"));

    // Each picture gets a fresh window, which is built and destroyed inside the loop.
    const std::pair<ConnectionPicture, const char*> pictures[] = {
        {ConnectionPicture::Pcl1200, "picPCL1200"},       {ConnectionPicture::Keithley6430, "picKeithley6430"},
        {ConnectionPicture::Adm2000, "picADM2000"},       {ConnectionPicture::G6691a, "picG6691a"},
        {ConnectionPicture::AuxPressure, "picAuxPressure"}, {ConnectionPicture::Gsv, "picGSV"}};
    for (const auto& [picture, name] : pictures) {
        frmConnectionPicture window(picture);
        r.Save(window, QString::fromLatin1(name));
    }
    // The exit status is 0 if at least one file was written, even when others failed.
    return r.Written() > 0 ? 0 : 1;
}
