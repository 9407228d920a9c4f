/*
 * Builds the shared part of a register window and runs its buttons and keys. A derived constructor
 * passes a layout and two pointers to members of TDTModulo, adds its own captions and boxes, and
 * calls finishLayout last, because the event filter reaches only the widgets that exist by then. A
 * key goes through eventFilter to keyAction, which clicks the matching button, so it takes the
 * same path as a mouse click. The button handlers reach their table through table(), which looks
 * it up in DTModulo on each call.
 */
#include "RegisterForm.h"

#include "store/DatasetError.h"
#include "ui/Accessible.h"
#include "ui/Guarded.h"
#include "ui/Pictures.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPalette>

// The two member pointers name a place inside TDTModulo without needing an instance, so they can
// be stored before the data module is looked at. They are set ahead of the first bind, whose
// callback reads m_source.
RegisterForm::RegisterForm(const Layout &layout, TableMember table, SourceMember source,
                           QWidget *parent)
    : ui::Form(parent), m_table(table), m_source(source)
{
    setWindowTitle(QString::fromUtf8(layout.caption));
    setOuterSize(layout.outerSize.width(), layout.outerSize.height());
    setBorderIcons(BorderIcons::CloseOnly);
    addBevel();

    Label1 = addCaption("Label1", QStringLiteral("Código"), 8, 8);

    DBText1 = new ui::DBText(this);
    DBText1->setObjectName(QStringLiteral("DBText1"));
    DBText1->setGeometry(48, 8, 49, 17);
    ui::setTextColour(DBText1, Qt::red, true);
    DBText1->setForegroundRole(QPalette::WindowText);
    DBText1->setDataField(QStringLiteral("Codigo"));
    Label1->setBuddy(DBText1);
    bind(DBText1);

    DBNavigator1 = new ui::DBNavigator(this);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->setGeometry(layout.navigator);
    bind(DBNavigator1);

    // Makes one button owned by the window. The handler arrives as a member pointer and passes
    // through ui::guard before it is connected, so the three buttons are wired alike.
    const auto addButton = [this](const char *name, const QString &caption, ui::Picture picture,
                                  const QRect &geometry, void (RegisterForm::*handler)()) {
        auto *button = new ui::SpeedButton(caption, picture, this);
        button->setObjectName(QString::fromLatin1(name));
        button->setGeometry(geometry);
        connect(button, &QToolButton::clicked, this, ui::guard(this, handler));
        return button;
    };
    SpeedButton1 = addButton("SpeedButton1", QStringLiteral("Novo"), ui::Picture::New,
                             layout.newButton, &RegisterForm::SpeedButton1Click);
    SpeedButton2 = addButton("SpeedButton2", QStringLiteral("Excluir"), ui::Picture::Delete,
                             layout.deleteButton, &RegisterForm::SpeedButton2Click);
    SpeedButton3 = addButton("SpeedButton3", QStringLiteral("Confirmar"), ui::Picture::Confirm,
                             layout.confirmButton, &RegisterForm::SpeedButton3Click);

    // Said by a screen reader with each button.
    SpeedButton1->setAccessibleDescription(QStringLiteral("Ctrl+N"));
    SpeedButton2->setAccessibleDescription(QStringLiteral("Ctrl+Delete"));
    SpeedButton3->setAccessibleDescription(QStringLiteral("Ctrl+Enter ou F10"));
    // The loop value is both the button number and the index here, so this relies on First to Last
    // being 0 to 3 in the order First, Prior, Next, Last. The texts must agree with the keys in
    // keyAction.
    const char *const moves[] = {"Ctrl+Home", "Ctrl+PageUp", "Ctrl+PageDown", "Ctrl+End"};
    for (int i = ui::DBNavigator::First; i <= ui::DBNavigator::Last; ++i)
        DBNavigator1->button(ui::DBNavigator::Button(i))
            ->setAccessibleDescription(QString::fromLatin1(moves[i]));
}

