/*
 * Builds the direct-command dialog from a DirectLayout and keeps it in step with the
 * DirectCommands object it owns. The constructor creates the groups and buttons once and wires
 * each button to a DirectCommands call. It then gives the commands hooks for refreshing, the
 * hourglass, enabling and closing, and starts them. After that, every change on screen comes from
 * Refresh reading the commands' state back. Closing goes through done, which only requests the
 * close while a command is busy. The destructor stops the commands and clears the hooks.
 */
#include "ui/direct_window.h"
#include "ui/access_keys.h"

#include "core/session.h"
#include "ui/frmMsgBx.h"
#include "ui/frmWait.h"
#include "ui/plot_widget.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace benchcal {

namespace {

// Each char becomes one Latin-1 character, and the explicit size also keeps embedded zero bytes.
QString Latin1(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Indexed("lblCh", 2) gives "lblCh(2)".
QString Indexed(const char* name, int index) {
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(index);
}

// Outputs count from 0 but valves are named from 1, so output 0 is "V1".
QString ValveName(int output) { return QStringLiteral("V%1").arg(output + 1); }

// Returns the widget it named, so creating, naming and storing a widget fit in one expression.
template <typename T>
T* Named(T* widget, const QString& name) {
    widget->setObjectName(name);
    return widget;
}

}  // namespace

DirectWindow::DirectWindow(Session& session, Instrument& gc, MeterPorts& ports, LinearTableSource& defaultTables,
                           const DirectLayout& layout, int side, QWidget* parent)
    : QDialog(parent),
      session_(session),
      commands_(std::make_unique<DirectCommands>(session, gc, ports, defaultTables, layout, side)) {
    setModal(true);
    // An empty object name in the layout leaves the dialog's default name.
    if (*layout.objectName != '\0')
        setObjectName(QString::fromLatin1(layout.objectName));
    setWindowTitle(Latin1(session_.JigPrefix + layout.caption));
    // The close button ends in reject, which calls the overridden done, so it waits for a busy
    // command just as OK does.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* channels = Named(new QGroupBox(QStringLiteral("Channels: "), this), QStringLiteral("fraChannels"));
    BuildChannels(channels);
    fraValves_ = Named(new QGroupBox(QStringLiteral("Valves:"), this), QStringLiteral("fraValves"));
    BuildValves(fraValves_);
    auto* actual = Named(new QGroupBox(QStringLiteral("Actual values: "), this), QStringLiteral("fraActual"));
    BuildReadout(actual);

    auto* ok = Named(new QPushButton(QStringLiteral("OK"), this), QStringLiteral("cmdOK"));
    connect(ok, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });

    auto* right = new QVBoxLayout;
    right->addWidget(actual);
    // The extra-valve group and the action row are added only when the layout has them; their
    // builders return nullptr otherwise.
    if (QGroupBox* extra = BuildExtraValve())
        right->addWidget(extra);
    if (QLayout* actions = BuildActions())
        right->addLayout(actions);
    right->addStretch();
    // The reset button exists only when the layout has default tables to upload.
    if (layout.uploadDefaults != nullptr) {
        auto* reset = Named(new QPushButton(QString::fromLatin1(layout.resetCaption), this),
                            QStringLiteral("UploaddefauldTabs"));
        connect(reset, &QPushButton::clicked, this, [this] { commands_->ResetTables(); });
        right->addWidget(reset);
    }
    right->addWidget(ok);
    auto* left = new QVBoxLayout;
    left->addWidget(channels);
    left->addWidget(fraValves_);
    left->addStretch();
    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);
    plot_ = Named(new PlotWidget(this), QStringLiteral("plotReadout"));
    plot_->setMinimumSize(560, 260);
    plot_->ShowLegend();
    lblStatus_ = Named(new QLabel(this), QStringLiteral("lblStatus"));
    lblStatus_->setStyleSheet(QStringLiteral("color: #b00000;"));
    auto* main = new QVBoxLayout(this);
    main->addLayout(columns);
    main->addWidget(plot_);
    main->addWidget(lblStatus_);
    // A fixed size constraint makes the dialog follow its layout's size hint, so it resizes as
    // Refresh hides and shows rows and buttons.
    main->setSizeConstraint(QLayout::SetFixedSize);

    // Hooks in order: redraw from the commands, show or clear the hourglass, enable or disable the
    // whole dialog, and close it. The close hook calls QDialog::done directly, so it skips the
    // busy check in done.
    commands_->SetHooks({[this] { Refresh(); }, [this](bool on) { Hourglass(on); },
                         [this](bool on) { setEnabled(on); }, [this] { QDialog::done(QDialog::Accepted); }});
    // The labels are filled from the commands' state before the commands start working.
    Refresh();
    commands_->Start();
    // Keys are assigned last, once every caption exists.
    AssignAccessKeys(this);
}

