// The configuration dialog and the FID parameter dialog.
#include "core/config.h"
#include "support/test_session.h"
#include "ui/frmConfiguration.h"
#include "ui/frmFIDPropParam.h"
#include "support/qt_app.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <ostream>

namespace benchcal {
namespace {

using testing::App;
using testing::Child;

// Each test opens a dialog on a fresh session whose stored address and port are set in SetUp. A
// refused dialog can then be checked for leaving them unchanged.
class ConfigurationDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        s.session.InstrumentAddress = "192.168.100.1";
        s.session.InstrumentPort = "2551";
    }
    // The dialog is shown because later checks use isVisible, which stays false for a widget never
    // shown. ports are the detected serial devices the dialog offers, as path and description.
    std::unique_ptr<frmConfiguration> Open(std::vector<SerialPortChoice> ports = {}) {
        auto dialog = std::make_unique<frmConfiguration>(s.session, std::move(ports));
        dialog->show();
        return dialog;
    }
    void Type(frmConfiguration& d, const char* address, const char* port) {
        Child<QLineEdit>(d, "IP_Address")->setText(QString::fromLatin1(address));
        Child<QLineEdit>(d, "IP_Port")->setText(QString::fromLatin1(port));
    }
    // Clicking OK runs the dialog's checks. It closes only when both fields are accepted.
    void PressOk(frmConfiguration& d) { Child<QPushButton>(d, "cmdOK")->click(); }
    testing::TestSession s;
};

struct AddressCase {
    const char* name;
    const char* address;
    const char* port;
    const char* message;  // "" when accepted
};
// Test listings name the case, not its bytes.
void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.name; }

class AddressAndPortTest : public ConfigurationDialogTest,
                           public ::testing::WithParamInterface<AddressCase> {};

// An accepted case stores both fields, closes the dialog and shows the operator nothing. A refused
// case keeps the dialog open and shows exactly one message, titled with the session's mode title.
TEST_P(AddressAndPortTest, OkStoresOnlyValidAddressesAndPorts) {
    const AddressCase& c = GetParam();
    auto d = Open();
    Type(*d, c.address, c.port);
    PressOk(*d);
    // An empty expected message marks an accepted case.
    const bool accepted = std::string(c.message).empty();
    EXPECT_EQ(d->Confirmed(), accepted);
    EXPECT_EQ(d->isVisible(), !accepted);
    if (accepted) {
        EXPECT_TRUE(s.op.History().empty());
        EXPECT_EQ(s.session.InstrumentAddress, c.address);
        EXPECT_EQ(s.session.InstrumentPort, c.port);
        return;
    }
    // A single refusal message is expected even though both fields are checked.
    ASSERT_EQ(s.op.History().size(), 1u);
    EXPECT_EQ(s.op.History()[0].message.text, c.message);
    EXPECT_EQ(s.op.History()[0].message.title, s.session.ModeTitle);
    EXPECT_EQ(s.session.InstrumentPort, "2551") << "a refused dialog stores no port";
}

