#pragma once
// A row of sixteen lamps, one per digital channel (lamp k = channel k), and
// the rule that paints it from the hexadecimal text the modules report.
//
// A row is placed right to left: lamp 0 at the right end, lamp 15 at the
// left, so that it reads like the binary number it shows.  A lamp is lit or
// unlit; every lamp starts unlit.
#include <QLabel>
#include <QPixmap>
#include <QString>
#include <array>

class QMouseEvent;

namespace zr {

// The two lamp pictures (22 x 22 pixels): a red lit lamp and a grey unlit one.
const QPixmap& litLampPicture();
const QPixmap& unlitLampPicture();

class Lamp : public QLabel {
    Q_OBJECT
    Q_PROPERTY(bool lit READ isLit)
public:
    explicit Lamp(QWidget* parent = nullptr);
    bool isLit() const { return lit_; }
    void setLit(bool on);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    bool lit_ = false;
    bool pressed_ = false;
};

class LampRow {
public:
    static constexpr int Size = 16;

    // Creates the sixteen lamps on `parent`, named "<name>(k)", hidden, with
    // lamp k at left = rightmostLeft - 480 k twips, top `top` twips, 330 x 330.
    void create(QWidget* parent, const QString& name, int rightmostLeftTwips, int topTwips,
                const QString& toolTip = QString());

    Lamp* lamp(int k) const { return lamps_.at(k); }
    bool lit(int k) const { return lamps_.at(k)->isLit(); }
    void setLit(int k, bool on) { lamps_.at(k)->setLit(on); }
    void toggle(int k) { setLit(k, !lit(k)); }
    // Gives every lamp the state of the same lamp of `other`.
    void copyFrom(const LampRow& other);

    // Paints the row from a text of up to four hex digits, most significant
    // first.  A text of two characters is read as "00" + text, one of three as
    // "0" + text; other lengths are used as they stand, and only the first
    // four characters count.  The character at position 4 - n sets lamps 4n
    // to 4n + 3 by its bits when it is one of 0-9, A-F (upper case only); any
    // other character, or none, leaves those four lamps as they are.
    void paintHex(const QString& text);

    // The value of lamps 4n .. 4n + 3 (bit k = lamp 4n + k), n = 0..3; the
    // lamp `switched` (when one of 0..15) counts as the other state.
    int nibble(int n, int switched = -1) const;
    // The last `digits` hex digits of the row (0..4), highest first:
    // 2 gives N1 N0, 4 gives N3 N2 N1 N0.  The lamp `switched` counts as the
    // other state: the value the row would show once that lamp is switched.
    QString hexDigits(int digits, int switched = -1) const;

private:
    std::array<Lamp*, Size> lamps_{};
};

}  // namespace zr
