/*
 * Runs the configuration dialog. It copies the session's instrument address and port, bench meter
 * COM numbers, options and operator into controls, and writes them back on OK. Free functions work
 * out which COM numbers the current choices use and which serial ports are present. The device
 * table is rebuilt from them whenever a choice that moves a COM number changes. Edits in the
 * device cells are kept in devices_ across rebuilds and reach the session only when OK passes the
 * address and port checks.
 */
#include "ui/frmConfiguration.h"
#include "ui/access_keys.h"

#include "core/config.h"
#include "ui/frmConnectionPicture.h"
#include "ui/frmFIDPropParam.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSerialPortInfo>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

namespace benchcal {

namespace {

// COM numbers run from 1 to 32, and list row i shows COM i+1.
constexpr int kComCount = 32;
// The columns of the serial-device table.
constexpr int kRoleColumn = 1;
constexpr int kDeviceColumn = 2;
// Index i of the correction list stands for i tenths of a percent; Load clamps to this range and
// Ok stores the index.
constexpr int kJwSteps = 61;  // 0.0% to 6.0%

QString Latin1(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

std::string Std(const QString& text) { return text.toLatin1().toStdString(); }

QStringList ComNames() {
    QStringList names;
    for (int com = 1; com <= kComCount; ++com)
        names << QStringLiteral("COM %1").arg(com);
    return names;
}

// Index 7 gives "0.7%" and index 42 gives "4.2%".
QStringList JwCorrections() {
    QStringList names;
    for (int i = 0; i < kJwSteps; ++i)
        names << QStringLiteral("%1.%2%").arg(i / 10).arg(i % 10);
    return names;
}

// The height limit keeps the 32 rows in a short scrolling list.
QListWidget* ComList(QWidget* parent, const char* name) {
    auto* list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->addItems(ComNames());
    list->setMaximumHeight(90);
    return list;
}

template <typename W>
W* Named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Maps a COM number to its list row: COM 5 gives row 4. A value of 0, 33 or below 0 gives -1,
// which leaves no row selected.
int ComIndex(int com) { return com >= 1 && com <= kComCount ? com - 1 : -1; }

}  // namespace

// Lists the links in /dev/serial/by-id first, each described by its target, then every port Qt
// reports, described by its description and manufacturer. A port reached through a link therefore
// appears twice, once under each name. When the by-id folder does not exist, entryInfoList returns
// nothing and only Qt's ports remain.
std::vector<SerialPortChoice> PresentSerialPorts() {
    std::vector<SerialPortChoice> ports;
    const QDir byId(QStringLiteral("/dev/serial/by-id"));
    for (const QFileInfo& link : byId.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
        ports.push_back({Std(link.absoluteFilePath()), Std(QStringLiteral("-> ") + link.symLinkTarget())});
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        QString description = info.description();
        if (!info.manufacturer().isEmpty())
            description += QStringLiteral(" (") + info.manufacturer() + QStringLiteral(")");
        ports.push_back({Std(info.systemLocation()), Std(description)});
    }
    return ports;
}

// Outside the modules mode only the oven meter's COM number is returned, as given. In modules mode
// without factory meters the result is empty. Otherwise four roles start at the base port: base 3
// gives COM 3, 4 and 5, and the flow meter on COM 6 unless the USB meter is on with a positive COM
// number of its own. Roles outside 1 to 32 are dropped, so base 30 keeps only COM 30, 31 and 32.
std::vector<ComInUse> ComRolesInUse(bool modulesMode, bool useFactoryMeters, int baseComPort, bool useG6691a,
                                    int g6691aComPort, int tMeterComPort) {
    if (!modulesMode)
        return {{tMeterComPort, "Oven temperature meter"}};
    if (!useFactoryMeters)
        return {};
    std::vector<ComInUse> coms = {
        {baseComPort, "Relay box"},
        {baseComPort + 1, "Current source"},
        {baseComPort + 2, "Pressure meter"},
        {useG6691a && g6691aComPort > 0 ? g6691aComPort : baseComPort + 3, "Flow meter"}};
    std::erase_if(coms, [](const ComInUse& use) { return use.com < 1 || use.com > kComCount; });
    return coms;
}

// Gives the same numbers as ComRolesInUse, in the same order, without the roles.
std::vector<int> ComNumbersInUse(bool modulesMode, bool useFactoryMeters, int baseComPort,
                                 bool useG6691a, int g6691aComPort, int tMeterComPort) {
    std::vector<int> numbers;
    for (const ComInUse& use :
         ComRolesInUse(modulesMode, useFactoryMeters, baseComPort, useG6691a, g6691aComPort, tMeterComPort))
        numbers.push_back(use.com);
    return numbers;
}

// Accepts the developer folder with either path separator; the match is case-sensitive.
bool HeliumOptionAvailable(const std::string& programFolder) {
    return programFolder.find("My Develpment/Corvus") != std::string::npos ||
           programFolder.find("My Develpment\\Corvus") != std::string::npos;
}

frmConfiguration::frmConfiguration(Session& session, std::vector<SerialPortChoice> presentPorts,
                                   ShowWindow showG6691a, QWidget* parent)
    : QDialog(parent), session_(session), presentPorts_(std::move(presentPorts)),
      showG6691a_(std::move(showG6691a)) {
    setObjectName(QStringLiteral("frmConfiguration"));
    setWindowTitle(Latin1(session_.JigPrefix) + QStringLiteral("Configuration Dialog"));
    setModal(true);

    // Address and port.
    auto* frmJIGIP = Named(new QGroupBox(QStringLiteral("Instrument/JIG IP address "), this), "frmJIGIP");
    IP_Address_ = Named(new QLineEdit(frmJIGIP), "IP_Address");
    IP_Port_ = Named(new QLineEdit(frmJIGIP), "IP_Port");
    auto* ipLayout = new QGridLayout(frmJIGIP);
    ipLayout->addWidget(Named(new QLabel(QStringLiteral("IP address:"), frmJIGIP), "lblIPAddress"), 0, 0);
    ipLayout->addWidget(IP_Address_, 0, 1);
    ipLayout->addWidget(Named(new QLabel(QStringLiteral("Port:"), frmJIGIP), "lblIPPort"), 0, 2);
    ipLayout->addWidget(IP_Port_, 0, 3);

    // Bench meters of the modules mode.
    frmCOMPorts_ = Named(new QGroupBox(QStringLiteral("COM ports for P, F, and T meters "), this), "frmCOMPorts");
    chkUseFactoryMeters_ = Named(new QCheckBox(QStringLiteral(
        "Use factory meters (P, F, T) connected on multi COM port - [Factory calibration]"), frmCOMPorts_),
        "chkUseFactoryMeters");
    lblBaseCOM_ = Named(new QLabel(QStringLiteral("Base COM port:"), frmCOMPorts_), "lblBaseCOM");
    listCOM_ = ComList(frmCOMPorts_, "listCOM");
    lblJWCorrection_ = Named(new QLabel(QStringLiteral("J&&W correction %:"), frmCOMPorts_), "lblJWCorrection");
    cboJWCorrection_ = Named(new QComboBox(frmCOMPorts_), "cboJWCorrection");
    cboJWCorrection_->addItems(JwCorrections());
    // With a buddy the label shows "&&" as one "&".
    lblJWCorrection_->setBuddy(cboJWCorrection_);
    chk_G6691aADM_ = Named(new QCheckBox(QStringLiteral("G6691A ADM Flow Meter:"), frmCOMPorts_), "chk_G6691aADM");
    cboG6691aADM_ = Named(new QComboBox(frmCOMPorts_), "cboG6691aADM");
    cboG6691aADM_->addItems(ComNames());
    auto* ADMHelp = Named(new QPushButton(QStringLiteral("?"), frmCOMPorts_), "ADMHelp");
    chkbUseHeliumForAllDetGas_ = Named(new QCheckBox(QStringLiteral("Use Helium for all Detector gases"),
                                                     frmCOMPorts_), "chkbUseHeliumForAllDetGas");
    chkDoublePressuresFlowsforLinearization_ = Named(new QCheckBox(QStringLiteral(
        "Double the setpoint of Pressures and Flows during validation cycle"), frmCOMPorts_),
        "chkDoublePressuresFlowsforLinearization");
    // The doubling box cannot be changed here. Its check only mirrors SetpointFactor, which Ok
    // writes back from it.
    chkDoublePressuresFlowsforLinearization_->setEnabled(false);
    auto* cmdFIDPParam = Named(new QPushButton(QStringLiteral("Edit..."), frmCOMPorts_), "cmdFIDPParam");
    auto* comLayout = new QGridLayout(frmCOMPorts_);
    comLayout->addWidget(chkUseFactoryMeters_, 0, 0, 1, 4);
    comLayout->addWidget(lblBaseCOM_, 1, 0);
    comLayout->addWidget(listCOM_, 1, 1);
    comLayout->addWidget(lblJWCorrection_, 1, 2);
    comLayout->addWidget(cboJWCorrection_, 1, 3);
    comLayout->addWidget(chk_G6691aADM_, 2, 0);
    comLayout->addWidget(cboG6691aADM_, 2, 1);
    comLayout->addWidget(ADMHelp, 2, 2, Qt::AlignLeft);
    comLayout->addWidget(chkbUseHeliumForAllDetGas_, 3, 0, 1, 4);
    comLayout->addWidget(chkDoublePressuresFlowsforLinearization_, 4, 0, 1, 4);
    comLayout->addWidget(Named(new QLabel(QStringLiteral("FID PID Prop. parameter:"), frmCOMPorts_),
                               "lblFIDPParam"), 5, 0);
    comLayout->addWidget(cmdFIDPParam, 5, 1, Qt::AlignLeft);

    // The meter of the oven mode.
    frmOvenCalibration_ = Named(new QGroupBox(QStringLiteral("Omega PCL 1200: "), this), "frmOvenCalibration");
    ListTCOMPort_ = ComList(frmOvenCalibration_, "ListTCOMPort");
    auto* ovenLayout = new QHBoxLayout(frmOvenCalibration_);
    ovenLayout->addWidget(Named(new QLabel(QStringLiteral("COM port:"), frmOvenCalibration_), "lblTCOMPort"));
    ovenLayout->addWidget(ListTCOMPort_);

    // The device behind each COM number in use.
    auto* frmSerialDevices = Named(new QGroupBox(QStringLiteral("Serial devices "), this), "frmSerialDevices");
    // Three columns: the COM number, its role, and at kDeviceColumn the device choice.
    tblComDevices_ = Named(new QTableWidget(0, kDeviceColumn + 1, frmSerialDevices), "tblComDevices");
    tblComDevices_->setHorizontalHeaderLabels(
        {QStringLiteral("COM port"), QStringLiteral("Used for"), QStringLiteral("Device")});
    tblComDevices_->horizontalHeader()->setStretchLastSection(true);
    tblComDevices_->verticalHeader()->setVisible(false);
    tblComDevices_->setMaximumHeight(140);
    auto* devLayout = new QVBoxLayout(frmSerialDevices);
    devLayout->addWidget(tblComDevices_);

    auto* frmOperator = Named(new QGroupBox(QStringLiteral("Operator:"), this), "frmOperator");
    txtOperator_ = Named(new QLineEdit(frmOperator), "txtOperator");
    auto* opLayout = new QHBoxLayout(frmOperator);
    opLayout->addWidget(txtOperator_);

    auto* cmdOK = Named(new QPushButton(QStringLiteral("OK"), this), "cmdOK");
    cmdOK->setDefault(true);
    auto* cmdCancel = Named(new QPushButton(QStringLiteral("Cancel"), this), "cmdCancel");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frmJIGIP);
    layout->addWidget(frmCOMPorts_);
    layout->addWidget(frmOvenCalibration_);
    layout->addWidget(frmSerialDevices);
    layout->addWidget(frmOperator);
    layout->addLayout(buttons);

