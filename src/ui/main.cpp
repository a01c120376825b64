// The desktop program: the main window on the user's program folder.

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Benchcal"));
    window.setCentralWidget(new QLabel(QObject::tr("Benchcal")));
    window.show();
    return app.exec();
}
