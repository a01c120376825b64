#pragma once
// Modal entry of one number or text with limits: meter readings typed by
// the operator, serial numbers, set-points. Refused entries keep the
// dialog open with a message saying why.
#include "core/operator.h"

#include <QDialog>

#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace benchcal {

class frmInputValue : public QDialog {
    Q_OBJECT
public:
    // Refusal messages go to notices, titled with the dialog's caption.
    explicit frmInputValue(Operator& notices, QWidget* parent = nullptr);
    ~frmInputValue() override;

    // Empty initial value or caption leave the window's own.
    void SetCaption_and_Labels(const std::string& strInitialInputvalue,
                               const std::string& strCaption, const std::string& strGeneralLabel,
                               const std::string& strInputLabel, const std::string& strInputUnit);
    // The check and its limits, and the texts of the request.
    void SetRequest(const ValueRequest& request);

    const ValueReply& Reply() const { return reply_; }
    bool InputCancelled() const { return cancelled_; }

protected:
    void showEvent(QShowEvent* event) override;
    void done(int r) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Ok();
    void Cancel();

    Operator& notices_;
    ValueRequest request_;
    ValueReply reply_;
    bool cancelled_ = false;
    bool pointerPushed_ = false;
    QLabel* lblGeneral_;
    QLabel* lblInputValue_;
    QLabel* lblInputUnit_;
    QLineEdit* InputValue_;
    QPushButton* cmdOK_;
    QPushButton* cmdCancel_;
};

}  // namespace benchcal
