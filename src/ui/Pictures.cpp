/*
 * Paints the program's icons and emblems as vector shapes, so that sizes and colours are plain
 * numbers in code. A picture starts as a blank QImage, gets a painter with smoothing switched on,
 * and is built up from back to front by helpers that draw into a given rectangle. The public
 * functions then hand it out as an image, a pixmap, or an icon with an added grey copy. Nothing is
 * cached: a call draws afresh. Pixmaps and text need the QGuiApplication to exist first.
 */
#include "Pictures.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

// Every picture is drawn here with QPainter, so the program ships no bitmaps
// of anyone else's.

namespace ui {

namespace {

// Shared by several pictures: tickRed also paints the cross in drawDelete, and arrowBlue the tick
// in drawFilm and the clock in drawCalendar, so a change here shows in more than one place.
const QColor folderYellow(250, 212, 64);
const QColor folderDark(176, 132, 16);
const QColor arrowBlue(24, 72, 200);
const QColor tickRed(204, 16, 16);
const QColor outline(64, 64, 64);

QImage blankImage(QSize size, QColor ground = Qt::transparent)
{
    // Premultiplied ARGB keeps the alpha channel and is the format QPainter blends into fastest.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory; without the fill, stray pixels would show round the
    // shapes.
    image.fill(ground);
    return image;
}

// Render hints belong to the painter, not to the image, so a new painter needs this call before it
// draws; without it slanted and curved edges come out jagged.
void beginPainter(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
}

// A greyed copy for disabled buttons: the shape kept, the colour gone.
QImage greyed(const QImage &source)
{
    // Leaves the premultiplied format, where a half-transparent pixel is stored darkened by its
    // alpha: qGray must see the true colour, and the grey written back may be larger than the
    // alpha.
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = line[x];
            const int a = qAlpha(c);
            if (a == 0)
                continue;
            // Squeezes brightness 0..255 into 128..213, so black turns mid-grey and white light
            // grey. The tick's red (204, 16, 16) has qGray 80 and becomes 128 + 26 = 154. Alpha is
            // kept, so smoothed edges stay smooth.
            const int grey = 128 + qGray(c) / 3;
            line[x] = qRgba(grey, grey, grey, a);
        }
    }
    return image;
}

// ---- small pieces shared by several pictures ----

void drawPage(QPainter &p, const QRectF &r, bool lines)
{
    // The folded corner takes 30% of the width on both axes, which keeps the fold at 45 degrees
    // whatever the page's proportions: a page 10 wide folds at 3.
    const qreal fold = r.width() * 0.3;
    QPainterPath page;
    page.moveTo(r.left(), r.top());
    page.lineTo(r.right() - fold, r.top());
    page.lineTo(r.right(), r.top() + fold);
    page.lineTo(r.right(), r.bottom());
    page.lineTo(r.left(), r.bottom());
    page.closeSubpath();
    p.setPen(QPen(outline, 1));
    p.setBrush(Qt::white);
    p.drawPath(page);
    QPainterPath corner;
    corner.moveTo(r.right() - fold, r.top());
    corner.lineTo(r.right() - fold, r.top() + fold);
    corner.lineTo(r.right(), r.top() + fold);
    p.setBrush(QColor(210, 210, 210));
    p.drawPath(corner);
    if (!lines)
        return;
    p.setPen(QPen(QColor(90, 90, 90), 1));
    // Text lines start 3 below the fold and stop short of the bottom edge. For the 24 x 29 page at
    // (8.5, 10.5) the fold is 7.2, so they run from 20.7 in steps of 3 to 35.7, six lines below
    // the limit of 37.5.
    for (qreal y = r.top() + fold + 3; y < r.bottom() - 2; y += 3)
        p.drawLine(QPointF(r.left() + 3, y), QPointF(r.right() - 3, y));
}

