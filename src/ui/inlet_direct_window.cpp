/*
 * Builds the inlet direct-command window from the DirectLayout that an InletDirectCommands object
 * gives for the inlet kind: channel buttons, on/off pairs for the jig valves, a readout whose
 * latest line carries a mark, and an optional extra valve. Buttons only forward to the commands
 * object, which calls back through four hooks to refresh the widgets, show or hide the hourglass,
 * enable the window and close it. While the commands are busy, done only requests a close and
 * returns. ShowInletDirectCommands picks the window class by inlet kind, and
 * AddInletDirectCommands registers it as the inlets' manual procedure.
 */
#include "ui/inlet_direct_window.h"
#include "ui/access_keys.h"

#include "core/session.h"
#include "modules/modules_available.h"
#include "ui/frmGSVDirectCommands.h"
#include "ui/frmHeSaverDirectCommands.h"
#include "ui/frmPTVDirectCommands.h"
#include "ui/frmSSLDirectCommands.h"
#include "ui/frmWait.h"
#include "ui/gui_operator.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace benchcal {

namespace {

QString Latin1(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Produces names of the form name(index); for example, Indexed("lblVLV", 0) gives lblVLV(0).
QString Indexed(const char* name, int index) {
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(index);
}

// Valve outputs are zero-based while their captions are one-based, so output 0 is labelled V1.
QString ValveName(int output) { return QStringLiteral("V%1").arg(output + 1); }

// Sets the object name and hands the widget back, so that creating, naming and storing a widget
// fit in one expression.
template <typename T>
T* Named(T* widget, const QString& name) {
    widget->setObjectName(name);
    return widget;
}

}  // namespace

// commands_ is created in the initializer list, before the body, because every Build method reads
// its Layout. The position is fixed from session.CurrentSide at construction.
InletDirectWindow::InletDirectWindow(Session& session, Instrument& gc, MeterPorts& ports,
                                     LinearTableSource& defaultTables, int kind, QWidget* parent)
    : QDialog(parent),
      session_(session),
      commands_(std::make_unique<InletDirectCommands>(session, gc, ports, defaultTables, kind,
                                                      session.CurrentSide)) {
    const DirectLayout& layout = commands_->Layout();
    setModal(true);
    // The title is the jig prefix followed by the layout's caption.
    setWindowTitle(Latin1(session_.JigPrefix + layout.caption));
    // Only the title and the close button remain on the frame. The close box ends in done through
    // QDialog's reject, just as OK does.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* channels = Named(new QGroupBox(QStringLiteral("Channels: "), this), QStringLiteral("fraChannels"));
    BuildChannels(channels);
    fraValves_ = Named(new QGroupBox(QStringLiteral("Valves:"), this), QStringLiteral("fraValves"));
    BuildValves(fraValves_);
    auto* actual = Named(new QGroupBox(QStringLiteral("Actual values: "), this), QStringLiteral("fraActual"));
    BuildReadout(actual);

    auto* reset = Named(new QPushButton(QStringLiteral("Reset calibration tables to default"), this),
                        QStringLiteral("UploaddefauldTabs"));
    connect(reset, &QPushButton::clicked, this, [this] { commands_->ResetTables(); });
    auto* ok = Named(new QPushButton(QStringLiteral("OK"), this), QStringLiteral("cmdOK"));
    // OK goes through the overridden done, so a busy command defers the close.
    connect(ok, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });

    auto* right = new QVBoxLayout;
    right->addWidget(actual);
    if (QGroupBox* extra = BuildExtraValve())
        right->addWidget(extra);
    right->addStretch();
    right->addWidget(reset);
    right->addWidget(ok);
    auto* left = new QVBoxLayout;
    left->addWidget(channels);
    left->addWidget(fraValves_);
    left->addStretch();
    auto* main = new QHBoxLayout(this);
    main->addLayout(left);
    main->addLayout(right);
    // With a fixed size constraint the window resizes to its contents whenever Refresh hides or
    // shows widgets.
    main->setSizeConstraint(QLayout::SetFixedSize);

    // The hooks are, in order: refresh, hourglass, enable and close. The close hook calls
    // QDialog::done directly, which skips both the busy check and the Stop call of the override.
    commands_->SetHooks({[this] { Refresh(); }, [this](bool on) { Hourglass(on); },
                         [this](bool on) { setEnabled(on); }, [this] { QDialog::done(QDialog::Accepted); }});
    // Refresh runs once before Start, so the widgets show the commands' state from the outset.
    Refresh();
    commands_->Start();
    AssignAccessKeys(this);
}