DirectWindow::~DirectWindow() {
    // The commands are stopped before their hooks are cleared, so none of them reaches this
    // window's widgets while it is destroyed.
    commands_->Stop();
    commands_->SetHooks({});
}

void DirectWindow::BuildChannels(QGroupBox* frame) {
    auto* grid = new QGridLayout(frame);
    const auto& rows = commands_->Layout().rows;
    // Each layout row gets a label and kDirectRowValues buttons. A row not shown still gets its
    // widgets, only hidden, so the grid row r stays equal to the layout row.
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const DirectRow& row = rows[static_cast<std::size_t>(r)];
        auto* label = Named(new QLabel(QString::fromLatin1(row.caption), frame), Indexed("lblCh", r));
        label->setVisible(row.shown);
        grid->addWidget(label, r, 0);
        const QString name = QStringLiteral("cmdCh%1").arg(r);
        for (int i = 0; i < kDirectRowValues; ++i) {
            auto* button = Named(new QPushButton(QString::fromLatin1(ButtonCaption(row, i).c_str()), frame),
                                 QStringLiteral("%1(%2)").arg(name).arg(i));
            button->setFixedWidth(52);
            button->setVisible(row.shown);
            // r and i are captured by value, so the click tells the commands which row and which
            // value button was pressed.
            connect(button, &QPushButton::clicked, this, [this, r, i] { commands_->ChannelButton(r, i); });
            grid->addWidget(button, r, i + 1);
        }
    }
}

void DirectWindow::BuildValves(QGroupBox* frame) {
    auto* grid = new QGridLayout(frame);
    grid->addWidget(Named(new QLabel(QStringLiteral("ON"), frame), QStringLiteral("lblValvesOn")), 1, 0);
    grid->addWidget(Named(new QLabel(QStringLiteral("Off"), frame), QStringLiteral("lblValvesOff")), 2, 0);
    // Each valve takes grid column output + 1, because column 0 holds the ON/Off labels; output 2
    // goes to column 3.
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
        // Buttons are stored by output number, so output must be below kJigOutputCount. Outputs
        // without a valve in the layout keep null entries, which Refresh skips.
        valveOn_[static_cast<std::size_t>(output)] = on;
        valveOff_[static_cast<std::size_t>(output)] = off;
    }
}