// Proportions come from r, so one routine serves both the 14-pixel button and the 42-pixel images;
// just the slant of the tab is a fixed 2 pixels.
void drawFolder(QPainter &p, const QRectF &r, bool open)
{
    // The tab, then the back, then (when open) the front flap tilted forward.
    QPainterPath back;
    const qreal tabW = r.width() * 0.4;
    const qreal tabH = r.height() * 0.15;
    back.moveTo(r.left(), r.top() + tabH);
    back.lineTo(r.left() + 2, r.top());
    back.lineTo(r.left() + tabW, r.top());
    back.lineTo(r.left() + tabW + 2, r.top() + tabH);
    back.lineTo(r.right(), r.top() + tabH);
    back.lineTo(r.right(), r.bottom());
    back.lineTo(r.left(), r.bottom());
    back.closeSubpath();
    p.setPen(QPen(folderDark, 1));
    // The back is darker than the flap so that the two still read apart where they meet. The pen
    // set above stays in force for the flap.
    p.setBrush(folderYellow.darker(115));
    p.drawPath(back);
    QPainterPath front;
    if (open) {
        // The open flap's upper edge is moved right and its lower right corner drawn in, which
        // makes it lean. In a 30 x 22 folder at (2.5, 16.5) the upper left corner lands at (7.9,
        // 24.86).
        front.moveTo(r.left() + r.width() * 0.18, r.top() + r.height() * 0.38);
        // Reaches one pixel beyond r, so the caller leaves room on the right: drawChange ends r at
        // 13 in an image 14 wide.
        front.lineTo(r.right() + 1, r.top() + r.height() * 0.38);
        front.lineTo(r.right() - r.width() * 0.12, r.bottom());
        front.lineTo(r.left(), r.bottom());
    } else {
        front.moveTo(r.left(), r.top() + r.height() * 0.3);
        front.lineTo(r.right(), r.top() + r.height() * 0.3);
        front.lineTo(r.right(), r.bottom());
        front.lineTo(r.left(), r.bottom());
    }
    front.closeSubpath();
    // The gradient spans the whole folder, not the flap, so the flap's upper edge already starts
    // part of the way from the light tone to the plain yellow.
    QLinearGradient shade(r.topLeft(), r.bottomLeft());
    shade.setColorAt(0, folderYellow.lighter(120));
    shade.setColorAt(1, folderYellow);
    p.setBrush(shade);
    p.drawPath(front);
}

// A thick curved arrow from start to end, bending through control.
void drawCurvedArrow(QPainter &p, QPointF start, QPointF control, QPointF end, qreal width,
                     QColor colour = arrowBlue)
{
    QPainterPath shaft;
    shaft.moveTo(start);
    shaft.quadTo(control, end);
    // Direction of the curve at its end gives the head's direction.
    QPointF dir = end - control;
    // A quadratic curve arrives at its end along the line from the control point, hence end -
    // control. If the two coincide the length is 0, the division is skipped and the head shrinks
    // to a point.
    const qreal len = qSqrt(dir.x() * dir.x() + dir.y() * dir.y());
    if (len > 0)
        dir /= len;
    const QPointF normal(-dir.y(), dir.x());
    // The head grows with the shaft: width 4 gives 8.8, so the tip lies 7.92 past end and the base
    // reaches 7.04 to either side. Callers must keep end that far from the image's edge.
    const qreal head = width * 2.2;
    const QPointF tip = end + dir * head * 0.9;
    // The wider dark stroke goes first and the coloured one over it, leaving a dark edge of one
    // pixel on both sides. Flat caps stop the shaft exactly at the base of the head.
    p.setPen(QPen(colour.darker(140), width + 2, Qt::SolidLine, Qt::FlatCap));
    // drawPath also fills an open path, so a brush left over from drawFolder or drawPage would
    // colour the area under the curve.
    p.setBrush(Qt::NoBrush);
    p.drawPath(shaft);
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap));
    p.drawPath(shaft);
    QPolygonF arrowHead;
    arrowHead << tip << end + normal * head * 0.8 << end - normal * head * 0.8;
    p.setPen(QPen(colour.darker(140), 1));
    p.setBrush(colour);
    p.drawPolygon(arrowHead);
}

