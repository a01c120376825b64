/*
 * Builds the modal task window: a group of task check boxes with OK and Cancel, whose captions,
 * visibility and ticks are supplied by Prepare. The DoItFor methods pick the box set for an inlet
 * kind, a detector kind or the auxiliary pressure module, and take the starting ticks from
 * InitialTicks of the session. GuiTaskChooser instead passes in its own boxes and ticks, runs the
 * window modally and copies the ticks back only on OK. cancelled_ is set true on every show and
 * cleared only by OK, so InputCancelled after exec tells OK apart from any other way of closing.
 */
#include "ui/frmWhatToDo.h"
#include "ui/access_keys.h"

#include "inlets/inlet_catalogue.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace benchcal {

namespace {

// The boxes as the window lists them, top to bottom.
constexpr std::array<int, kTaskBoxes> kListOrder{6, 0, 1, 2, 3, 4, 5};

}  // namespace

frmWhatToDo::frmWhatToDo(Session& session, QWidget* parent) : QDialog(parent), session_(session) {
    setObjectName(QStringLiteral("frmWhatToDo"));
    setWindowTitle(QStringLiteral("Tell me what do you want to perform?"));
    setModal(true);
    auto* frame = new QGroupBox(QStringLiteral("Tasks to be performed:"), this);
    frame->setObjectName(QStringLiteral("fraTasks"));
    auto* boxes = new QVBoxLayout(frame);
    // Boxes are created in kListOrder, so the box stored at index 6 appears first on screen.
    // chkWhatToDo_ stays indexed by task number, and Prepare and Ticks rely on that index, not on
    // the visual order.
    for (int index : kListOrder) {
        auto* box = new QCheckBox(frame);
        box->setObjectName(QStringLiteral("chkWhatToDo(%1)").arg(index));
        chkWhatToDo_[static_cast<std::size_t>(index)] = box;
        boxes->addWidget(box);
    }
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    connect(ok, &QPushButton::clicked, this, [this] {
        cancelled_ = false;
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, [this] {
        cancelled_ = true;
        reject();
    });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addLayout(buttons);
    // Fills the boxes with the inlet set for kind 1 so the window never opens with blank boxes;
    // Choose and the DoItFor methods overwrite it. AssignAccessKeys runs last, once the captions
    // exist.
    DoItForInj(1);
    AssignAccessKeys(this);
}

// Keeps a copy of the box set so that Ticks can later ignore hidden boxes. A hidden box is shown
// unticked even when its tick is set, and captions are read as Latin-1.
void frmWhatToDo::Prepare(const TaskBoxes& boxes, const TaskTicks& ticks) {
    boxes_ = boxes;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        QCheckBox* box = chkWhatToDo_[i];
        box->setText(QString::fromLatin1(boxes[i].caption.c_str()));
        box->setVisible(boxes[i].visible);
        box->setChecked(boxes[i].visible && ticks[i]);
    }
}

void frmWhatToDo::DoItForInj(int iInjT) {
    const TaskBoxes boxes = TaskBoxesForInlet(iInjT, session_.UseFactoryMeters);
    Prepare(boxes, InitialTicks(session_, boxes));
}

void frmWhatToDo::DoItForDet(int iDetT) {
    const TaskBoxes boxes = TaskBoxesForDetector(iDetT, session_.UseFactoryMeters);
    Prepare(boxes, InitialTicks(session_, boxes));
}

void frmWhatToDo::DoItForAuxP() {
    const TaskBoxes boxes = TaskBoxesForAuxPressure();
    Prepare(boxes, InitialTicks(session_, boxes));
}

// A task counts as ticked only when its box is visible and checked, so a tick on a hidden box
// never reaches the caller.
TaskTicks frmWhatToDo::Ticks() const {
    TaskTicks ticks{};
    for (std::size_t i = 0; i < ticks.size(); ++i)
        ticks[i] = boxes_[i].visible && chkWhatToDo_[i]->isChecked();
    return ticks;
}

void frmWhatToDo::showEvent(QShowEvent* event) {
    // Until OK is pressed the window counts as cancelled.
    cancelled_ = true;
    QDialog::showEvent(event);
}

// On Cancel or the close box this returns false and leaves ticks untouched; on OK it returns true
// and replaces ticks with the window's.
bool GuiTaskChooser::Choose(const TaskBoxes& boxes, TaskTicks& ticks) {
    frmWhatToDo window(session_, parent_);
    window.Prepare(boxes, ticks);
    window.exec();
    if (window.InputCancelled())
        return false;
    ticks = window.Ticks();
    return true;
}

}  // namespace benchcal