    connect(cmdOK, &QPushButton::clicked, this, &frmConfiguration::Ok);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Toggling factory meters changes which controls are enabled and also which COM numbers are in
    // use.
    connect(chkUseFactoryMeters_, &QCheckBox::toggled, this, [this] {
        UpdateFactoryMeterEnabling();
        RebuildDeviceRows();
    });
    // The USB meter's COM choice shows only while its box is checked, and the table follows both
    // the box and the choice.
    connect(chk_G6691aADM_, &QCheckBox::toggled, this, [this](bool on) {
        cboG6691aADM_->setVisible(on);
        RebuildDeviceRows();
    });
    connect(listCOM_, &QListWidget::currentRowChanged, this, [this] { RebuildDeviceRows(); });
    connect(ListTCOMPort_, &QListWidget::currentRowChanged, this, [this] { RebuildDeviceRows(); });
    connect(cboG6691aADM_, &QComboBox::currentIndexChanged, this, [this] { RebuildDeviceRows(); });
    // A window supplied by the caller is shown first; without one, the connection drawing of the
    // USB meter opens.
    connect(ADMHelp, &QPushButton::clicked, this, [this] {
        if (showG6691a_)
            showG6691a_(this);
        else
            ShowConnectionPicture(ConnectionPicture::G6691a, this);
    });
    connect(cmdFIDPParam, &QPushButton::clicked, this, [this] {
        frmFIDPropParam dialog(session_, this);
        dialog.exec();
    });