void drawTick(QPainter &p, const QRectF &r, QColor colour, qreal width)
{
    // Three points scaled to r: for the 12 x 10 box at (2, 3) the stroke runs (2, 8.5), (6.56,
    // 13), (14, 3). Pen width and round caps spill over r, so callers leave a margin.
    QPainterPath tick;
    tick.moveTo(r.left(), r.top() + r.height() * 0.55);
    tick.lineTo(r.left() + r.width() * 0.38, r.bottom());
    tick.lineTo(r.right(), r.top());
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(colour.darker(150), width + 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(tick);
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(tick);
}

void drawProgramWindow(QPainter &p, const QRectF &r)
{
    p.setPen(QPen(outline, 1));
    p.setBrush(Qt::white);
    p.drawRect(r);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 128));
    p.drawRect(QRectF(r.left() + 1, r.top() + 1, r.width() - 1, 4));
    p.setBrush(QColor(192, 192, 192));
    // Key columns follow the width, while rows and title bar are at fixed offsets and need a
    // height of at least 14. A width of 15 gives key = 3: keys 2 wide, one every 4 pixels.
    const qreal key = (r.width() - 6) / 3;
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col)
            p.drawRect(QRectF(r.left() + 2 + col * (key + 1), r.top() + 7 + row * 4, key - 1, 3));
}

// ---- the button pictures ----

QImage drawNew()
{
    QImage image = blankImage({16, 16});
    QPainter p(&image);
    beginPainter(p);
    // Coordinates ending in .5 put a one-pixel pen on the middle of a pixel, so straight edges
    // stay sharp; on whole numbers smoothing would spread them over two pixels. Other pictures
    // here do the same.
    drawPage(p, QRectF(4.5, 3.5, 10, 12), false);
    // Sparkle rays in the top-left corner.
    p.setPen(QPen(QColor(232, 200, 0), 1.4, Qt::SolidLine, Qt::RoundCap));
    const QPointF c(4, 4);
    // Eight rays 45 degrees apart, long ones (3.5) on the axes and short ones (2) on the
    // diagonals, leaving a gap of radius 1 in the centre.
    for (int i = 0; i < 8; ++i) {
        const qreal a = i * M_PI / 4;
        const qreal r = (i % 2) ? 2.0 : 3.5;
        p.drawLine(c + QPointF(qCos(a), qSin(a)) * 1.0, c + QPointF(qCos(a), qSin(a)) * r);
    }
    return image;
}

QImage drawConfirm()
{
    QImage image = blankImage({16, 16});
    QPainter p(&image);
    beginPainter(p);
    drawTick(p, QRectF(2, 3, 12, 10), tickRed, 2.2);
    return image;
}

