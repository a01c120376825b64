#pragma once
// The picture windows behind the About items: a drawn diagram of how an
// instrument or module is connected at the bench, with the settings it
// needs.
#include <QDialog>

#include <optional>
#include <string_view>

namespace benchcal {

enum class ConnectionPicture { Pcl1200, Keithley6430, Adm2000, G6691a, AuxPressure, Gsv, AuxPressureCalibration,
                               EcdCellSimulator };

// The picture of that object name ("picAuxPressureCalibration"); nothing for
// another name.
std::optional<ConnectionPicture> PictureNamed(std::string_view objectName);

class frmConnectionPicture : public QDialog {
    Q_OBJECT
public:
    explicit frmConnectionPicture(ConnectionPicture picture, QWidget* parent = nullptr);
};

// Shows the picture window modally.
void ShowConnectionPicture(ConnectionPicture picture, QWidget* parent);

}  // namespace benchcal
