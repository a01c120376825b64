#pragma once
// Saving a window's picture for the screenshot programs: once the events
// waiting for it are done, printing where it went or why it could not.
#include <QApplication>
#include <QString>
#include <QWidget>

#include <cstdio>

namespace benchcal::testing {

inline bool SaveShot(QWidget& window, const QString& path) {
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    if (!window.grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

}  // namespace benchcal::testing
