/*
 * Builds the modal A/D frequency monitor around an AdMonitor it owns, and mirrors the monitor's
 * state on screen. The source buttons, volt-input options and cell-simulator checks are created
 * only when the monitor's kind has them, each wired to a monitor call. The monitor gets hooks for
 * refreshing, the hourglass, enabling and closing, plus one that shows the cell-simulator
 * connection picture. Refresh copies the display, time, status, check result and input range into
 * the widgets and replots. The AdMonitorMemory is passed in by reference, so it is kept by whoever
 * passed it, not by the window.
 */
#include "ui/frmADFreqShow.h"

#include "core/session.h"
#include "ui/access_keys.h"
#include "ui/frmConnectionPicture.h"
#include "ui/frmMsgBx.h"
#include "ui/frmWait.h"
#include "ui/plot_widget.h"

#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace benchcal {

namespace {

QString Latin1(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

template <typename T>
T* Named(T* widget, const QString& name) {
    widget->setObjectName(name);
    return widget;
}

QString Indexed(const char* name, int index) {
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(index);
}

// The option index is what InputRange receives, so index 0 means the 10 V input.
constexpr const char* kVoltInputs[] = {"10 V", "5 V", "1 V"};

}  // namespace

frmADFreqShow::frmADFreqShow(Session& session, Instrument& gc, MeterPorts& ports, int kind, int side,
                             AdMonitorMemory& memory, QWidget* parent)
    : QDialog(parent),
      session_(session),
      monitor_(std::make_unique<AdMonitor>(session, gc, ports, kind, side, memory)) {
    setObjectName(QStringLiteral("frmADFreqShow"));
    setModal(true);
    setWindowTitle(Latin1(session_.JigPrefix + "A/D Frequency monitor"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    lblRead_ = Named(new QLabel(this), QStringLiteral("lblRead"));
    QFont big = lblRead_->font();
    // The reading is shown 30 % larger and bold; a 9 pt font becomes 11.7 pt.
    big.setPointSizeF(big.pointSizeF() * 1.3);
    big.setBold(true);
    lblRead_->setFont(big);
    lblRead_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    lblRead_->setMinimumSize(320, 120);
    lblRead_->setMargin(8);
    lblTime_ = Named(new QLabel(this), QStringLiteral("lblTime"));

    auto* left = new QVBoxLayout;
    left->addWidget(lblRead_);
    left->addWidget(lblTime_);
    if (QGroupBox* source = BuildSource())
        left->addWidget(source);
    if (QGroupBox* volt = BuildVoltInput())
        left->addWidget(volt);
    left->addStretch();
    auto* top = new QHBoxLayout;
    top->addLayout(left);
    if (QGroupBox* cell = BuildCellSimulator())
        top->addWidget(cell);

    plot_ = Named(new PlotWidget(this), QStringLiteral("plotSignal"));
    plot_->setMinimumSize(620, 260);
    plot_->ShowLegend();
    plot_->SetAxisTitle(PlotAxis::Left, QString::fromLatin1(monitor_->Kind().levelUnit));
    plot_->SetAxisTitle(PlotAxis::Right, QStringLiteral("Hz"));
    lblStatus_ = Named(new QLabel(this), QStringLiteral("lblStatus"));
    lblStatus_->setStyleSheet(QStringLiteral("color: #b00000;"));
    auto* ok = Named(new QPushButton(QStringLiteral("OK"), this), QStringLiteral("cmdOK"));
    connect(ok, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lblStatus_, 1);
    bottom->addWidget(ok);

    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addWidget(plot_);
    main->addLayout(bottom);
    main->setSizeConstraint(QLayout::SetFixedSize);

    monitor_->SetHooks({[this] { Refresh(); }, [this](bool on) { Hourglass(on); },
                        [this](bool on) { setEnabled(on); }, [this] { QDialog::done(QDialog::Accepted); }});
    monitor_->SetShowCellSimulator([this] { ShowConnectionPicture(ConnectionPicture::EcdCellSimulator, this); });
    // Start runs before the first Refresh, so that Refresh already shows the state Start left.
    monitor_->Start();
    Refresh();
    AssignAccessKeys(this);
}

frmADFreqShow::~frmADFreqShow() {
    monitor_->Stop();
    monitor_->SetHooks({});
}

QGroupBox* frmADFreqShow::BuildSource() {
    const AdMonitorKind& kind = monitor_->Kind();
    // There is no source group when the kind defines no source buttons.
    if (kind.buttons.empty())
        return nullptr;
    auto* frame = Named(new QGroupBox(QString::fromLatin1(kind.sourceFrame), this), QStringLiteral("fraSource"));
    auto* grid = new QGridLayout(frame);
    const int perRow = 4;
    for (int i = 0; i < static_cast<int>(kind.buttons.size()); ++i) {
        auto* button = Named(new QPushButton(QString::fromLatin1(kind.buttons[static_cast<std::size_t>(i)].caption),
                                             frame),
                             Indexed(kind.buttonsName, i));
        button->setMinimumWidth(70);
        connect(button, &QPushButton::clicked, this, [this, i] { monitor_->SourceButton(i); });
        // Four buttons per row, so button 5 goes to row 1, column 1.
        grid->addWidget(button, i / perRow, i % perRow);
    }
    return frame;
}

QGroupBox* frmADFreqShow::BuildVoltInput() {
    if (!monitor_->Kind().voltInput)
        return nullptr;
    auto* frame = Named(new QGroupBox(QStringLiteral("Volt input:"), this), QStringLiteral("fraVInput"));
    auto* row = new QHBoxLayout(frame);
    for (int i = 0; i < static_cast<int>(std::size(kVoltInputs)); ++i) {
        auto* option = Named(new QRadioButton(QString::fromLatin1(kVoltInputs[i]), frame), Indexed("optVInput", i));
        // The first option starts checked; Refresh then sets the checks from the monitor's input
        // range index.
        option->setChecked(i == 0);
        connect(option, &QRadioButton::clicked, this, [this, i] { monitor_->InputRange(i); });
        row->addWidget(option);
        optVInput_.push_back(option);
    }
    return frame;
}

QGroupBox* frmADFreqShow::BuildCellSimulator() {
    if (!monitor_->Kind().cellSimulator)
        return nullptr;
    auto* frame = Named(new QGroupBox(QStringLiteral("Cell simulator:"), this), QStringLiteral("fraCellSimulator"));
    auto* column = new QVBoxLayout(frame);
    const auto checks = CellChecks();
    for (int i = 0; i < static_cast<int>(checks.size()); ++i) {
        const CellCheck& check = checks[static_cast<std::size_t>(i)];
        auto* button = Named(new QPushButton(QString::fromLatin1(check.caption), frame),
                             QString::fromLatin1(check.objectName));
        // The monitor numbers checks from 1, so the first button calls CellCheckButton(1).
        connect(button, &QPushButton::clicked, this, [this, i] { monitor_->CellCheckButton(i + 1); });
        column->addWidget(button);
    }
    lblSet_ = Named(new QLabel(frame), QStringLiteral("lblSet"));
    lblSet_->setWordWrap(true);
    lblSet_->setMinimumWidth(300);
    lblF0Tolerance_ = Named(new QLabel(frame), QStringLiteral("lblF0Tolerance"));
    QFont bold = lblF0Tolerance_->font();
    bold.setBold(true);
    lblF0Tolerance_->setFont(bold);
    column->addWidget(lblSet_);
    column->addWidget(lblF0Tolerance_);
    column->addStretch();
    return frame;
}

void frmADFreqShow::Refresh() {
    const AdMonitor& m = *monitor_;
    lblRead_->setText(DisplayText(m.Display()));
    lblTime_->setText(Latin1(m.TimeLine()));
    lblStatus_->setText(Latin1(m.StatusLine()));
    // lblSet_ and lblF0Tolerance_ exist only together with the cell-simulator group.
    if (lblSet_ != nullptr) {
        lblSet_->setText(DisplayText(m.SetText()));
        lblF0Tolerance_->setText(Latin1(m.ToleranceText()));
        // Green for in range, red for out of range, and no colour while the check is not yet
        // judged.
        const char* colour = m.RangeVerdict() == AdMonitor::Verdict::InRange      ? "color: #008000;"
                             : m.RangeVerdict() == AdMonitor::Verdict::OutOfRange ? "color: #c00000;"
                                                                                  : "";
        lblF0Tolerance_->setStyleSheet(QString::fromLatin1(colour));
    }
    // Only the option whose index equals the monitor's range index is checked; an index outside 0
    // to 2 leaves all three unchecked.
    for (std::size_t i = 0; i < optVInput_.size(); ++i)
        optVInput_[i]->setChecked(static_cast<int>(i) == m.InputRangeIndex());
    PlotReadings();
}

void frmADFreqShow::PlotReadings() {
    const AdMonitor& m = *monitor_;
    const ReadoutHistory::Points* level = m.History().Find(AdMonitor::kSignalTrace);
    // Nothing is plotted until the signal trace exists.
    if (level == nullptr)
        return;
    const QString signal = QString::fromLatin1(AdMonitor::kSignalTrace);
    plot_->SetLine(signal, *level);
    if (const ReadoutHistory::Points* set = m.History().Find(AdMonitor::kSetTrace))
        plot_->SetLine(QString::fromLatin1(AdMonitor::kSetTrace), *set, PlotAxis::Left, {signal, true, false});
    if (const ReadoutHistory::Points* points = m.History().Find(AdMonitor::kFrequencyTrace))
        plot_->SetLine(QString::fromLatin1(AdMonitor::kFrequencyTrace), *points, PlotAxis::Right);
    // A check's range once it is judged.
    if (m.RangeVerdict() == AdMonitor::Verdict::None)
        plot_->SetBand(1, 0, 0, 0);
    else
        plot_->SetBand(m.Memory().low, m.Memory().high, level->front().first, level->back().first);
}

void frmADFreqShow::Hourglass(bool on) {
    if (on)
        ShowHourglass(session_.clock, this);
    else
        RestorePointer();
}

void frmADFreqShow::done(int r) {
    // While the monitor is busy the close is only requested; the monitor closes the dialog later
    // through the close hook. Otherwise the monitor is stopped before the dialog ends.
    if (monitor_->Busy()) {
        monitor_->RequestClose();
        return;
    }
    monitor_->Stop();
    QDialog::done(r);
}

}  // namespace benchcal
