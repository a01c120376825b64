#pragma once
// The main window: start-up checks, the working mode, the configuration,
// and the one button that opens the channels, runs the calibration window
// and ends the session.
#include "core/session.h"
#include "ui/session_control.h"

#include <QMainWindow>

#include <functional>
#include <string>

class QAction;
class QLabel;
class QMenu;
class QPushButton;

namespace benchcal {

inline constexpr const char* kProgramVersion = "1.00.76";
inline constexpr const char* kProgramDate = "Oct 20th, 2017";

struct MainWindowOptions {
    // 1.1 written the way the program writes numbers; tests replace it.
    std::function<std::string()> formatOnePointOne;
    // The locale's character set; tests replace it.
    std::function<std::string()> codeset;
};

class frmMain : public QMainWindow {
    Q_OBJECT
public:
    frmMain(Session& session, SessionControl& control, StartedWindows windows = {},
            MainWindowOptions options = {}, QWidget* parent = nullptr);
    ~frmMain() override;

    // The start-up sequence; false when the program must end at once.
    bool Start();

    // Handlers, public so that the program's menus and tests reach them.
    void cmd_Open_Click();
    void mnuPortsConfiguration_Click();
    void SetModulesMode(bool modulesMode);
    void mnuRecordTP_Click();
    void mnuUnitSerialNumber_Click();
    void mnuOvenPerformance_Click();
    void About(int item);

    // The caption as the session gives it.
    QString Caption() const;
    // True once the end-of-session commands have been sent.
    bool SessionEnded() const { return sessionEnded_; }

signals:
    // The window closed: the program ends.
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildMenus();
    void BuildControls();
    void ApplyPresentation();
    void CheckCodePage();
    bool RequirePort2551();
    bool OpenSessionWithoutHandshake();
    void EndSession();
    void Refuse(const std::string& text);
    // False, after telling the operator, when this build lacks the window.
    bool Available(const StartedWindows::Show& window, const std::string& name);

    Session& session_;
    SessionControl& control_;
    StartedWindows windows_;
    MainWindowOptions options_;
    bool sessionEnded_ = false;

    QPushButton* cmd_Open_;
    QLabel* lblSWVer_;
    QLabel* lblVersion_;
    QLabel* lblAsianLanguange_;
    QAction* mnuModulesCalibration_;
    QAction* mnuOvenPcbaCalibration_;
    QAction* mnuRecordTP_;
    QAction* mnuOvenPerformance_;
};

}  // namespace benchcal
