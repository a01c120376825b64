#pragma once
// One QApplication for a test program, on the offscreen platform unless
// another platform is asked for.
#include <QApplication>

#include <cstdlib>

namespace benchcal::testing {

inline QApplication& App() {
    static int argc = 1;
    static char name[] = "benchcal_tests";
    static char* argv[] = {name, nullptr};
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Never destroyed: at exit Qt's own statics may already be gone.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

template <typename T>
T* Child(const QObject& parent, const char* name) {
    return parent.findChild<T*>(QString::fromLatin1(name));
}

}  // namespace benchcal::testing
