// The flow meter's information window, on the offscreen platform.
#include "support/test_session.h"
#include "ui/access_keys.h"
#include "ui/frmAboutADMG6691a.h"
#include "support/qt_app.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <gmock/gmock.h>

namespace benchcal::testing {
namespace {

using ::testing::HasSubstr;

TEST(AboutG6691aTest, ShowsTheMeterTextAndTheInstallButtonChecksTheDevice) {
    App();
    TestSession t;
    t.session.JigPrefix = "Jig 2 - ";
    t.session.G6691aComPort = 12;
    // The port maps to a file path that does not exist yet. The first Install click therefore
    // finds no device, and the second finds it after the Write below.
    t.session.ComDevices[12] = t.folder.File("flow-meter");
    frmAboutADMG6691a window(t.session);
    EXPECT_EQ(window.windowTitle(), "Jig 2 - About ADM G6691a");
    EXPECT_EQ(Child<QGroupBox>(window, "fraADMG6691a")->title(), "ADM G6691a");
    EXPECT_THAT(Child<QLabel>(window, "lblInfo")->text().toStdString(),
                HasSubstr("This is the new Agilent Flow Meter G6691a\n\nWhile the ADM 2000"));
    ASSERT_NE(Child<QLabel>(window, "picMeter"), nullptr);

    auto* install = Child<QPushButton>(window, "cmdInstall");
    ASSERT_NE(install, nullptr);
    EXPECT_EQ(PlainCaption(install->text()), "Install ADM G6691a USB Driver");
    install->click();
    t.folder.Write("flow-meter", "");
    install->click();
    const auto texts = t.op.MessageTexts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_THAT(texts[0], HasSubstr("is not present"));
    EXPECT_THAT(texts[1], HasSubstr("is present."));
    // The last message, the "is present." one, carries the information icon.
    EXPECT_EQ(t.op.History().back().message.icon, Icon::Information);

    Child<QPushButton>(window, "cmdOK")->click();
    // cmdOK closes the dialog with Accepted.
    EXPECT_EQ(window.result(), QDialog::Accepted);
}

}  // namespace
}  // namespace benchcal::testing
