/*
 * Draws the modal connection diagrams of the bench instruments from tables instead of images. Each
 * diagram lists boxes on a grid of three columns and two rows, wires given as pairs of box
 * indexes, and notes shown below the drawing. DiagramOf picks the table entry by the enum's value
 * and DiagramView paints it. The dialog takes its object name and title from the same entry, and
 * PictureNamed maps such a name back to its picture.
 */
#include "ui/frmConnectionPicture.h"
#include "ui/access_keys.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <vector>

namespace benchcal {

namespace {

struct Box {
    int x, y;  // grid cell of the box
    const char* label;
};

struct Wire {
    int from, to;  // box indexes
    const char* label;
};

// One picture: its object name and title name the dialog, its boxes and wires are drawn, and its
// notes are shown as text under the drawing.
struct Diagram {
    const char* objectName;
    const char* title;
    std::vector<Box> boxes;
    std::vector<Wire> wires;
    const char* notes;
};

// Boxes sit on a grid of columns and rows; wires run between box edges.
const Diagram& DiagramOf(ConnectionPicture picture) {
    // Entry n serves the picture whose enum value is n, so this order must follow the enum. The
    // table is built on the first call and then kept for the life of the program.
    static const std::vector<Diagram> diagrams = {
        {"picPCL1200", "Omega PCL 1200",
         {{0, 0, "PC"}, {1, 0, "Multi COM port\n(USB-COM converter)"}, {2, 0, "Omega PCL 1200"},
          {2, 1, "Jig J7210\nInj cap fitting"}, {1, 1, "RTD probe\n(4 wires)"}},
         {{0, 1, "USB"}, {1, 2, "3rd port\n9600,N,8,1"}, {3, 2, "pressure\nhose"}, {4, 2, "RTD IN 4W"}},
         "Top section of the screen: Pressure in kPa.\n"
         "Bottom section: temperature RTD IN 4W in C.\n"
         "Auto Shutdown OFF.\n"
         "Oven pcba calibration: the meter may sit on a COM port of its own."},
        {"picKeithley6430", "Keithley 6430",
         {{0, 0, "PC"}, {1, 0, "Multi COM port\n(USB-COM converter)"}, {2, 0, "Keithley 6430\nsource"},
          {2, 1, "Jig J7210\ndetector signal input"}},
         {{0, 1, "USB"}, {1, 2, "2nd port\nRS232"}, {2, 3, "triax\noutput"}},
         "Menu communication: RS232, 9600 baud, 8 bits, parity none,\n"
         "terminator <CR>, flow control none.\n"
         "The program sets the source to current (I) by itself."},
        {"picADM2000", "J&W ADM 2000",
         {{0, 0, "PC"}, {1, 0, "Multi COM port\n(USB-COM converter)"}, {2, 0, "J&W ADM 2000\nflow meter"},
          {2, 1, "Module under test\n(outlet on the jig)"}},
         {{0, 1, "USB"}, {1, 2, "4th port\n9600,N,8,1"}, {3, 2, "gas line"}},
         "Set the meter for Mass flow and Auto shutdown OFF."},
        {"picG6691a", "Agilent ADM G6691A",
         {{0, 0, "PC"}, {1, 0, "ADM G6691A\nflow meter"}, {1, 1, "Module under test\n(outlet on the jig)"}},
         {{0, 1, "USB\n(own COM port)"}, {2, 1, "gas line"}},
         "The meter needs its USB driver; its COM number goes in the\n"
         "configuration. Set the meter for Mass flow."},
        {"picAuxPressure", "Aux Pressure modules",
         {{0, 0, "Jig J7210\nExt bus"}, {1, 0, "Aux Pressure\nmodule"}, {2, 0, "Simulated\ninjector"},
          {2, 1, "Omega PCL 1200"}},
         {{0, 1, "Ext bus cable"}, {1, 2, "channel\noutlet"}, {2, 3, "Inj cap\nfitting"}},
         "Each of the three channels is calibrated in turn through the\n"
         "simulated injector; the PCL 1200 reads its pressure."},
        {"picGSV", "Gas Sampling Valve",
         {{0, 0, "Jig J7210"}, {1, 0, "GSV module"}, {2, 0, "Adapters"}, {2, 1, "Pressure and\nflow meters"}},
         {{0, 1, "module slot"}, {1, 2, "valve\nports"}, {2, 3, "as for an SSL"}},
         "The GSV is calibrated very much like a standard SSL inlet,\n"
         "with the adapters fitted to the valve ports."},
        {"picAuxPressureCalibration", "About Aux Pressure calibretion",
         {{0, 0, "Carrier He\nsupply"}, {1, 0, "Aux Pressure\nmodule"}, {2, 0, "Top cap"}, {2, 1, "Omega PCL 1200"},
          {1, 1, "Exhaust"}},
         {{0, 1, "V1 Carrier\nHelium IN"}, {1, 2, "3 channel\noutlets"}, {2, 3, "pressure\nhose"},
          {2, 4, "V6 Split OUT\nV8 Exhaust"}},
         "Seal the module: its three channel outlets end in the top cap,\n"
         "which the pressure meter reads. The jig opens the carrier supply\n"
         "and vents the cap to the exhaust as each step needs.\n"
         "Pressure meter ON, auto shutdown OFF."},
        {"frmAboutECDCellSimulator", "About ECD Cell Simulator",
         {{0, 0, "Keithley 6430\nsource"}, {1, 0, "ECD module"}, {2, 0, "ECD cell\nsimulator"},
          {1, 1, "Jig J7210\ndetector slot"}},
         {{0, 1, "triax to the\nsignal input"}, {1, 2, "cell connector"}, {1, 3, "module slot"}},
         "Take the cell off the ECD module and plug the cell simulator into its connector.\n"
         "Run \"Initial Signal (F0)\" first: the other checks are judged against F0.\n"
         "A check shows its range after eight readings, once they have settled."},
    };
    // at throws std::out_of_range for a value past the last entry.
    return diagrams.at(static_cast<std::size_t>(picture));
}

class DiagramView : public QWidget {
public:
    // The minimum size holds the whole grid: 3 × 250 by 2 × 170, that is 750 by 340 pixels.
    DiagramView(const Diagram& diagram, QWidget* parent) : QWidget(parent), diagram_(diagram) {
        setMinimumSize(kColumns * kCellW, kRows * kCellH);
    }

protected:
    // Paints in three passes: wires from centre to centre, then the boxes on top so each wire
    // seems to start at a box edge, then the labels.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), Qt::white);
        p.setPen(QPen(Qt::darkBlue, 2));
        for (const Wire& w : diagram_.wires)
            p.drawLine(BoxRect(From(w)).center(), BoxRect(To(w)).center());
        for (const Box& b : diagram_.boxes) {
            const QRect r = BoxRect(b);
            p.setPen(QPen(Qt::black, 2));
            p.setBrush(QColor(0xE8, 0xF0, 0xFF));
            p.drawRoundedRect(r, 8, 8);
            p.drawText(r, Qt::AlignCenter, QString::fromUtf8(b.label));
        }
        // Labels last, on white, so that neither boxes nor wires hide them.
        for (const Wire& w : diagram_.wires)
            DrawLabel(p, BoxRect(From(w)), BoxRect(To(w)), w.label);
    }

private:
    static constexpr int kColumns = 3, kRows = 2, kCellW = 250, kCellH = 170;

