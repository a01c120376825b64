#pragma once
// The operator at the screen: questions become message boxes (the beeping
// frmMsgBx where the procedure calls the operator back to the bench) and
// value entries become frmInputValue.
#include "core/clock.h"
#include "core/operator.h"

class QWidget;

namespace benchcal {

class GuiOperator : public Operator {
public:
    explicit GuiOperator(Clock& clock) : clock_(clock) {}

    Reply Ask(const Message& message) override;
    ValueReply EnterValue(const ValueRequest& request) override;

private:
    Clock& clock_;
};

// The window a new dialog belongs to: the active modal or active window.
QWidget* DialogParent();

// Places a dialog over the middle of the window it belongs to, so that it
// opens where the operator is looking; on the screen's middle when it
// belongs to no visible window.
void CenterOverOwner(QWidget& dialog);

}  // namespace benchcal