// The cases set the limits: exactly four address fields, each up to 255, and a port from 1 to
// 32000. An empty field counts as 0, so "10...1" is accepted.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, AddressAndPortTest,
    ::testing::Values(AddressCase{"LastFieldAbove255", "10.1.1.256", "2551", kBadAddressText},
                      AddressCase{"ThreeFields", "10.1.1", "2551", kBadAddressText},
                      AddressCase{"FiveFields", "10.1.1.1.1", "2551", kBadAddressText},
                      AddressCase{"PortZero", "10.0.0.1", "0", kBadPortText},
                      AddressCase{"PortAboveRange", "10.0.0.1", "32001", kBadPortText},
                      AddressCase{"PortNotANumber", "10.0.0.1", "abc", kBadPortText},
                      AddressCase{"HighestPort", "10.0.0.1", "32000", ""},
                      AddressCase{"BootLoaderPort", "10.0.0.1", "2552", ""},
                      AddressCase{"EmptyFieldsCountAsZero", "10...1", "1", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Address and port are checked separately. A valid address is stored even though the refused port
// keeps the dialog unconfirmed.
TEST_F(ConfigurationDialogTest, AddressIsStoredEvenWhenThePortIsRefused) {
    auto d = Open();
    Type(*d, "10.0.0.7", "32001");
    PressOk(*d);
    EXPECT_EQ(s.session.InstrumentAddress, "10.0.0.7");
    EXPECT_FALSE(d->Confirmed());
}

// With factory meters off, the COM list, its label and the J-W correction controls are disabled.
// Checking the box enables them at once, before any OK.
TEST_F(ConfigurationDialogTest, FactoryMetersEnableTheirPortAndCorrection) {
    s.session.UseFactoryMeters = false;
    auto d = Open();
    auto* chk = Child<QCheckBox>(*d, "chkUseFactoryMeters");
    const char* governed[] = {"listCOM", "lblBaseCOM", "cboJWCorrection", "lblJWCorrection"};
    for (const char* name : governed)
        EXPECT_FALSE(Child<QWidget>(*d, name)->isEnabled()) << name;
    chk->setChecked(true);
    for (const char* name : governed)
        EXPECT_TRUE(Child<QWidget>(*d, name)->isEnabled()) << name;
}

// With neither modules nor factory mode, the oven frame shows and the port is locked. With both
// modes on, the COM frame shows instead, the port becomes editable and the title starts with
// JigPrefix.
TEST_F(ConfigurationDialogTest, ModeDecidesTheFramesAndFactoryTheEditablePort) {
    s.session.ModulesMode = false;
    s.session.FactoryMode = false;
    auto oven = Open();
    EXPECT_FALSE(Child<QGroupBox>(*oven, "frmCOMPorts")->isVisible());
    EXPECT_TRUE(Child<QGroupBox>(*oven, "frmOvenCalibration")->isVisible());
    EXPECT_FALSE(Child<QLineEdit>(*oven, "IP_Port")->isEnabled());

    s.session.ModulesMode = true;
    s.session.FactoryMode = true;
    s.session.JigPrefix = "JIG #2 - ";
    auto modules = Open();
    EXPECT_TRUE(Child<QGroupBox>(*modules, "frmCOMPorts")->isVisible());
    EXPECT_FALSE(Child<QGroupBox>(*modules, "frmOvenCalibration")->isVisible());
    EXPECT_TRUE(Child<QLineEdit>(*modules, "IP_Port")->isEnabled());
    EXPECT_EQ(modules->windowTitle(), QStringLiteral("JIG #2 - Configuration Dialog"));
}

// G6691A index 11 is stored as COM 12, and listCOM row 2 as base COM 3, so both lists start at COM
// 1. The correction index is stored as is; index 35 reads 3.5%.
TEST_F(ConfigurationDialogTest, ControlsStoreTheirChoices) {
    s.session.UseG6691a = false;
    s.session.G6691aComPort = 0;
    auto d = Open();
    // An unused meter on port 0 selects no entry, and its combo stays hidden until its box is
    // checked.
    EXPECT_EQ(Child<QComboBox>(*d, "cboG6691aADM")->currentIndex(), -1);
    EXPECT_FALSE(Child<QComboBox>(*d, "cboG6691aADM")->isVisible());
    Child<QCheckBox>(*d, "chk_G6691aADM")->setChecked(true);
    EXPECT_TRUE(Child<QComboBox>(*d, "cboG6691aADM")->isVisible());
    Child<QComboBox>(*d, "cboG6691aADM")->setCurrentIndex(11);
    Child<QListWidget>(*d, "listCOM")->setCurrentRow(2);
    Child<QComboBox>(*d, "cboJWCorrection")->setCurrentIndex(35);
    Child<QLineEdit>(*d, "txtOperator")->setText(QStringLiteral("Ann"));
    PressOk(*d);
    ASSERT_TRUE(d->Confirmed());
    EXPECT_TRUE(s.session.UseG6691a);
    EXPECT_EQ(s.session.G6691aComPort, 12);
    EXPECT_EQ(s.session.BaseComPort, 3);
    EXPECT_EQ(s.session.JwCorrectionIndex, 35);
    EXPECT_EQ(Child<QComboBox>(*d, "cboJWCorrection")->currentText(), QStringLiteral("3.5%"));
    EXPECT_EQ(s.session.OperatorName, "Ann");
}

// The test's temp folder is not the development folder, so the option is disabled and unchecked,
// and the stored true is cleared on load. A path under the development folder does pass
// HeliumOptionAvailable.
TEST_F(ConfigurationDialogTest, HeliumOptionOnlyInTheDevelopmentFolder) {
    s.session.UseHeliumForAllDetGas = true;
    auto d = Open();
    auto* helium = Child<QCheckBox>(*d, "chkbUseHeliumForAllDetGas");
    EXPECT_FALSE(helium->isEnabled());
    EXPECT_FALSE(helium->isChecked());
    EXPECT_FALSE(s.session.UseHeliumForAllDetGas) << "cleared as soon as the dialog loads";
    EXPECT_TRUE(HeliumOptionAvailable("/home/x/My Develpment/Corvus/bench/"));
}

// Base COM 5 with factory meters and the G6691A on COM 12 gives rows for COM 5, 6, 7 and 12. The
// fourth role, the flow meter, moves to COM 12.
TEST_F(ConfigurationDialogTest, DeviceRowsFollowThePortsInUseAndKeepOnlyChangedDevices) {
    s.session.BaseComPort = 5;
    s.session.UseFactoryMeters = true;
    s.session.UseG6691a = true;
    s.session.G6691aComPort = 12;
    // COM 7 is given a device path that is not among the detected ports passed to Open.
    s.session.ComDevices[7] = "/dev/serial/by-id/usb-pcl";
    auto d = Open({{"/dev/ttyACM0", "G6691A"}, {"/dev/ttyUSB4", "adapter port 1"}});
    auto* table = Child<QTableWidget>(*d, "tblComDevices");
    // One row per COM number in use, as ComNumbersInUse lists them below.
    ASSERT_EQ(table->rowCount(), 4);
    EXPECT_EQ(table->item(3, 0)->text(), QStringLiteral("COM 12"));
    EXPECT_EQ(table->item(0, 1)->text(), QStringLiteral("Relay box"));
    EXPECT_EQ(table->item(3, 1)->text(), QStringLiteral("Flow meter"));
    // Column 2 of each row holds a combo of device paths.
    const auto device = [&](int row) { return qobject_cast<QComboBox*>(table->cellWidget(row, 2)); };
    auto* com7 = device(2);
    EXPECT_EQ(com7->currentText(), QStringLiteral("/dev/serial/by-id/usb-pcl"));
    const int absent = com7->findText(QStringLiteral("/dev/serial/by-id/usb-pcl"));
    ASSERT_GE(absent, 0) << "the device set is listed though it is not plugged in";
    EXPECT_EQ(com7->itemData(absent, Qt::ToolTipRole).toString(), QStringLiteral("not present"));
    auto* com12 = device(3);
    // COM 12 has no device set, so it shows its default, /dev/ttyUSB11. COM n defaults to
    // /dev/ttyUSB(n-1), as COM 7 to /dev/ttyUSB6 below.
    EXPECT_EQ(com12->currentText(), QStringLiteral("/dev/ttyUSB11"));
    EXPECT_GE(com12->findText(QStringLiteral("/dev/ttyACM0")), 0) << "present ports are offered";
    com12->setCurrentText(QStringLiteral("/dev/ttyACM0"));
    com7->setCurrentText(QStringLiteral("/dev/ttyUSB6"));  // back to the default
    PressOk(*d);
    // Only COM 12 differs from its default, so it is the only entry kept. COM 7, set back to its
    // default, loses its entry.
    EXPECT_EQ(s.session.ComDevices, (std::map<int, std::string>{{12, "/dev/ttyACM0"}}));
}

// With the first two flags true, ports count up from the base, and the fourth port becomes the
// given G6691A port when the fourth flag is true. The second flag false gives no ports. The first
// flag false gives only the last argument. From base 31, only 31 and 32 are listed, yet the G6691A
// port is still added.
TEST(ComNumbersInUseTest, FollowTheModeAndTheMeters) {
    EXPECT_EQ(ComNumbersInUse(true, true, 5, true, 12, 1), (std::vector<int>{5, 6, 7, 12}));
    EXPECT_EQ(ComNumbersInUse(true, true, 5, false, 12, 1), (std::vector<int>{5, 6, 7, 8}));
    EXPECT_TRUE(ComNumbersInUse(true, false, 5, true, 12, 1).empty());
    EXPECT_EQ(ComNumbersInUse(false, true, 5, true, 12, 3), (std::vector<int>{3}));
    EXPECT_EQ(ComNumbersInUse(true, true, 31, false, 0, 1), (std::vector<int>{31, 32}));
    // Each number in use comes with the role of its device, in the same order.
    EXPECT_EQ(ComRolesInUse(false, true, 5, true, 12, 3), (std::vector<ComInUse>{{3, "Oven temperature meter"}}));
    EXPECT_EQ(ComRolesInUse(true, true, 31, true, 2, 1),
              (std::vector<ComInUse>{{31, "Relay box"}, {32, "Current source"}, {2, "Flow meter"}}));
}

struct FidCase {
    const char* fileText;
    const char* h2Option;
    const char* n2Option;
};

class FidDialogTest : public ::testing::TestWithParam<FidCase> {
protected:
    void SetUp() override { App(); }
};

// Values with no option of their own map to the options the cases show: 90000 selects 80000 and
// 20000 selects 32000. An empty file selects 32000 for both.
TEST_P(FidDialogTest, SelectsTheOptionOfEachValueAndWritesTheChoice) {
    testing::TestSession s;
    s.folder.Write(kFidParamFileName, GetParam().fileText);
    frmFIDPropParam d(s.session);
    EXPECT_TRUE(Child<QRadioButton>(d, GetParam().h2Option)->isChecked());
    EXPECT_TRUE(Child<QRadioButton>(d, GetParam().n2Option)->isChecked());
    Child<QRadioButton>(d, "optH2_80000")->setChecked(true);
    Child<QRadioButton>(d, "optN2_32000")->setChecked(true);
    // OK writes the chosen values to the parameter file, which ReadFidPropParams then reads back.
    Child<QPushButton>(d, "cmdOk")->click();
    const FidPropParams params = ReadFidPropParams(s.session);
    EXPECT_TRUE(params.ok);
    EXPECT_EQ(params.h2, 80000);
    EXPECT_EQ(params.n2, 32000);
}

INSTANTIATE_TEST_SUITE_P(Files, FidDialogTest,
                         ::testing::Values(FidCase{" 90000\r\n 50000\r\n", "optH2_80000", "optN2_50000"},
                                           FidCase{" 20000\r\n 32000\r\n", "optH2_32000", "optN2_32000"},
                                           FidCase{"", "optH2_32000", "optN2_32000"}));

}  // namespace
}  // namespace benchcal
