// Access keys: one per caption, unique in its group, captions kept as written.
#include "ui/access_keys.h"

#include "support/qt_app.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace benchcal {
namespace {

// The keys of a group of captions; fails when two share one or a caption
// with a letter has none.
void ExpectOneKeyEach(const QStringList& captions) {
    // Keys already given out in this group; meeting one again fails the test.
    QSet<QChar> seen;
    for (const QString& caption : captions) {
        const QChar key = AccessKey(caption);
        // Only captions with an ASCII letter must have a key, so a caption such as "50" is skipped
        // rather than failed.
        const bool hasLetter =
            std::any_of(caption.begin(), caption.end(), [](QChar c) { return c.isLetter() && c.unicode() < 0x80; });
        if (!hasLetter)
            continue;
        EXPECT_FALSE(key.isNull()) << caption.toStdString() << " has no access key";
        EXPECT_FALSE(seen.contains(key)) << caption.toStdString() << " repeats the key " << QString(key).toStdString();
        seen.insert(key);
    }
}

// One window with a menu bar and six buttons. The bar's top-level menus and the buttons form one
// group, and each menu's items form another.
TEST(AccessKeysTest, FirstFreeLetterPreferringWordStartsAndKeepingGivenKeys) {
    testing::App();
    QWidget window;
    auto* bar = new QMenuBar(&window);
    QMenu* file = bar->addMenu(QStringLiteral("File"));
    QAction* save = file->addAction(QStringLiteral("Save"));
    QAction* saveAs = file->addAction(QStringLiteral("Save as..."));
    file->addSeparator();
    QAction* exit = file->addAction(QStringLiteral("Exit"));
    QMenu* format = bar->addMenu(QStringLiteral("Format"));
    auto* layout = new QVBoxLayout(&window);
    auto* ok = new QPushButton(QStringLiteral("&OK"), &window);
    auto* send = new QPushButton(QStringLiteral("Send"), &window);
    auto* sendAll = new QPushButton(QStringLiteral("Send all"), &window);
    // The doubled ampersand is a literal "&", not a key marker. It stays doubled, and the key goes
    // to T.
    auto* record = new QPushButton(QStringLiteral("Record T&&P"), &window);
    // A caption without a letter is left unchanged.
    auto* value = new QPushButton(QStringLiteral("50"), &window);
    // Same caption as send, so it must end up with the same key rather than count as a clash.
    auto* sendAgain = new QPushButton(QStringLiteral("Send"), &window);
    for (QWidget* w : {static_cast<QWidget*>(ok), static_cast<QWidget*>(send), static_cast<QWidget*>(sendAll),
                       static_cast<QWidget*>(record), static_cast<QWidget*>(value), static_cast<QWidget*>(sendAgain)})
        layout->addWidget(w);

    AssignAccessKeys(&window);

    // The menu bar and the buttons share one group; "&OK" keeps its O.
    EXPECT_EQ(bar->actions()[0]->text(), QStringLiteral("&File"));
    // F is taken by File and O by "&OK" (letters compare without case), so Format takes its next
    // free letter, r.
    EXPECT_EQ(format->menuAction()->text(), QStringLiteral("Fo&rmat"));
    EXPECT_EQ(ok->text(), QStringLiteral("&OK"));
    EXPECT_EQ(send->text(), QStringLiteral("&Send"));
    // S is taken by Send, so "Send all" gets a, the start of its second word, rather than the
    // earlier e inside Send.
    EXPECT_EQ(sendAll->text(), QStringLiteral("Send &all"));
    EXPECT_EQ(record->text(), QStringLiteral("Record &T&&P"));
    EXPECT_EQ(value->text(), QStringLiteral("50"));
    EXPECT_EQ(sendAgain->text(), QStringLiteral("&Send")) << "the same caption shares its key";
    // A menu is a group of its own.
    EXPECT_EQ(save->text(), QStringLiteral("&Save"));
    // Inside the File menu, S belongs to Save, so the same rule gives a.
    EXPECT_EQ(saveAs->text(), QStringLiteral("Save &as..."));
    EXPECT_EQ(exit->text(), QStringLiteral("&Exit"));

    // PlainCaption drops the key marker and turns "&&" back into a single "&".
    EXPECT_EQ(PlainCaption(record->text()), QStringLiteral("Record T&P"));
    // Running a second time over captions that already have keys must leave them as they are.
    AssignAccessKeys(&window);
    EXPECT_EQ(sendAll->text(), QStringLiteral("Send &all")) << "a second pass changes nothing";
    ExpectOneKeyEach({ok->text(), send->text(), sendAll->text(), record->text(), bar->actions()[0]->text(),
                      format->menuAction()->text()});
}

}  // namespace
}  // namespace benchcal