QImage drawDelete()
{
    QImage image = blankImage({22, 20});
    QPainter p(&image);
    beginPainter(p);
    // Both bars sit in one path, so the dark edge of the whole cross is down before the red goes
    // over it; drawn bar by bar, the second edge would cut across the first bar.
    QPainterPath cross;
    cross.moveTo(5, 4);
    cross.lineTo(17, 16);
    cross.moveTo(17, 4);
    cross.lineTo(5, 16);
    p.setPen(QPen(tickRed.darker(150), 4.5, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(cross);
    p.setPen(QPen(tickRed, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(cross);
    return image;
}

QImage drawReturn()
{
    QImage image = blankImage({16, 16});
    QPainter p(&image);
    beginPainter(p);
    // The sheet standing in the tray, then the tray in front of it.
    drawPage(p, QRectF(4.5, 1.5, 7, 9), false);
    QPainterPath tray;
    // The notch's floor is at 10.5, exactly where the sheet ends, so the sheet seems to stand in
    // the tray.
    tray.moveTo(1.5, 8.5);
    tray.lineTo(4.5, 8.5);
    tray.lineTo(5.5, 10.5);
    tray.lineTo(10.5, 10.5);
    tray.lineTo(11.5, 8.5);
    tray.lineTo(14.5, 8.5);
    tray.lineTo(14.5, 14.5);
    tray.lineTo(1.5, 14.5);
    tray.closeSubpath();
    p.setPen(QPen(QColor(120, 0, 0), 1));
    p.setBrush(QColor(210, 30, 30));
    p.drawPath(tray);
    return image;
}

QImage drawPrint()
{
    QImage image = blankImage({16, 16});
    QPainter p(&image);
    beginPainter(p);
    // Paper coming out of the top, the body, the tray in front.
    p.setPen(QPen(outline, 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4.5, 1.5, 7, 6));
    p.setBrush(QColor(200, 200, 200));
    // The body starts at 6.5 and the paper ends at 7.5; the overlap hides the paper's lower edge,
    // so this order matters.
    p.drawRect(QRectF(1.5, 6.5, 13, 5));
    p.setBrush(QColor(150, 150, 150));
    p.drawRect(QRectF(3.5, 11.5, 9, 3));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 160, 0));
    p.drawRect(QRectF(12, 8, 1.5, 1.5));
    return image;
}

QImage drawChange()
{
    QImage image = blankImage({14, 14});
    QPainter p(&image);
    beginPainter(p);
    drawFolder(p, QRectF(0.5, 2.5, 12.5, 10), true);
    return image;
}

QImage drawButtonPicture(Picture picture)
{
    switch (picture) {
    case Picture::New:
        return drawNew();
    case Picture::Confirm:
        return drawConfirm();
    case Picture::Delete:
        return drawDelete();
    case Picture::Return:
        return drawReturn();
    case Picture::Print:
        return drawPrint();
    case Picture::Change:
        return drawChange();
    }
    // Reached just for a value outside the enumeration, which yields a null image. The switch has
    // no default, so compilers can warn when a new enumerator lacks its case.
    return {};
}

// ---- the tool-bar images, 42 x 42 ----

QImage drawMember()
{
    QImage image = blankImage({42, 42});
    QPainter p(&image);
    beginPainter(p);
    drawFolder(p, QRectF(2.5, 16.5, 30, 22), true);
    drawCurvedArrow(p, QPointF(14, 26), QPointF(16, 6), QPointF(32, 9), 4);
    return image;
}

QImage drawFilm()
{
    QImage image = blankImage({42, 42});
    QPainter p(&image);
    beginPainter(p);
    drawPage(p, QRectF(8.5, 10.5, 24, 29), true);
    drawTick(p, QRectF(6, 6, 30, 25), arrowBlue, 5);
    return image;
}

QImage drawRental()
{
    QImage image = blankImage({42, 42});
    QPainter p(&image);
    beginPainter(p);
    drawFolder(p, QRectF(1.5, 20.5, 24, 18), true);
    drawPage(p, QRectF(27.5, 18.5, 13, 17), true);
    // Runs from inside the folder to above the page; drawReturnImage reverses the direction, which
    // is what tells the two pictures apart.
    drawCurvedArrow(p, QPointF(12, 26), QPointF(14, 4), QPointF(29, 11), 3.5);
    return image;
}

QImage drawReturnImage()
{
    QImage image = blankImage({42, 42});
    QPainter p(&image);
    beginPainter(p);
    drawFolder(p, QRectF(1.5, 20.5, 24, 18), true);
    drawPage(p, QRectF(27.5, 6.5, 13, 17), true);
    // The control point lies straight above the end, so the arrow comes down vertically into the
    // folder, its tip at about y = 24.9.
    drawCurvedArrow(p, QPointF(32, 9), QPointF(12, 0), QPointF(12, 18), 3.5);
    return image;
}

QImage drawCalculator()
{
    QImage image = blankImage({42, 42});
    QPainter p(&image);
    beginPainter(p);
    drawFolder(p, QRectF(1.5, 20.5, 24, 18), true);
    drawProgramWindow(p, QRectF(25.5, 16.5, 15, 15));
    drawCurvedArrow(p, QPointF(12, 26), QPointF(12, 5), QPointF(26, 10), 3.5);
    return image;
}

QImage drawCalendar()
{
    QImage image = blankImage({42, 42});
    QPainter p(&image);
    beginPainter(p);
    drawFolder(p, QRectF(1.5, 18.5, 26, 20), true);
    // A large blue clock face over the folder.
    const QPointF c(26, 17);
    const qreal r = 14;
    p.setPen(QPen(arrowBlue.darker(150), 2));
    // The focal point is 4 up and left of the centre, which puts the highlight there and makes the
    // disc look rounded.
    QRadialGradient face(c, r, c - QPointF(4, 4));
    face.setColorAt(0, QColor(120, 170, 255));
    face.setColorAt(1, arrowBlue);
    p.setBrush(face);
    p.drawEllipse(c, r, r);
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    // The white dial is 3 smaller than the blue disc, whose remainder forms the rim; the hour
    // marks then lie between radius 9 and 10.5.
    p.drawEllipse(c, r - 3, r - 3);
    p.setPen(QPen(Qt::black, 1));
    for (int i = 0; i < 12; ++i) {
        const qreal a = i * M_PI / 6;
        const QPointF d(qCos(a), qSin(a));
        p.drawLine(c + d * (r - 5), c + d * (r - 3.5));
    }
    p.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c, c + QPointF(0, -8));
    // Points 31 degrees below the horizontal; with the longer hand straight up, the clock reads
    // about four.
    p.drawLine(c, c + QPointF(5, 3));
    return image;
}

QImage drawAbout()
{
    QImage image = blankImage({42, 42});
    QPainter p(&image);
    beginPainter(p);
    const QPointF c(21, 21);
    QRadialGradient ball(c, 19, QPointF(14, 13));
    ball.setColorAt(0, QColor(255, 150, 150));
    ball.setColorAt(0.5, QColor(220, 20, 20));
    ball.setColorAt(1, QColor(120, 0, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(ball);
    p.drawEllipse(c, 19, 19);
    QFont font(QStringLiteral("Liberation Serif"));
    font.setBold(true);
    // Sized in pixels, since a point size would change with the screen's resolution while the
    // image stays 42 x 42.
    font.setPixelSize(30);
    p.setFont(font);
    p.setPen(QColor(90, 50, 0));
    // A brown copy one pixel right and down goes first, as a shadow that sets the yellow mark off
    // from the red ball.
    p.drawText(QRectF(1, 2, 42, 42), Qt::AlignCenter, QStringLiteral("?"));
    p.setPen(QColor(255, 230, 0));
    p.drawText(QRectF(0, 1, 42, 42), Qt::AlignCenter, QStringLiteral("?"));
    return image;
}

} // namespace

// Must agree with the image sizes in the drawing functions: SpeedButton uses it as icon size, and
// a smaller value would scale the picture down.
QSize pictureSize(Picture picture)
{
    switch (picture) {
    case Picture::Delete:
        return {22, 20};
    case Picture::Change:
        return {14, 14};
    default:
        return {16, 16};
    }
}

QIcon buttonIcon(Picture picture)
{
    const QImage image = drawButtonPicture(picture);
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(image), QIcon::Normal);
    // Without a Disabled pixmap Qt would derive a greyed one of its own, with a look that depends
    // on the style.
    icon.addPixmap(QPixmap::fromImage(greyed(image)), QIcon::Disabled);
    return icon;
}

// The index order is fixed by this switch, and toolBarImageCount has to grow with it. Any other
// index gives a null pixmap.
QPixmap toolBarImage(int index)
{
    switch (index) {
    case 0:
        return QPixmap::fromImage(drawMember());
    case 1:
        return QPixmap::fromImage(drawFilm());
    case 2:
        return QPixmap::fromImage(drawRental());
    case 3:
        return QPixmap::fromImage(drawReturnImage());
    case 4:
        return QPixmap::fromImage(drawCalculator());
    case 5:
        return QPixmap::fromImage(drawCalendar());
    case 6:
        return QPixmap::fromImage(drawAbout());
    default:
        return {};
    }
}

QIcon closeButtonIcon()
{
    QImage image = blankImage({16, 16});
    QPainter p(&image);
    beginPainter(p);
    // The door frame, and the door swung open towards the viewer.
    p.setPen(QPen(outline, 1));
    p.setBrush(QColor(40, 40, 40));
    p.drawRect(QRectF(4.5, 1.5, 8, 13));
    QPolygonF door;
    // The left edge coincides with the frame's, as the hinge; the right edge sits lower, from 3.5
    // to 15.5, which gives the impression of depth.
    door << QPointF(4.5, 1.5) << QPointF(9.5, 3.5) << QPointF(9.5, 15.5) << QPointF(4.5, 14.5);
    p.setBrush(QColor(176, 112, 48));
    p.drawPolygon(door);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 220, 0));
    p.drawEllipse(QPointF(8.3, 9), 0.9, 0.9);
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(image), QIcon::Normal);
    icon.addPixmap(QPixmap::fromImage(greyed(image)), QIcon::Disabled);
    return icon;
}