// Returns the action instead of running it, so that eventFilter can ask whether a key is taken
// without pressing anything. An empty function means the key goes on to the focused control.
std::function<void()> RegisterForm::keyAction(const QKeyEvent &key)
{
    // Qt marks keypad keys with an extra modifier. Without this mask Ctrl with the keypad Enter
    // would be Control plus Keypad and fail the exact comparison below.
    const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
    // The enabled state is read when the action runs, not when the key is looked up. The key of a
    // disabled button is therefore still swallowed, but does nothing.
    const auto press = [](QAbstractButton *button) -> std::function<void()> {
        return [button] {
            if (button->isEnabled())
                button->click();
        };
    };
    if (mods == Qt::NoModifier && key.key() == Qt::Key_F10)
        return press(SpeedButton3);
    // An exact match: Ctrl+Shift+N, for example, is left to the focused control.
    if (mods != Qt::ControlModifier)
        return {};
    switch (key.key()) {
    case Qt::Key_N:
        return press(SpeedButton1);
    case Qt::Key_Delete:
        return press(SpeedButton2);
    // Qt reports the main Enter key as Key_Return and the keypad one as Key_Enter.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return press(SpeedButton3);
    case Qt::Key_Home:
        return press(DBNavigator1->button(ui::DBNavigator::First));
    case Qt::Key_PageUp:
        return press(DBNavigator1->button(ui::DBNavigator::Prior));
    case Qt::Key_PageDown:
        return press(DBNavigator1->button(ui::DBNavigator::Next));
    case Qt::Key_End:
        return press(DBNavigator1->button(ui::DBNavigator::Last));
    default:
        return {};
    }
}

bool RegisterForm::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // Qt asks with ShortcutOverride before it sends the KeyPress. Accepting the first keeps the
    // key from being used as a shortcut, and acting only on the second runs the handler once for
    // the pair. Returning true keeps the event from the watched box, so Ctrl+Delete deletes the
    // record and not a word of its text.
    if (type == QEvent::ShortcutOverride || type == QEvent::KeyPress) {
        if (const auto action = keyAction(*static_cast<QKeyEvent *>(event))) {
            event->accept();
            if (type == QEvent::KeyPress)
                action();
            return true;
        }
    }
    return ui::Form::eventFilter(watched, event);
}

// Throws when there is no data module, so a handler stops here before it touches a record.
store::Table &RegisterForm::table() const
{
    if (!DTModulo)
        throw store::DataError(QStringLiteral("Os dados do programa não estão abertos"));
    return DTModulo->*m_table;
}

void RegisterForm::SpeedButton1Click()
{
    table().insert();
}

void RegisterForm::SpeedButton2Click()
{
    table().deleteRecord();
}

// The pair runs whether or not anything was typed, so an untouched record goes through post as
// well.
void RegisterForm::SpeedButton3Click()
{
    store::Table &t = table();
    t.edit();
    t.post();
}

QLabel *RegisterForm::addCaption(const char *name, const QString &text, int left, int top)
{
    QLabel *label = addLabel(text, left, top);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// The bind comes last, so the field name, letter case and length are in place by the time a data
// source reaches the box.
ui::DBEdit *RegisterForm::addEdit(QLabel *caption, const char *name, const char *field,
                                  const QRect &geometry, ui::CharCase charCase, int maxLength)
{
    auto *edit = new ui::DBEdit(this);
    ui::labelFor(caption, edit);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(geometry);
    edit->setCharCase(charCase);
    edit->setMaxChars(maxLength);
    edit->setDataField(QString::fromLatin1(field));
    bind(edit);
    return edit;
}

// The items are set before the bind, so the list is filled before the box is given a record to
// show.
ui::DBComboBox *RegisterForm::addComboBox(QLabel *caption, const char *name, const char *field,
                                          const QRect &geometry, const QStringList &items)
{
    auto *box = new ui::DBComboBox(this);
    ui::labelFor(caption, box);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(geometry);
    box->setItems(items);
    box->setDataField(QString::fromLatin1(field));
    bind(box);
    return box;
}

void RegisterForm::finishLayout(const std::vector<QWidget *> &tabOrder)
{
    // Every control that can hold the focus, the drop-down boxes' inner edits included.
    installEventFilter(this);
    for (QWidget *child : findChildren<QWidget *>())
        child->installEventFilter(this);
    // Links neighbours: {A, B, C} gives A to B, then B to C. Starting at 1 means a list of one
    // entry or none makes no link.
    for (std::size_t i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
    if (!tabOrder.empty())
        tabOrder.front()->setFocus();
}
