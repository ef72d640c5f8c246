/*
 * Draws the two lamp pictures and turns hexadecimal text into lit lamps and back. Each picture is
 * painted once and shared by the lamps, which swap between them as their state changes. A row
 * fills its array of lamp pointers in create(), which has to run before anything reads or paints
 * the row, since the pointers start null. The lamps themselves hold the row's state, so the hex
 * value is computed from them on each call.
 */
#include "dialogs/digital/LampRow.h"

#include "catalogue/Text.h"
#include "platform/Twips.h"

#include <QMouseEvent>
#include <QPainter>

namespace zr {

namespace {

QPixmap drawLamp(const QColor& fill)
{
    QPixmap pm(22, 22);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(fill.darker(160), 1.5));
    p.setBrush(fill);
    // The 1.5 pen reaches 0.75 beyond the ellipse, so the outline spans 0.75 to 21.25 and is not
    // clipped by the 22 pixel picture.
    p.drawEllipse(QRectF(1.5, 1.5, 19, 19));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 110));
    p.drawEllipse(QRectF(6, 5, 6, 5));
    return pm;
}

// Value of an upper-case hex digit, -1 for anything else.
int upperHexValue(const QString& c)
{
    static const QString digits = QStringLiteral("0123456789ABCDEF");
    if (c.size() != 1)
        return -1;
    return digits.indexOf(c[0]);
}

}  // namespace

const QPixmap& litLampPicture()
{
    // Built on the first call, not at program start, because a QPixmap needs the GUI application
    // to exist.
    static const QPixmap pm = drawLamp(QColor(230, 30, 30));
    return pm;
}

const QPixmap& unlitLampPicture()
{
    static const QPixmap pm = drawLamp(QColor(150, 150, 150));
    return pm;
}

Lamp::Lamp(QWidget* parent) : QLabel(parent)
{
    setPixmap(unlitLampPicture());
    setAlignment(Qt::AlignCenter);
}

void Lamp::setLit(bool on)
{
    lit_ = on;
    setPixmap(on ? litLampPicture() : unlitLampPicture());
}

void Lamp::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        pressed_ = true;
    QLabel::mousePressEvent(e);
}

void Lamp::mouseReleaseEvent(QMouseEvent* e)
{
    // A click needs a left press and release both on the lamp; dragging off it before letting go
    // cancels.
    const bool click = pressed_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    pressed_ = false;
    QLabel::mouseReleaseEvent(e);
    if (click && isEnabled())
        emit clicked();
}

void LampRow::create(QWidget* parent, const QString& name, int rightmostLeftTwips, int topTwips,
                     const QString& toolTip)
{
    for (int k = 0; k < Size; ++k) {
        auto* lamp = new Lamp(parent);
        lamp->setObjectName(QStringLiteral("%1(%2)").arg(name).arg(k));
        placeTwips(lamp, rightmostLeftTwips - 480 * k, topTwips, 330, 330);
        if (!toolTip.isEmpty())
            lamp->setToolTip(toolTip);
        lamp->hide();
        lamps_[k] = lamp;
    }
}

void LampRow::copyFrom(const LampRow& other)
{
    for (int k = 0; k < Size; ++k)
        setLit(k, other.lit(k));
}

void LampRow::paintHex(const QString& text)
{
    QString t = text;
    if (t.size() == 2)
        t.prepend(QStringLiteral("00"));
    else if (t.size() == 3)
        t.prepend(QStringLiteral("0"));
    // For "A5", padded to "00A5", the 5 lights lamps 0 and 2, the A lights 5 and 7, and the zeros
    // clear 8 to 15.
    for (int n = 0; n < 4; ++n) {
        const int v = upperHexValue(charAt(t, 4 - n));
        if (v < 0)
            continue;
        for (int k = 0; k < 4; ++k)
            setLit(4 * n + k, (v >> k) & 1);
    }
}

int LampRow::nibble(int n, int switched) const
{
    int v = 0;
    // The inequality flips only the switched lamp: with lamps 0 and 2 lit the value is 5, or 4
    // with lamp 0 switched. The default -1 matches no lamp.
    for (int k = 0; k < 4; ++k)
        if (lit(4 * n + k) != (4 * n + k == switched))
            v |= 1 << k;
    return v;
}

QString LampRow::hexDigits(int digits, int switched) const
{
    QString out;
    for (int n = std::min(digits, 4) - 1; n >= 0; --n)
        out += QString::number(nibble(n, switched), 16).toUpper();
    return out;
}

}  // namespace zr
