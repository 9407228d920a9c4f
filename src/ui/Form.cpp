/*
 * Gives the program's windows their fixed geometry, border buttons, centring, key handling and
 * link to the data module. showModal prepares position, focus and accelerators before exec; the
 * showing then reaches showEvent, which runs the binders if they have not yet run for the present
 * module. m_boundTo holds the module they last ran for. The free functions style text and supply
 * the font that the constructor sets.
 */
#include "Form.h"

#include "Keyboard.h"
#include "MinimiseTogether.h"
#include "store/UnitModulo.h"

#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>

namespace ui {

Form::Form(QWidget *parent) : QDialog(parent)
{
    // Asked for by each form, but the filter is installed only once per application.
    MinimiseTogether::install();
    setFont(defaultFont());
    setBorderIcons(BorderIcons::CloseOnly);
    setAutoFillBackground(true);
}

void Form::setOuterSize(int width, int height)
{
    // An outer size of 408 by 327 gives a client area of 400 by 300.
    setFixedSize(width - frameWidth, height - frameHeight);
}

void Form::setBorderIcons(BorderIcons icons)
{
    // CustomizeWindowHint turns off the default title bar hints, so the window has just those
    // added here.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    switch (icons) {
    case BorderIcons::CloseOnly:
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        break;
    case BorderIcons::CloseMinMax:
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint;
        break;
    case BorderIcons::None:
        break;
    }
    // Qt hides a visible window when its flags change, so this belongs before the showing.
    setWindowFlags(flags);
}

void Form::centreOnDesktop()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // size() is the client area, while move() places the frame. In an area 1000 wide starting at
    // 0, a 400 wide client has an outer width of 408 and lands at x = 296.
    const QSize outer = size() + QSize(frameWidth, frameHeight);
    move(area.x() + (area.width() - outer.width()) / 2,
         area.y() + (area.height() - outer.height()) / 2);
}

int Form::showModal()
{
    centreOnDesktop();
    // The window is still hidden here; Qt remembers the focus widget and gives it the focus once
    // shown.
    focusFirstControl(this);
    settleAccelerators(this);
    return exec();
}

void Form::onBind(std::function<void(TDTModulo &)> bind)
{
    m_binders.push_back(std::move(bind));
    // If the earlier binders have run for this module, only the new one is run. Otherwise
    // bindControls runs the whole list, the new one included, or does nothing while there is no
    // module.
    if (DTModulo && m_boundTo == DTModulo)
        m_binders.back()(*DTModulo);
    else
        bindControls();
}

void Form::bindControls()
{
    if (!DTModulo || m_boundTo == DTModulo)
        return;
    // Recorded before the loop, so a nested call from a binder returns at once.
    m_boundTo = DTModulo;
    for (const auto &bind : m_binders)
        bind(*DTModulo);
}

void Form::showEvent(QShowEvent *event)
{
    // Done before the base class handles the event, so that the controls are bound when the window
    // appears.
    bindControls();
    QDialog::showEvent(event);
}

void Form::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (key == Qt::Key_Escape || (enter && m_enterIgnored)) {
        // Accepting the key without calling QDialog keeps Esc from rejecting the dialog and Enter
        // from pressing a default button.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

QFrame *Form::addBevel()
{
    auto *bevel = new QFrame(this);
    bevel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Takes the size of this moment and does not follow later changes, so setOuterSize has to come
    // first.
    bevel->setGeometry(0, 0, width(), height());
    bevel->lower();
    return bevel;
}

QLabel *Form::addLabel(const QString &text, int left, int top, int width, int height)
{
    auto *label = new QLabel(text, this);
    label->move(left, top);
    // Both sizes must be positive; a width given without a height is ignored and the text decides.
    if (width > 0 && height > 0)
        label->resize(width, height);
    else
        label->adjustSize();
    return label;
}

void setTextColour(QWidget *widget, const QColor &colour, bool bold)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    widget->setPalette(palette);
    QFont font = widget->font();
    font.setBold(bold);
    widget->setFont(font);
}

QLabel *addTitlePanel(QWidget *parent, const QString &caption, const QRect &geometry, int pixelSize)
{
    auto *panel = new QLabel(caption, parent);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setGeometry(geometry);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(1);
    panel->setAlignment(Qt::AlignCenter);
    QFont font = panel->font();
    font.setPixelSize(pixelSize);
    panel->setFont(font);
    // Called after the pixel size is set: it changes a copy of the panel's font, so that size is
    // kept.
    setTextColour(panel, QColor(128, 0, 0), true);
    return panel;
}

QFont defaultFont()
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSize(8);
    return font;
}

void installDefaultFont()
{
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    QGuiApplication::setFont(defaultFont());
}

} // namespace ui
