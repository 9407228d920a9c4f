/*
 * Builds one window that serves both as splash and as about dialog. The constructor lays out a
 * frameless, fixed-size form with texts taken from core::settings() and a hidden close button.
 * From there showAsSplash shows it as it is, while useSizeableBorder gives it a frame and lets the
 * setOuter methods resize it. Clicks on the mail and web labels come in through eventFilter, which
 * calls their handlers.
 */
#include "UnitSobre.h"

#include "LabelFit.h"
#include "core/DataFolder.h"
#include "core/Settings.h"
#include "ui/DeskServices.h"
#include "ui/Guarded.h"
#include "ui/Pictures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFrame>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

TFrmSobre *FrmSobre = nullptr;

namespace {

// The font is set before adjustSize, which measures the text with the font then in force; the
// other order could cut it off.
QLabel *linkLabel(QWidget *parent, const QString &text, int left, int top)
{
    auto *label = new QLabel(text, parent);
    label->setFont(ui::defaultFont());
    ui::setTextColour(label, Qt::red, true);
    label->setCursor(Qt::PointingHandCursor);
    label->move(left, top);
    label->adjustSize();
    return label;
}

QPixmap logoFromFile()
{
    // Decoded from the shipped JPEG file once, by the splash; every later
    // opening shows the same picture. Held as an image, which outlives the
    // application object safely.
    static const QImage image = [] {
        QImageReader reader(core::sharedFile(QLatin1String(ui::logoFileName)), "jpeg");
        // A JPEG by name and content: asking every image plugin whether it
        // reads it would load them all.
        reader.setAutoDetectImageFormat(false);
        // A failed read gives a null image, which is kept like a good one: later calls return an
        // empty pixmap without trying the file again.
        return reader.read();
    }();
    return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

} // namespace

TFrmSobre::TFrmSobre(QWidget *parent) : ui::Form(parent)
{
    setEnterIgnored(true);
    const core::Settings &s = core::settings();
    setObjectName(QStringLiteral("FrmSobre"));
    setWindowTitle(QStringLiteral("Zendra II - Controle de vídeo locadora"));
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    setFixedSize(clientWidth, clientHeight);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(5, 6, 265, 145);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setAutoFillBackground(true);
    QPalette face = Panel1->palette();
    // The panel fills its own background and would inherit the form's black Window colour, so it
    // takes the button colour from a default palette instead.
    face.setColor(QPalette::Window, QPalette().color(QPalette::Button));
    face.setColor(QPalette::WindowText, Qt::black);
    Panel1->setPalette(face);

    Image1 = new QLabel(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(8, 8, 151, 34);
    Image1->setPixmap(logoFromFile());

    Label1 = new QLabel(s.firmName, Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(8, 48, 151, 26);
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1->setFont(ui::defaultFont());
    ui::setTextColour(Label1, QColor(128, 0, 0), true);
    growToText(Label1);

    Label7 = new QLabel(
        QStringLiteral("Sistema para controle de vídeo locadora - Desenvolvido em C++ e Qt"),
        Panel1);
    Label7->setObjectName(QStringLiteral("Label7"));
    Label7->setGeometry(80, 64, 165, 26);
    Label7->setWordWrap(true);
    Label7->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    shrinkToBox(Label7);

    Label2 = new QLabel(QStringLiteral("Programador: ") + s.authorName, Panel1);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->move(8, 96);
    Label2->adjustSize();

    Label3 = linkLabel(Panel1, s.authorEmail, 8, 112);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label4 = linkLabel(Panel1, s.authorWebAddress, 8, 128);
    Label4->setObjectName(QStringLiteral("Label4"));
    // QLabel has no clicked signal, so eventFilter watches both labels for mouse releases.
    Label3->installEventFilter(this);
    Label4->installEventFilter(this);

    BitBtn1 = new QPushButton(QStringLiteral("&Close"), Panel1);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(173, 112, 88, 30);
    BitBtn1->setIcon(ui::closeButtonIcon());
    BitBtn1->setAutoDefault(false);
    BitBtn1->setDefault(false);
    // An explicit hide outlasts show() on the window, and useSizeableBorder does not lift it: the
    // button needs its own setVisible(true).
    BitBtn1->setVisible(false);
    connect(BitBtn1, &QPushButton::clicked, this, &TFrmSobre::close);
}

void TFrmSobre::Label3Click()
{
    ui::desk::openMail(core::settings().authorEmail);
}

void TFrmSobre::Label4Click()
{
    ui::desk::openWebAddress(core::settings().authorWebAddress);
}

void TFrmSobre::showAsSplash()
{
    centreOnDesktop();
    show();
    raise();
    // Painted at once: start-up goes on building windows without an event loop.
    repaint();
    // User input stays queued for a later event loop, so no click or key is handled during
    // start-up here.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Changing window flags hides a visible window, so it must be shown again afterwards. Call this
// before the setOuter methods: until the limits set by setFixedSize are lifted, resize cannot
// leave 276 by 158.
void TFrmSobre::useSizeableBorder()
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

// The given height includes the frame; resize counts the client area alone, hence the subtraction.
void TFrmSobre::setOuterHeight(int height)
{
    resize(width(), height - frameHeight);
}

void TFrmSobre::setOuterWidth(int width)
{
    resize(width - frameWidth, height());
}

// The event always goes on to the base class, handled or not.
bool TFrmSobre::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (watched == Label3)
            ui::guarded([this] { Label3Click(); });
        else if (watched == Label4)
            ui::guarded([this] { Label4Click(); });
    }
    return ui::Form::eventFilter(watched, event);
}