    const Box& From(const Wire& w) const { return diagram_.boxes[static_cast<std::size_t>(w.from)]; }
    const Box& To(const Wire& w) const { return diagram_.boxes[static_cast<std::size_t>(w.to)]; }

    // Each box is inset in its 250 by 170 cell, 20 pixels from the left and 50 from the top, and
    // is 170 wide and 80 high. The box at (1, 1) spans x 270 to 440 and y 220 to 300. The 50-pixel
    // top margin is where DrawLabel puts the labels of side-by-side boxes.
    static QRect BoxRect(const Box& b) {
        return {b.x * kCellW + 20, b.y * kCellH + 50, kCellW - 80, kCellH - 90};
    }

    // Between two boxes side by side the label sits above the wire, in the
    // margin over the boxes; elsewhere on the middle of the wire.
    static void DrawLabel(QPainter& p, const QRect& a, const QRect& b, const char* label) {
        const QString text = QString::fromUtf8(label);
        const QPoint mid = (a.center() + b.center()) / 2;
        // Equal centre heights mean the boxes stand side by side. The label area is then 150 wide
        // and sits from 44 to 4 pixels above the first box's top. For boxes at (0, 0) and (1, 0),
        // with centres near x 105 and 355, the area runs from about x 155 to 305 and y 6 to 46.
        const QRect area = a.center().y() == b.center().y() ? QRect(mid.x() - 75, a.top() - 44, 150, 40)
                                                            : QRect(mid.x() - 60, mid.y() - 20, 120, 40);
        // Only the text's bounding box is blanked, widened by 3 pixels on each side and 1 above
        // and below, so less of the wire is covered than by the whole area.
        QRect bounds = p.boundingRect(area, Qt::AlignCenter, text).adjusted(-3, -1, 3, 1);
        p.fillRect(bounds, Qt::white);
        p.setPen(Qt::darkRed);
        p.drawText(area, Qt::AlignCenter, text);
    }

    // Held by reference, so the diagram must outlive the view; entries of DiagramOf's static table
    // do.
    const Diagram& diagram_;
};

}  // namespace

// The dialog takes the diagram's object name, and PictureNamed matches against that name.
frmConnectionPicture::frmConnectionPicture(ConnectionPicture picture, QWidget* parent)
    : QDialog(parent) {
    const Diagram& diagram = DiagramOf(picture);
    setObjectName(QString::fromLatin1(diagram.objectName));
    setWindowTitle(QString::fromUtf8(diagram.title));
    setModal(true);
    auto* view = new DiagramView(diagram, this);
    view->setObjectName(QStringLiteral("picDiagram"));
    auto* notes = new QLabel(QString::fromUtf8(diagram.notes), this);
    notes->setObjectName(QStringLiteral("lblNotes"));
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view);
    layout->addWidget(notes);
    layout->addWidget(ok, 0, Qt::AlignRight);
    AssignAccessKeys(this);
}

// Tries the listed pictures in turn and returns the first whose diagram carries this object name;
// a name none of them carries gives nullopt.
std::optional<ConnectionPicture> PictureNamed(std::string_view objectName) {
    for (auto picture : {ConnectionPicture::Pcl1200, ConnectionPicture::Keithley6430, ConnectionPicture::Adm2000,
                         ConnectionPicture::G6691a, ConnectionPicture::AuxPressure, ConnectionPicture::Gsv,
                         ConnectionPicture::AuxPressureCalibration})
        if (objectName == DiagramOf(picture).objectName)
            return picture;
    return std::nullopt;
}

// The window is modal, and the call returns once it closes.
void ShowConnectionPicture(ConnectionPicture picture, QWidget* parent) {
    frmConnectionPicture window(picture, parent);
    window.exec();
}

}  // namespace benchcal