    // Load runs after every connect, so its signal blockers are what stop the handlers from
    // rebuilding the table once for each control it sets.
    Load();
    AssignAccessKeys(this);
}

// Copies the session into the controls.
void frmConfiguration::Load() {
    Session& s = session_;
    // The rows are built once, when every control holds its value.
    const QSignalBlocker blockers[] = {QSignalBlocker(chkUseFactoryMeters_), QSignalBlocker(listCOM_),
                                       QSignalBlocker(chk_G6691aADM_), QSignalBlocker(cboG6691aADM_),
                                       QSignalBlocker(ListTCOMPort_)};
    // Device edits start from the session's map and stay in this copy until OK.
    devices_ = s.ComDevices;
    IP_Address_->setText(Latin1(s.InstrumentAddress));
    IP_Port_->setText(Latin1(s.InstrumentPort));
    // The port can be edited only in factory mode.
    IP_Port_->setEnabled(s.FactoryMode);
    chkUseFactoryMeters_->setChecked(s.UseFactoryMeters);
    // A stored COM number outside 1 to 32 leaves no row selected, and Ok then keeps the session's
    // value.
    listCOM_->setCurrentRow(ComIndex(s.BaseComPort));
    // A stored index out of range is clamped: -3 shows 0.0% and 99 shows 6.0%.
    cboJWCorrection_->setCurrentIndex(std::clamp(s.JwCorrectionIndex, 0, kJwSteps - 1));
    chk_G6691aADM_->setChecked(s.UseG6691a);
    // A COM number out of range gives index -1, which leaves the box empty. Ok then stores 0,
    // which ComRolesInUse treats as no COM number of the meter's own.
    cboG6691aADM_->setCurrentIndex(ComIndex(s.G6691aComPort));
    cboG6691aADM_->setVisible(s.UseG6691a);
    // Only a factor of exactly 2 checks the box.
    chkDoublePressuresFlowsforLinearization_->setChecked(s.SetpointFactor == 2);
    ListTCOMPort_->setCurrentRow(ComIndex(s.TMeterComPort));
    txtOperator_->setText(Latin1(s.OperatorName));
    frmCOMPorts_->setVisible(s.ModulesMode);
    frmOvenCalibration_->setVisible(!s.ModulesMode);
    // Without the developer folder the helium option is switched off in the session itself, even
    // if the dialog is then cancelled.
    if (HeliumOptionAvailable(s.ProgramFolder())) {
        chkbUseHeliumForAllDetGas_->setChecked(s.UseHeliumForAllDetGas);
    } else {
        chkbUseHeliumForAllDetGas_->setEnabled(false);
        chkbUseHeliumForAllDetGas_->setChecked(false);
        s.UseHeliumForAllDetGas = false;
    }
    UpdateFactoryMeterEnabling();
    RebuildDeviceRows();
    confirmed_ = false;
}

// The base port list, the correction choice and their labels are enabled only with factory meters.
// The USB meter controls are left as they are.
void frmConfiguration::UpdateFactoryMeterEnabling() {
    const bool on = chkUseFactoryMeters_->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{listCOM_, lblBaseCOM_, cboJWCorrection_, lblJWCorrection_})
        w->setEnabled(on);
}

