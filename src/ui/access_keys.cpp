/*
 * Gives menu entries and buttons Alt+letter keys by inserting an ampersand mark into their
 * captions. A caption that already has a mark keeps it and reserves its letter, and the others in
 * its group take the first free ASCII letter, preferring the first letters of words. A window's
 * menu bar titles and all its buttons form one group, and each menu's entries form a group of
 * their own, with submenus handled the same way.
 */
#include "ui/access_keys.h"

#include <QAbstractButton>
#include <QAction>
#include <QHash>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QWidget>

#include <functional>
#include <vector>

namespace benchcal {

namespace {

// Where the caption's key mark stands; -1 when it has none.
qsizetype MarkIndex(const QString& caption) {
    // A doubled "&&" is a literal ampersand and is stepped over, and a lone '&' at the end is no
    // mark; for example, "Save && Quit &Now" gives 13.
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != QLatin1Char('&'))
            continue;
        if (caption[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return i;
    }
    return -1;
}

// Letters in the order they are offered: first letters of words, then the rest.
std::vector<qsizetype> Candidates(const QString& plain) {
    std::vector<qsizetype> firsts;
    std::vector<qsizetype> others;
    for (qsizetype i = 0; i < plain.size(); ++i) {
        // Only ASCII letters qualify, so a caption without one never gets a key.
        if (!plain[i].isLetter() || plain[i].unicode() > 0x7F)
            continue;
        // For example, "Open file" offers O and f first, then p, e, n, i, l, e.
        const bool wordStart = i == 0 || !plain[i - 1].isLetterOrNumber();
        (wordStart ? firsts : others).push_back(i);
    }
    firsts.insert(firsts.end(), others.begin(), others.end());
    return firsts;
}

// The caption with a mark before the plain text's position.
QString Marked(const QString& plain, qsizetype at) {
    QString out;
    for (qsizetype i = 0; i < plain.size(); ++i) {
        if (i == at)
            out += QLatin1Char('&');
        out += plain[i];
        // Literal ampersands are doubled again so that they are not read as marks.
        if (plain[i] == QLatin1Char('&'))
            out += QLatin1Char('&');
    }
    return out;
}

// One group: captions read and written through the accessors.
struct Caption {
    std::function<QString()> get;
    std::function<void(const QString&)> set;
};

void AssignGroup(const std::vector<Caption>& group) {
    QSet<QChar> taken;
    std::vector<const Caption*> open;
    for (const Caption& caption : group) {
        const QChar key = AccessKey(caption.get());
        if (key.isNull())
            open.push_back(&caption);
        else
            taken.insert(key);
    }
    // The same caption in several places (every position's "Validate...")
    // shares one key: Alt+letter moves between them.
    QHash<QString, QString> given;
    for (const Caption* caption : open) {
        const QString plain = PlainCaption(caption->get());
        // A caption whose plain text was already given a key here reuses that marked caption and
        // takes no new letter.
        if (const auto same = given.constFind(plain); same != given.constEnd()) {
            caption->set(*same);
            continue;
        }
        // When every candidate letter is taken, the caption is left unmarked.
        for (qsizetype at : Candidates(plain)) {
            // Keys are compared in lower case, so 'S' and 's' clash.
            const QChar key = plain[at].toLower();
            if (taken.contains(key))
                continue;
            taken.insert(key);
            given.insert(plain, Marked(plain, at));
            caption->set(given.value(plain));
            break;
        }
    }
}

Caption ActionCaption(QAction* action) {
    return {[action] { return action->text(); }, [action](const QString& text) { action->setText(text); }};
}

void AssignMenu(QMenu* menu) {
    std::vector<Caption> group;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            continue;
        group.push_back(ActionCaption(action));
        // A submenu's entries are a separate group, so they may reuse letters used in the parent
        // menu.
        if (action->menu() != nullptr)
            AssignMenu(action->menu());
    }
    AssignGroup(group);
}

}  // namespace

QString PlainCaption(const QString& caption) {
    QString out;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // Each '&' drops out and the character after it is kept, so "&&" becomes "&"; a trailing
        // '&' stays.
        if (caption[i] == QLatin1Char('&') && i + 1 < caption.size())
            ++i;
        out += caption[i];
    }
    return out;
}

QChar AccessKey(const QString& caption) {
    const qsizetype at = MarkIndex(caption);
    return at < 0 ? QChar() : caption[at + 1].toLower();
}

void AssignAccessKeys(QWidget* window) {
    // The menu bar's titles and the buttons answer the same Alt+letter, so
    // they share one group.
    std::vector<Caption> windowGroup;
    for (QMenuBar* bar : window->findChildren<QMenuBar*>()) {
        for (QAction* action : bar->actions()) {
            // Only actions that open a menu are taken from the bar.
            if (action->menu() == nullptr)
                continue;
            windowGroup.push_back(ActionCaption(action));
            AssignMenu(action->menu());
        }
    }
    // findChildren searches at any depth, so every button inside the window joins the group.
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        windowGroup.push_back({[button] { return button->text(); },
                                [button](const QString& text) { button->setText(text); }});
    }
    AssignGroup(windowGroup);
}

}  // namespace benchcal
