/*
 * Chooses the control that gets the focus first and the button that owns each Alt key. Both walks
 * follow Qt's focus chain, which is a ring, so they end on coming back to the window itself.
 * preferAccelerator only marks the button with a property that settleAccelerators reads, so the
 * mark has to be set before that runs.
 */
#include "Keyboard.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QKeySequence>
#include <QMenuBar>
#include <QWidget>

namespace ui {

namespace {
constexpr const char *preferredProperty = "zendraPreferredAccelerator";

bool isPreferred(const QAbstractButton *button)
{
    return button->property(preferredProperty).toBool();
}

// Tab enters an exclusive group of buttons at its checked one.
QWidget *groupEntry(QWidget *w)
{
    auto *button = qobject_cast<QAbstractButton *>(w);
    QButtonGroup *group = button ? button->group() : nullptr;
    // Where no button is checked, or the group is not exclusive, the widget itself is the entry.
    if (group && group->exclusive() && group->checkedButton())
        return group->checkedButton();
    return w;
}
} // namespace

QWidget *firstInTabOrder(QWidget *window)
{
    for (QWidget *w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        // isVisibleTo also works while the window is still hidden, as it is when showModal calls
        // this. A widget with a focus proxy is passed over because it hands the focus to another.
        if (w->window() != window || w->focusProxy() || !w->isEnabled() ||
            !w->isVisibleTo(window) || !(w->focusPolicy() & Qt::TabFocus))
            continue;
        return groupEntry(w);
    }
    return nullptr;
}

void focusFirstControl(QWidget *window)
{
    if (QWidget *first = firstInTabOrder(window))
        first->setFocus(Qt::TabFocusReason);
}

void preferAccelerator(QAbstractButton *button)
{
    button->setProperty(preferredProperty, true);
}

void settleAccelerators(QWidget *window)
{
    QList<QKeySequence> taken;
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        if (button->window() != window || !isPreferred(button))
            continue;
        const QKeySequence key = QKeySequence::mnemonic(button->text());
        taken << key;
        // Set again in case an earlier run took the key away before the button was marked.
        button->setShortcut(key);
    }
    // Menu letters are only noted as taken; the buttons below give way to them.
    for (QMenuBar *bar : window->findChildren<QMenuBar *>()) {
        if (bar->window() != window)
            continue;
        for (const QAction *action : bar->actions()) {
            const QKeySequence key = QKeySequence::mnemonic(action->text());
            if (!key.isEmpty())
                taken << key;
        }
    }
    for (QWidget *w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        auto *button = qobject_cast<QAbstractButton *>(w);
        if (!button || button->window() != window || !button->isVisibleTo(window) ||
            isPreferred(button))
            continue;
        const QKeySequence key = QKeySequence::mnemonic(button->text());
        if (key.isEmpty())
            continue;
        // With "&Salvar" before "&Sair", the first claims Alt+S and the second loses it. A button
        // whose shortcut differs from its underlined letter keeps that shortcut.
        if (!taken.contains(key))
            taken << key;
        else if (button->shortcut() == key)
            button->setShortcut(QKeySequence());
    }
}

} // namespace ui
