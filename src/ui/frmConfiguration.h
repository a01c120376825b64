#pragma once
// The configuration dialog: instrument address and port, the bench meters
// and their serial ports (with the device behind each COM number), the
// calibration options and the operator.
#include "core/session.h"

#include <QDialog>

#include <functional>
#include <map>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QTableWidget;

namespace benchcal {

// A serial port present on this machine.
struct SerialPortChoice {
    std::string device;       // what the configuration keeps, e.g. /dev/ttyUSB0
    std::string description;  // what the operator recognises it by
};
// The serial ports present, stable by-id names first where they exist.
std::vector<SerialPortChoice> PresentSerialPorts();

// A COM number the configuration uses, and what is plugged into it.
struct ComInUse {
    int com = 0;
    std::string role;  // "Relay box", "Current source", "Pressure meter", …
    bool operator==(const ComInUse&) const = default;
};
// The COM numbers the configuration uses, in port order.
std::vector<ComInUse> ComRolesInUse(bool modulesMode, bool useFactoryMeters, int baseComPort, bool useG6691a,
                                    int g6691aComPort, int tMeterComPort);
std::vector<int> ComNumbersInUse(bool modulesMode, bool useFactoryMeters, int baseComPort,
                                 bool useG6691a, int g6691aComPort, int tMeterComPort);

// Contains the developer folder that offers the helium option.
bool HeliumOptionAvailable(const std::string& programFolder);

class frmConfiguration : public QDialog {
    Q_OBJECT
public:
    using ShowWindow = std::function<void(QWidget*)>;

    frmConfiguration(Session& session, std::vector<SerialPortChoice> presentPorts,
                     ShowWindow showG6691a = {}, QWidget* parent = nullptr);

    // True when closed with OK and everything was stored.
    bool Confirmed() const { return confirmed_; }

private:
    void Load();
    void Ok();
    void UpdateFactoryMeterEnabling();
    void RebuildDeviceRows();
    // The device choice of a COM row: the default device, the one set, the ports present.
    QComboBox* DeviceChoice(int com);
    void KeepDeviceEdits();
    void StoreDevices();

    Session& session_;
    std::vector<SerialPortChoice> presentPorts_;
    ShowWindow showG6691a_;
    std::map<int, std::string> devices_;
    std::vector<ComInUse> shownComs_;
    bool confirmed_ = false;

    QLineEdit* IP_Address_;
    QLineEdit* IP_Port_;
    QGroupBox* frmCOMPorts_;
    QCheckBox* chkUseFactoryMeters_;
    QLabel* lblBaseCOM_;
    QListWidget* listCOM_;
    QLabel* lblJWCorrection_;
    QComboBox* cboJWCorrection_;
    QCheckBox* chk_G6691aADM_;
    QComboBox* cboG6691aADM_;
    QCheckBox* chkbUseHeliumForAllDetGas_;
    QCheckBox* chkDoublePressuresFlowsforLinearization_;
    QGroupBox* frmOvenCalibration_;
    QListWidget* ListTCOMPort_;
    QLineEdit* txtOperator_;
    QTableWidget* tblComDevices_;
};

}  // namespace benchcal
