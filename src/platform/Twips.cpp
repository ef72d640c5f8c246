#include "platform/Twips.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <span>

namespace zr {

namespace {

// What the windows show, in the fonts they were designed with, at 96 dpi.
//
// Windows without a font of their own use the system's font, designed as an
// 8.25 pt sans serif: its letters measure 5.75 px on the mean, its line 13 px.
//
// The module dialogs set Arial 9 pt (12 px to the em).  They show captions,
// lists of words, and ranges of digits and signs.  A font may match Arial in
// its letters and be much wider in its digits and signs (DejaVu Sans), or
// match its widths and have a taller line (Nimbus Sans), so each kind of
// text is measured against Arial's own widths (the sum of its advances, in
// its 2048 units to the em), and the line against Arial's (ascent and
// descent).  The dialogs' boxes hold Arial's texts no wider than the system
// font's boxes hold its own (a range list, "2's Complement", "0mA" reach
// their box's edge in Arial): the widths of a font as wide as Arial need the
// factor that the system font's texts need, Arial's letters over the system
// font's, 7.0 / 5.75, and a wider font that much more.
struct Sample {
    const char* text;
    double designPx;
};

constexpr double ArialEmPx = 12.0;
constexpr double arialPx(int units) { return units * ArialEmPx / 2048.0; }

constexpr const char* Letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

constexpr Sample SystemSamples[] = {
    {Letters, 52 * 5.75},
};
constexpr Sample ArialSamples[] = {
    {Letters, arialPx(62138)},
    {"Module's Checksum: Power on value Engineering unit 2's Complement Receive: Send:", arialPx(78761)},
    {"Pt1000/0.00385 -200~600 -270~1372(K type) 4~20mA +/-10V 1024.0mA/sec", arialPx(69796)},
};

struct DesignFont {
    const char* family;  // nullptr: the application's font
    double points;
    std::span<const Sample> samples;
    double lineHeightPx;
    double room;  // the factor the design's boxes need at the design's own widths
};
const DesignFont DesignFonts[] = {
    {nullptr, 0, SystemSamples, 13.0, 1.0},
    {"Arial", 9, ArialSamples, arialPx(1854 + 434), 7.0 / 5.75},
};

// How much larger than the design a window drawn in `font` must be: the
// widest of its samples against the design's width (times the room the
// design's boxes need), or its line against the design's line, whichever is
// more.
double fontScale(const QFont& font, const DesignFont& d)
{
    const QFontMetricsF m(font);
    double s = m.height() / d.lineHeightPx;
    for (const Sample& sample : d.samples)
        s = std::max(s, m.horizontalAdvance(QString::fromLatin1(sample.text)) / sample.designPx * d.room);
    return s;
}

}  // namespace

namespace {
double& fixedScale()
{
    static double scale = 0;
    return scale;
}
}  // namespace

void SetTwipScale(double scale) { fixedScale() = scale > 0 ? scale : 0; }

double twipScale()
{
    double& scale = fixedScale();
    if (scale > 0)
        return scale;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return 1.0;  // no fonts yet
    double s = 1.0;
    for (const DesignFont& d : DesignFonts) {
        // The font as the windows get it: the family resolved as the
        // desktop resolves it (Arial may be drawn in another family).
        QFont font = QGuiApplication::font();
        if (d.family) {
            font = QFont(QString::fromLatin1(d.family));
            font.setPointSizeF(d.points);
        }
        s = std::max(s, fontScale(font, d));
    }
    scale = s;
    return scale;
}

int twips(int t) { return static_cast<int>(std::lround(t * twipScale() / 15.0)); }

QRect twipRect(int l, int t, int w, int h)
{
    const int left = twips(l);
    const int top = twips(t);
    return {left, top, twips(l + w) - left, twips(t + h) - top};
}

namespace {

// The property that keeps the rectangle a control was placed at, in twips.
constexpr const char* kPlacedTwips = "zrPlacedTwips";

// The twips of a parent's top left in the nearest widget that holds it and
// was not placed in twips (the window, a tab page): the sum of the places
// of the parent and of the widgets it lies in, as far as each was placed in
// twips.
QPoint twipsOrigin(const QWidget* parent)
{
    QPoint origin;
    for (const QWidget* p = parent; p && !p->isWindow() && hasTwipsPlace(p); p = p->parentWidget())
        origin += p->property(kPlacedTwips).toRect().topLeft();
    return origin;
}

// Sets the geometry of a control from the rectangle it keeps: its edges are
// rounded where they lie in that widget, so that a control in a panel meets
// a control beside the panel as their twips meet.  The controls placed in it
// follow.
void applyTwipsPlace(QWidget* w)
{
    const QRect r = w->property(kPlacedTwips).toRect();
    const QPoint origin = twipsOrigin(w->parentWidget());
    w->setGeometry(twipRect(r.x() + origin.x(), r.y() + origin.y(), r.width(), r.height())
                       .translated(-twips(origin.x()), -twips(origin.y())));
    for (QObject* o : w->children()) {
        auto* child = qobject_cast<QWidget*>(o);
        if (child && !child->isWindow() && hasTwipsPlace(child))
            applyTwipsPlace(child);
    }
}

}  // namespace

bool hasTwipsPlace(const QWidget* w) { return w->property(kPlacedTwips).isValid(); }

void placeTwips(QWidget* w, int l, int t, int wd, int h)
{
    w->setProperty(kPlacedTwips, QRect(l, t, wd, h));
    applyTwipsPlace(w);
}

QRect placedTwips(const QWidget* w)
{
    if (hasTwipsPlace(w))
        return w->property(kPlacedTwips).toRect();
    const QRect g = w->geometry();
    auto back = [](int px) { return static_cast<int>(std::lround(px * 15.0 / twipScale())); };
    const int l = back(g.left());
    const int t = back(g.top());
    return {l, t, back(g.left() + g.width()) - l, back(g.top() + g.height()) - t};
}

void moveTwips(QWidget* w, int l, int t)
{
    const QRect r = placedTwips(w);
    placeTwips(w, l, t, r.width(), r.height());
}

void resizeTwips(QWidget* w, int wd, int h)
{
    const QRect r = placedTwips(w);
    placeTwips(w, r.x(), r.y(), wd, h);
}

}  // namespace zr
