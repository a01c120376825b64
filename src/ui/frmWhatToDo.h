#pragma once
// The task window: which tasks a calibration run performs. The boxes are
// relabelled or hidden for the module kind; the ticks start from the
// session's task selection.
#include "core/session.h"
#include "modules/module_positions.h"
#include "modules/modules_available.h"

#include <QDialog>

#include <array>

class QCheckBox;

namespace benchcal {

class frmWhatToDo : public QDialog {
    Q_OBJECT
public:
    explicit frmWhatToDo(Session& session, QWidget* parent = nullptr);

    // Prepare the boxes for an inlet kind, a detector kind or an auxiliary
    // pressure module.
    void DoItForInj(int iInjT);
    void DoItForDet(int iDetT);
    void DoItForAuxP();
    void Prepare(const TaskBoxes& boxes, const TaskTicks& ticks);

    TaskTicks Ticks() const;
    // True unless closed with OK (the close box counts as Cancel).
    bool InputCancelled() const { return cancelled_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    Session& session_;
    TaskBoxes boxes_;
    std::array<QCheckBox*, kTaskBoxes> chkWhatToDo_{};
    bool cancelled_ = true;
};

// The task selection asked with frmWhatToDo.
class GuiTaskChooser : public TaskChooser {
public:
    GuiTaskChooser(Session& session, QWidget* parent) : session_(session), parent_(parent) {}
    bool Choose(const TaskBoxes& boxes, TaskTicks& ticks) override;

private:
    Session& session_;
    QWidget* parent_;
};

}  // namespace benchcal