QPixmap operatorEmblem()
{
    QImage image = blankImage({42, 38});
    QPainter p(&image);
    beginPainter(p);
    const QPointF c(21, 19);
    // The beetle: body, head, legs and feelers.
    p.setPen(QPen(QColor(20, 20, 20), 1.5, Qt::SolidLine, Qt::RoundCap));
    for (int side : {-1, 1})
        for (int i = 0; i < 3; ++i) {
            // Legs leave the body at y 17, 22 and 27 and end at 14, 22 and 30, so they spread out.
            // Drawn before the body, their inner ends vanish under it.
            const qreal y = c.y() - 2 + i * 5;
            p.drawLine(QPointF(c.x() + side * 5, y), QPointF(c.x() + side * 12, y - 3 + i * 3));
        }
    p.drawLine(QPointF(c.x() - 2, c.y() - 11), QPointF(c.x() - 6, c.y() - 16));
    p.drawLine(QPointF(c.x() + 2, c.y() - 11), QPointF(c.x() + 6, c.y() - 16));
    p.setPen(QPen(QColor(30, 30, 30), 1));
    p.setBrush(QColor(60, 110, 40));
    p.drawEllipse(QPointF(c.x(), c.y() + 3), 7, 10);
    p.setBrush(QColor(30, 30, 30));
    p.drawEllipse(QPointF(c.x(), c.y() - 9), 4, 3.5);
    p.drawLine(QPointF(c.x(), c.y() - 6), QPointF(c.x(), c.y() + 13));
    // The prohibition sign in front: a red ring and its diagonal bar.
    const qreal r = 16.5;
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(210, 0, 0), 4));
    p.drawEllipse(c, r, r);
    // Scaling by the sine of 45 degrees puts the bar's ends on the ring itself, about 11.67 from
    // the centre on both axes.
    const QPointF d(r * M_SQRT1_2, r * M_SQRT1_2);
    p.drawLine(c - d, c + d);
    return QPixmap::fromImage(image);
}