void DirectWindow::BuildReadout(QGroupBox* frame) {
    auto* grid = new QGridLayout(frame);
    // Rows 0 to LineCount()-1 each hold a green last-updated dot and the line's text, and the time
    // label takes the row after them. LineCount must not exceed kReadoutLines, the size of marks_
    // and lines_.
    for (int line = 0; line < commands_->LineCount(); ++line) {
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
    grid->addWidget(lblTime_, commands_->LineCount(), 1);
}

QGroupBox* DirectWindow::BuildExtraValve() {
    const DirectLayout& layout = commands_->Layout();
    // Without an extra valve, lblExtraValve_ and cmdExtraValve_ stay null, and Refresh checks the
    // label before touching either.
    if (layout.extra == ExtraValve::None)
        return nullptr;
    auto* frame = Named(new QGroupBox(QString::fromLatin1(layout.extraFrame), this), QStringLiteral("fraExtraValve"));
    lblExtraValve_ = Named(new QLabel(frame), QStringLiteral("lblExtraValve"));
    // The button starts without text; Refresh sets its caption and the label from the commands.
    cmdExtraValve_ = Named(new QPushButton(frame), QStringLiteral("cmdExtraValve"));
    connect(cmdExtraValve_, &QPushButton::clicked, this, [this] { commands_->ToggleExtraValve(); });
    auto* row = new QHBoxLayout(frame);
    row->addWidget(lblExtraValve_);
    row->addStretch();
    row->addWidget(cmdExtraValve_);
    return frame;
}

QLayout* DirectWindow::BuildActions() {
    const DirectLayout& layout = commands_->Layout();
    if (layout.actions.empty())
        return nullptr;
    auto* outer = new QHBoxLayout;
    QHBoxLayout* buttons = outer;
    QWidget* holder = this;
    // Without a frame caption the buttons go straight into the returned row, parented to the
    // dialog. With one, they go into a titled group that the row holds.
    if (*layout.actionsFrame != '\0') {
        auto* frame = Named(new QGroupBox(QString::fromLatin1(layout.actionsFrame), this), QStringLiteral("fraActions"));
        buttons = new QHBoxLayout(frame);
        outer->addWidget(frame);
        holder = frame;
    }
    for (int i = 0; i < static_cast<int>(layout.actions.size()); ++i) {
        const DirectAction& action = layout.actions[static_cast<std::size_t>(i)];
        auto* button = Named(new QPushButton(QString::fromLatin1(action.caption), holder),
                             QString::fromLatin1(action.objectName));
        // Each action is called by its layout index, and actions_ keeps the same order, so Refresh
        // can show or hide button i by it.
        connect(button, &QPushButton::clicked, this, [this, i] { commands_->Action(i); });
        buttons->addWidget(button);
        actions_.push_back(button);
    }
    return outer;
}

void DirectWindow::Refresh() {
    const DirectCommands& c = *commands_;
    // The valve group is shown only on a factory bench and only when the layout has valves.
    fraValves_->setVisible(c.FactoryBench() && !c.Layout().valves.empty());
    for (int output = 0; output < kJigOutputCount; ++output) {
        QPushButton* on = valveOn_[static_cast<std::size_t>(output)];
        if (on == nullptr)
            continue;
        // Of each pair only the button that changes the state is offered.
        on->setVisible(!c.ValveOn(output));
        valveOff_[static_cast<std::size_t>(output)]->setVisible(c.ValveOn(output));
    }
    for (int line = 0; line < c.LineCount(); ++line) {
        const bool shown = c.LineShown(line);
        lines_[static_cast<std::size_t>(line)]->setVisible(shown);
        lines_[static_cast<std::size_t>(line)]->setText(DisplayText(c.LineText(line)));
        // Only the line the commands mark as last updated shows its dot, and only while that line
        // is shown.
        marks_[static_cast<std::size_t>(line)]->setVisible(shown && c.MarkedLine() == line);
    }
    lblTime_->setText(Latin1(c.TimeLine()));
    if (lblExtraValve_ != nullptr) {
        lblExtraValve_->setText(Latin1(c.ExtraLabel()));
        cmdExtraValve_->setText(Latin1(c.ExtraCaption()));
    }
    for (std::size_t i = 0; i < actions_.size(); ++i)
        actions_[i]->setVisible(c.ActionShown(static_cast<int>(i)));
    lblStatus_->setText(Latin1(c.StatusLine()));
    PlotReadings();
}

void DirectWindow::PlotReadings() {
    const DirectCommands& c = *commands_;
    // Temperatures read against the right axis, the flows and pressures
    // against the left one.
    const QString celsius = QStringLiteral("\u00BAC");
    QStringList leftUnits;
    for (int line = 0; line < c.LineCount(); ++line) {
        if (!c.LineShown(line))
            continue;
        const QString unit = Latin1(LineUnit(c.Layout().lines[static_cast<std::size_t>(line)]));
        const PlotAxis axis = unit == celsius ? PlotAxis::Right : PlotAxis::Left;
        // The left axis title lists each distinct unit once, in the order first seen: lines in
        // bar, ml/min and bar give "bar, ml/min".
        if (axis == PlotAxis::Left && !leftUnits.contains(unit))
            leftUnits.append(unit);
        const std::string trace = c.TraceName(line);
        PlotLineLook reading;
        reading.markPoints = true;
        // A trace with no recorded history yet is not drawn.
        if (const ReadoutHistory::Points* points = c.History().Find(trace))
            plot_->SetLine(Latin1(trace), *points, axis, reading);
        const std::string setpoint = DirectCommands::SetpointTraceName(trace);
        // The set-point trace, when it has points, goes on the same axis as its reading.
        if (const ReadoutHistory::Points* points = c.History().Find(setpoint))
            plot_->SetLine(Latin1(setpoint), *points, axis, {Latin1(trace), true, false});
    }
    plot_->SetAxisTitle(PlotAxis::Left, leftUnits.join(QStringLiteral(", ")));
    plot_->SetAxisTitle(PlotAxis::Right, celsius);
}

void DirectWindow::Hourglass(bool on) {
    if (on)
        ShowHourglass(session_.clock, this);
    else
        RestorePointer();
}

void DirectWindow::done(int r) {
    // While a command or refresh runs, the close is only requested; the commands close the dialog
    // later through the close hook. Otherwise the commands are stopped before the dialog ends.
    if (commands_->Busy()) {
        commands_->RequestClose();
        return;
    }
    commands_->Stop();
    QDialog::done(r);
}

}  // namespace benchcal