// Stops the commands and clears the hooks, so that no callback can reach this window's widgets
// while it is being destroyed.
InletDirectWindow::~InletDirectWindow() {
    commands_->Stop();
    commands_->SetHooks({});
}

// All kDirectRows rows get widgets, hidden rows included, so every row index r has them. Buttons
// are named cmdCh<r>(<i>), show the row's value i, and send (r, i) to ChannelButton.
void InletDirectWindow::BuildChannels(QGroupBox* frame) {
    auto* grid = new QGridLayout(frame);
    const auto& rows = commands_->Layout().rows;
    for (int r = 0; r < kDirectRows; ++r) {
        const DirectRow& row = rows[static_cast<std::size_t>(r)];
        auto* label = Named(new QLabel(QString::fromLatin1(row.caption), frame), Indexed("lblCh", r));
        label->setVisible(row.shown);
        grid->addWidget(label, r, 0);
        const QString name = QStringLiteral("cmdCh%1").arg(r);
        for (int i = 0; i < kDirectRowValues; ++i) {
            auto* button = Named(new QPushButton(QString::number(row.values[static_cast<std::size_t>(i)]), frame),
                                 QStringLiteral("%1(%2)").arg(name).arg(i));
            button->setFixedWidth(52);
            button->setVisible(row.shown);
            connect(button, &QPushButton::clicked, this, [this, r, i] { commands_->ChannelButton(r, i); });
            grid->addWidget(button, r, i + 1);
        }
    }
}

// Only valves listed in the layout get widgets, and valveOn_ and valveOff_ stay null for the rest;
// Refresh uses that to skip them. Column output+1 stacks each valve's label, ON and Off buttons,
// to the right of the ON/Off row labels.
void InletDirectWindow::BuildValves(QGroupBox* frame) {
    auto* grid = new QGridLayout(frame);
    grid->addWidget(Named(new QLabel(QStringLiteral("ON"), frame), QStringLiteral("lblValvesOn")), 1, 0);
    grid->addWidget(Named(new QLabel(QStringLiteral("Off"), frame), QStringLiteral("lblValvesOff")), 2, 0);
    for (const DirectValve& valve : commands_->Layout().valves) {
        const int output = valve.output;
        const QString tip = QString::fromLatin1(valve.toolTip);
        auto* label = Named(new QLabel(ValveName(output), frame), Indexed("lblVLV", output));
        label->setAlignment(Qt::AlignCenter);
        auto* on = Named(new QPushButton(ValveName(output), frame), Indexed("VLVOn", output));
        auto* off = Named(new QPushButton(ValveName(output), frame), Indexed("VLVOff", output));
        for (QPushButton* button : {on, off}) {
            button->setToolTip(tip);
            button->setFixedWidth(44);
        }
        connect(on, &QPushButton::clicked, this, [this, output] { commands_->ValveButton(output, true); });
        connect(off, &QPushButton::clicked, this, [this, output] { commands_->ValveButton(output, false); });
        grid->addWidget(label, 0, output + 1);
        grid->addWidget(on, 1, output + 1);
        grid->addWidget(off, 2, output + 1);
        valveOn_[static_cast<std::size_t>(output)] = on;
        valveOff_[static_cast<std::size_t>(output)] = off;
    }
}

// Builds kReadoutLines rows, each a round green mark and a text label, with the time line in the
// row below them. Refresh decides which of them are visible.
void InletDirectWindow::BuildReadout(QGroupBox* frame) {
    auto* grid = new QGridLayout(frame);
    for (int line = 0; line < kReadoutLines; ++line) {
        auto* mark = Named(new QLabel(frame), Indexed("LastUpdated", line));
        mark->setFixedSize(10, 10);
        mark->setStyleSheet(QStringLiteral("background-color: #00c000; border-radius: 5px;"));
        mark->setToolTip(QStringLiteral("Updated last"));
        auto* text = Named(new QLabel(frame), Indexed("lblRead", line));
        text->setMinimumWidth(260);
        grid->addWidget(mark, line, 0);
        grid->addWidget(text, line, 1);
        marks_[static_cast<std::size_t>(line)] = mark;
        lines_[static_cast<std::size_t>(line)] = text;
    }
    lblTime_ = Named(new QLabel(frame), QStringLiteral("lblTime"));
    grid->addWidget(lblTime_, kReadoutLines, 1);
}