// Reads every device cell back into devices_. A blank entry, or the default device of that COM
// number, removes the entry so the default applies; any other text is kept, trimmed, for that COM
// number. Running this before each rebuild means an edit survives when its row goes away and comes
// back. With no rows, as during Load, nothing changes.
void frmConfiguration::KeepDeviceEdits() {
    for (int row = 0; row < tblComDevices_->rowCount(); ++row) {
        const int com = tblComDevices_->item(row, 0)->data(Qt::UserRole).toInt();
        const auto* box = qobject_cast<QComboBox*>(tblComDevices_->cellWidget(row, kDeviceColumn));
        const std::string device = Std(box->currentText().trimmed());
        if (device.empty() || device == DefaultComDevice(com))
            devices_.erase(com);
        else
            devices_[com] = device;
    }
}

// Gathers the edits first, then works out the COM numbers from the controls as they stand: row 2
// of the base list is COM 3, and an empty list gives 0. When the numbers and roles equal those
// already shown, the table is left alone, so the device boxes keep their text. Otherwise every row
// is rebuilt.
void frmConfiguration::RebuildDeviceRows() {
    KeepDeviceEdits();
    const auto coms = ComRolesInUse(session_.ModulesMode, chkUseFactoryMeters_->isChecked(),
                                    listCOM_->currentRow() + 1, chk_G6691aADM_->isChecked(),
                                    cboG6691aADM_->currentIndex() + 1, ListTCOMPort_->currentRow() + 1);
    if (coms == shownComs_)
        return;
    shownComs_ = coms;
    tblComDevices_->setRowCount(static_cast<int>(coms.size()));
    for (int row = 0; row < static_cast<int>(coms.size()); ++row) {
        const int com = coms[static_cast<std::size_t>(row)].com;
        auto* name = new QTableWidgetItem(QStringLiteral("COM %1").arg(com));
        name->setData(Qt::UserRole, com);
        // With only the enabled flag, the COM and role cells can be neither selected nor edited.
        name->setFlags(Qt::ItemIsEnabled);
        tblComDevices_->setItem(row, 0, name);
        auto* role = new QTableWidgetItem(Latin1(coms[static_cast<std::size_t>(row)].role));
        role->setFlags(Qt::ItemIsEnabled);
        tblComDevices_->setItem(row, kRoleColumn, role);
        // setCellWidget takes ownership and deletes any box the cell held before.
        tblComDevices_->setCellWidget(row, kDeviceColumn, DeviceChoice(com));
    }
    tblComDevices_->resizeColumnToContents(kRoleColumn);
}