namespace {
// The logo's small yellow and red emblem, a yellow disc with a red
// star-burst, in the 26 x 26 square at the origin.
void drawEmblem(QPainter &p)
{
    const QPointF c(13, 13);
    p.setPen(QPen(QColor(180, 0, 0), 1));
    p.setBrush(QColor(255, 204, 0));
    p.drawEllipse(c, 11, 11);
    QPolygonF star;
    // Ten corners 36 degrees apart, alternating between radius 8.5 and 3.5, make five points;
    // starting at -90 degrees turns the first one upwards.
    for (int i = 0; i < 10; ++i) {
        const qreal a = -M_PI / 2 + i * M_PI / 5;
        const qreal rr = (i % 2) ? 3.5 : 8.5;
        star << c + QPointF(qCos(a), qSin(a)) * rr;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(210, 0, 0));
    p.drawPolygon(star);
}
} // namespace

QImage drawLogoIcon(int size)
{
    QImage image = blankImage({size, size});
    QPainter p(&image);
    beginPainter(p);
    // The disc's edge a little inside the square, as icon themes ask.
    const qreal scale = size / 24.0;
    p.scale(scale, scale);
    p.translate(-1, -1);
    drawEmblem(p);
    return image;
}

QImage drawLogo()
{
    // Solid white, because JPEG has no transparency.
    QImage image = blankImage({151, 34}, Qt::white);
    QPainter p(&image);
    beginPainter(p);
    drawEmblem(p);
    // The product name in large dark-red bold serif letters.
    QFont name(QStringLiteral("Liberation Serif"));
    name.setBold(true);
    name.setPixelSize(24);
    p.setFont(name);
    p.setPen(QColor(128, 0, 0));
    // Text starts at 28, clear of the 26-pixel emblem, and its box ends at the image's width, 28 +
    // 123 = 151.
    p.drawText(QRectF(28, -2, 123, 26), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Zendra II"));
    // Under it, in blue, the line announcing the maker.
    QFont line(QStringLiteral("Liberation Sans"));
    line.setPixelSize(9);
    p.setFont(line);
    p.setPen(QColor(0, 0, 190));
    p.drawText(QRectF(28, 23, 123, 11), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Mais um produto da"));
    return image;
}

} // namespace ui
