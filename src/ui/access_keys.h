#pragma once
// Access keys (Alt+letter) for every menu, menu item and button, given after
// a window is built so that each caption stays as written: in each group
// (the menu bar, one menu, the buttons of one window) every caption gets the
// first letter not yet taken, preferring the first letters of its words. A
// caption that already names its key keeps it; captions without a letter
// (the value buttons "50", "100", …) get none.
#include <QString>

class QWidget;

namespace benchcal {

// The caption without its access-key marks ("&&" stays one "&").
QString PlainCaption(const QString& caption);
// The access key of a caption, or a null QChar.
QChar AccessKey(const QString& caption);

// Assigns keys in the window's menu bars and menus and among its buttons;
// may be called again after captions change.
void AssignAccessKeys(QWidget* window);

}  // namespace benchcal