// Lists the default device first, then the configured device if it is not plugged in, then every
// present port other than the default. Entries that are not present carry "not present" as data,
// and present ones carry their description. Because the box is editable, setCurrentText puts the
// current device in the edit field even when it is not on the list.
QComboBox* frmConfiguration::DeviceChoice(int com) {
    auto* box = new QComboBox(tblComDevices_);
    box->setObjectName(QStringLiteral("cboComDevice%1").arg(com));
    box->setEditable(true);
    const std::string defaultDevice = DefaultComDevice(com);
    const auto kept = devices_.find(com);
    const std::string current = kept != devices_.end() ? kept->second : defaultDevice;
    const auto present = [&](const std::string& device) {
        return std::any_of(presentPorts_.begin(), presentPorts_.end(),
                           [&](const SerialPortChoice& port) { return port.device == device; });
    };
    box->addItem(Latin1(defaultDevice), present(defaultDevice) ? QString() : QStringLiteral("not present"));
    // The device set stays on the list when it is not plugged in, so the
    // operator sees what the configuration holds.
    if (current != defaultDevice && !present(current))
        box->addItem(Latin1(current), QStringLiteral("not present"));
    for (const auto& port : presentPorts_)
        if (port.device != defaultDevice)
            box->addItem(Latin1(port.device), Latin1(port.description));
    // The data of each entry is copied to its tooltip, so hovering shows the description or the
    // note.
    for (int i = 0; i < box->count(); ++i)
        box->setItemData(i, box->itemData(i).toString(), Qt::ToolTipRole);
    box->setCurrentText(Latin1(current));
    return box;
}

// Edits made since the last rebuild are read first, so a device typed just before OK is stored.
void frmConfiguration::StoreDevices() {
    KeepDeviceEdits();
    session_.ComDevices = devices_;
}

// Checks the address, then the port, each with a message that has only an OK button; a failure
// returns with the dialog still open. The address is written to the session before the port is
// checked, so when only the port fails, the new address is already stored.
void frmConfiguration::Ok() {
    Session& s = session_;
    const std::string address = Std(IP_Address_->text());
    if (!ParseAddress(address).valid) {
        s.op.Ask({kBadAddressText, s.ModeTitle, Buttons::Ok, Icon::None});
        return;
    }
    s.InstrumentAddress = address;
    const std::string port = Std(IP_Port_->text());
    if (!PortIsValid(port)) {
        s.op.Ask({kBadPortText, s.ModeTitle, Buttons::Ok, Icon::None});
        return;
    }
    s.InstrumentPort = port;
    s.UseFactoryMeters = chkUseFactoryMeters_->isChecked();
    // With no row selected, the stored base port is kept.
    if (listCOM_->currentRow() >= 0)
        s.BaseComPort = listCOM_->currentRow() + 1;
    // An empty box gives -1, which is stored as 0.
    s.JwCorrectionIndex = std::max(0, cboJWCorrection_->currentIndex());
    s.UseG6691a = chk_G6691aADM_->isChecked();
    // With no COM number selected, this stores 0.
    s.G6691aComPort = cboG6691aADM_->currentIndex() + 1;
    s.UseHeliumForAllDetGas = chkbUseHeliumForAllDetGas_->isChecked();
    s.SetpointFactor = chkDoublePressuresFlowsforLinearization_->isChecked() ? 2 : 1;
    if (ListTCOMPort_->currentRow() >= 0)
        s.TMeterComPort = ListTCOMPort_->currentRow() + 1;
    s.OperatorName = Std(txtOperator_->text());
    StoreDevices();
    // confirmed_ becomes true only here; Load sets it back to false.
    confirmed_ = true;
    accept();
}

}  // namespace benchcal