// Returns null when the layout has no extra valve. lblExtraValve_ and cmdExtraValve_ then stay
// null, which Refresh checks before using them.
QGroupBox* InletDirectWindow::BuildExtraValve() {
    const DirectLayout& layout = commands_->Layout();
    if (layout.extra == ExtraValve::None)
        return nullptr;
    auto* frame = Named(new QGroupBox(QString::fromLatin1(layout.extraFrame), this), QStringLiteral("fraExtraValve"));
    lblExtraValve_ = Named(new QLabel(frame), QStringLiteral("lblExtraValve"));
    cmdExtraValve_ = Named(new QPushButton(frame), QStringLiteral("cmdExtraValve"));
    connect(cmdExtraValve_, &QPushButton::clicked, this, [this] { commands_->ToggleExtraValve(); });
    auto* row = new QHBoxLayout(frame);
    row->addWidget(lblExtraValve_);
    row->addStretch();
    row->addWidget(cmdExtraValve_);
    return frame;
}

// Re-reads all displayed state from the commands. The valve frame appears only on a factory bench,
// and at most one mark is shown: on the line MarkedLine names, and only if that line is shown.
void InletDirectWindow::Refresh() {
    const InletDirectCommands& c = *commands_;
    fraValves_->setVisible(c.FactoryBench());
    for (int output = 0; output < kJigOutputCount; ++output) {
        QPushButton* on = valveOn_[static_cast<std::size_t>(output)];
        if (on == nullptr)
            continue;
        // Of each pair only the button that changes the state is offered.
        on->setVisible(!c.ValveOn(output));
        valveOff_[static_cast<std::size_t>(output)]->setVisible(c.ValveOn(output));
    }
    for (int line = 0; line < kReadoutLines; ++line) {
        const bool shown = c.LineShown(line);
        lines_[static_cast<std::size_t>(line)]->setVisible(shown);
        lines_[static_cast<std::size_t>(line)]->setText(Latin1(c.LineText(line)));
        marks_[static_cast<std::size_t>(line)]->setVisible(shown && c.MarkedLine() == line);
    }
    lblTime_->setText(Latin1(c.TimeLine()));
    if (lblExtraValve_ != nullptr) {
        lblExtraValve_->setText(Latin1(c.ExtraLabel()));
        cmdExtraValve_->setText(Latin1(c.ExtraCaption()));
    }
}

// Switching on shows the hourglass timed by the session's clock; switching off restores the
// pointer.
void InletDirectWindow::Hourglass(bool on) {
    if (on)
        ShowHourglass(session_.clock, this);
    else
        RestorePointer();
}

// Both OK and the close box come here. While a command runs, the close is only requested and the
// window stays open; otherwise the commands are stopped before the dialog closes.
void InletDirectWindow::done(int r) {
    if (commands_->Busy()) {
        commands_->RequestClose();
        return;
    }
    commands_->Stop();
    QDialog::done(r);
}

// Any kind other than PTV, GSV and He saver gets the SSL window. The window is owned by this call
// and destroyed once exec returns.
void ShowInletDirectCommands(Session& session, Instrument& gc, MeterPorts& ports,
                             LinearTableSource& defaultTables, int kind, QWidget* parent) {
    std::unique_ptr<InletDirectWindow> window;
    switch (kind) {
    case inlet_kind::kPtv:
        window = std::make_unique<frmPTVDirectCommands>(session, gc, ports, defaultTables, parent);
        break;
    case inlet_kind::kGsv:
        window = std::make_unique<frmGSVDirectCommands>(session, gc, ports, defaultTables, parent);
        break;
    case inlet_kind::kHeSaver:
        window = std::make_unique<frmHeSaverDirectCommands>(session, gc, ports, defaultTables, parent);
        break;
    default:
        window = std::make_unique<frmSSLDirectCommands>(session, gc, ports, defaultTables, parent);
        break;
    }
    window->exec();
}

// The instrument is requested on each run, not at registration, and nothing opens while gc()
// returns null. session, ports and defaultTables are captured by reference, so they must outlive
// procedures.
void AddInletDirectCommands(ModuleProcedures& procedures, Session& session, std::function<Instrument*()> gc,
                            MeterPorts& ports, LinearTableSource& defaultTables) {
    procedures.Add(ModuleFamily::Inlet, ModuleTask::Manual,
                   [&session, gc = std::move(gc), &ports, &defaultTables](const ModuleSelection& selection) {
                       if (Instrument* instrument = gc())
                           ShowInletDirectCommands(session, *instrument, ports, defaultTables, selection.kind,
                                                   DialogParent());
                   });
}

}  // namespace benchcal
