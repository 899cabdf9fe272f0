/*
 * Paints the program's pictures with QPainter, so no image files are needed. nodePixmap() clears a
 * small canvas and hands a painter to the drawing function that matches the key; programIcon()
 * wraps one of those drawings. The drawing functions work in icon pixels from 0 to 16 and set
 * their own pens and brushes, while treeBackground() paints a larger picture by itself.
 */
#include "widgets/art.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace tervik {

namespace {

constexpr int kIconSize = 16;

QPixmap blankIcon()
{
    // The contents of a new pixmap are undefined, so it is filled before anything is painted on
    // it.
    QPixmap pixmap(kIconSize, kIconSize);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

void drawTervik(QPainter& p)
{
    p.setBrush(QColor(40, 90, 170));
    p.setPen(QColor(20, 50, 110));
    // The half-pixel offsets let a pen one pixel wide, which is centred on the edge, cover whole
    // pixels: from 0.5 to 15.5 the outline reaches from 0 to 16.
    p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    p.setPen(QPen(Qt::white, 2));
    p.drawLine(QPointF(4, 4.5), QPointF(12, 4.5));
    p.drawLine(QPointF(8, 4.5), QPointF(8, 12.5));
}

void drawFobby(QPainter& p)
{
    p.setPen(QColor(40, 90, 30));
    p.setBrush(QColor(120, 200, 80));
    p.drawEllipse(QRectF(1.5, 4.5, 13, 10));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(4, 7, 3, 3));
    p.drawEllipse(QRectF(9, 7, 3, 3));
    // The pupils have no outline, as a pen would thicken shapes only 1.5 wide.
    p.setBrush(Qt::black);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(5, 8, 1.5, 1.5));
    p.drawEllipse(QRectF(10, 8, 1.5, 1.5));
    p.setBrush(QColor(200, 60, 60));
    p.drawRect(QRectF(5, 1.5, 6, 3));
}

void drawBox(QPainter& p, bool open)
{
    const qreal lidTop = open ? 1.5 : 5.5;
    p.setPen(QColor(120, 20, 20));
    p.setBrush(QColor(220, 50, 50));
    p.drawRect(QRectF(2.5, 7.5, 11, 8));
    if (open) {
        // The lid turns about its left end at (2, 5); a negative angle is anticlockwise in Qt, so
        // the right end rises. save() and restore() keep the turn away from the lines drawn
        // afterwards.
        p.save();
        p.translate(2, 5);
        p.rotate(-25);
        p.drawRect(QRectF(0, -2, 12, 3));
        p.restore();
        p.setPen(QPen(QColor(250, 210, 60), 1));
        p.drawLine(QPointF(6, 3), QPointF(7, 6));
        p.drawLine(QPointF(10, 2), QPointF(9.5, 6));
    } else {
        p.drawRect(QRectF(1.5, lidTop, 13, 2.5));
    }
    p.setPen(QPen(QColor(250, 210, 60), 2));
    // The band starts at the box's top edge, 7.5, when open, since the lid is tilted away, and at
    // the lid's top, 5.5, when closed.
    p.drawLine(QPointF(8, open ? 7.5 : lidTop), QPointF(8, 15.5));
}

void drawAtm(QPainter& p)
{
    p.setPen(QColor(60, 60, 70));
    p.setBrush(QColor(170, 170, 185));
    p.drawRect(QRectF(2.5, 0.5, 11, 15));
    p.setBrush(QColor(60, 170, 90));
    p.drawRect(QRectF(4.5, 2.5, 7, 5));
    p.setPen(QPen(QColor(40, 40, 50), 1));
    p.drawLine(QPointF(5, 11.5), QPointF(11, 11.5));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(90, 90, 100));
    // Three keys, 2.2 apart, at 5, 7.2 and 9.4.
    for (int x = 0; x < 3; ++x)
        p.drawRect(QRectF(5 + 2.2 * x, 13, 1.5, 1.5));
}

void drawButterfly(QPainter& p)
{
    p.setPen(QColor(110, 30, 120));
    p.setBrush(QColor(220, 110, 220));
    p.drawEllipse(QRectF(1, 1.5, 6.5, 7));
    p.drawEllipse(QRectF(8.5, 1.5, 6.5, 7));
    p.setBrush(QColor(250, 170, 90));
    p.drawEllipse(QRectF(2.5, 8, 5, 5.5));
    p.drawEllipse(QRectF(8.5, 8, 5, 5.5));
    p.setPen(QPen(QColor(60, 30, 30), 1.5));
    p.drawLine(QPointF(8, 3), QPointF(8, 14));
}

} // namespace

// Keys are compared exactly, case included. A new drawing needs its own branch here, or its key
// ends in the null pixmap.
QPixmap nodePixmap(const QString& key)
{
    QPixmap pixmap = blankIcon();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    if (key == QLatin1String("tervik"))
        drawTervik(p);
    else if (key == QLatin1String("fobby"))
        drawFobby(p);
    else if (key == QLatin1String("present"))
        drawBox(p, false);
    else if (key == QLatin1String("openpresent"))
        drawBox(p, true);
    else if (key == QLatin1String("atm"))
        drawAtm(p);
    else if (key == QLatin1String("butterfly"))
        drawButterfly(p);
    else
        return QPixmap();
    return pixmap;
}

QPixmap treeBackground()
{
    QPixmap pixmap(384, 512);
    QPainter p(&pixmap);
    QLinearGradient sky(0, 0, 0, 512);
    sky.setColorAt(0, QColor(236, 240, 250));
    sky.setColorAt(1, QColor(200, 214, 238));
    p.fillRect(pixmap.rect(), sky);
    p.setRenderHint(QPainter::Antialiasing);
    // Faint rolling hills along the bottom, as seen from a small town.
    QPainterPath hills;
    // The curve runs along the hilltops to the right edge; the two lines then go round the bottom
    // corners, so that the closed path fills everything below.
    hills.moveTo(0, 420);
    hills.cubicTo(90, 380, 160, 450, 250, 405);
    hills.cubicTo(310, 375, 350, 400, 384, 390);
    hills.lineTo(384, 512);
    hills.lineTo(0, 512);
    hills.closeSubpath();
    p.fillPath(hills, QColor(176, 208, 170));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 150));
    // Remainders scatter 24 half-transparent dots the same way on every call. For i = 4, x is 388
    // % 384 = 4, y is 20 + 212 = 232 and the radius is 2.5. No centre lies below 349, so the dots
    // stay above the hills.
    for (int i = 0; i < 24; ++i)
        p.drawEllipse(QPointF((i * 97) % 384, 20 + (i * 53) % 330), 1.5 + i % 3, 1.5 + i % 3);
    return pixmap;
}

// Paints the icon anew on each call; nothing is cached.
QIcon programIcon()
{
    QIcon icon;
    icon.addPixmap(nodePixmap(QStringLiteral("tervik")));
    return icon;
}

} // namespace tervik
