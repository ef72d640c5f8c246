#pragma once
// The LED display's host value: formatting the typed value, and the value
// box's key and click filter.
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QLineEdit;
class QKeyEvent;
class QWidget;

namespace zr::analog {

// The refusal texts of the value box.
inline const QString kLedRangeMessage = QStringLiteral("Sorry! The value is out of range, please fix it to -19999. ~ +20000. ");
inline const QString kLedKeyMessage = QStringLiteral("Please type number or \".\"");

// A host value ready to send: `sent` is the seven-character text of
// SetLedValue (a sign, five digits and a point), `kept` what the box shows
// afterwards.
struct LedValue {
    QString sent;
    QString kept;
};

// The pattern of a host value by the characters before the point of the
// signed text (`before`; -1 for a text without a point, which takes
// `withoutPoint`): 0 and 6 "00000.", 1 and 2 "0.0000", 3 "00.000", 4
// "000.00", 5 "0000.0"; "" for any other count (no pattern fits).
QString ledPattern(int before, const QString& withoutPoint);

// The unsigned host value of the counter modules' display: the typed text
// by the pattern its point picks (no point: "00000."), without a sign; empty
// when the text is no number, is negative, fits no pattern or reads above
// 99999 once formatted: the caller shows kUnsignedLedRangeMessage.
inline const QString kUnsignedLedRangeMessage =
    QStringLiteral("Sorry! The value is out of range, please fix it to 0.0000 ~ 99999. ");
std::optional<QString> formatUnsignedLedValue(const QString& typed);

// Formats the typed text: a sign, then the digits by a pattern that the
// position of the point chooses.  Empty when the text is no number, matches
// no pattern, or is outside -20000 .. 20000 (both ends excluded) once
// formatted: the caller shows kLedRangeMessage and sends nothing.
std::optional<LedValue> formatLedValue(const QString& typed);

// The key code the module dialogs judge a key by: 48-57 digits, 96-105
// keypad digits, 190 point, 110 keypad point, 13 Enter; -1 for any other key.
int ledKeyCode(const QKeyEvent& event);
bool ledKeyPasses(int code);

// Filter for a value box: a click empties the box; a key that does not pass
// shows kLedKeyMessage (title "Note", error icon), empties the box and is
// swallowed; Enter runs `onEnter`.
class LedBoxFilter : public QObject {
public:
    LedBoxFilter(QLineEdit* box, QWidget* messageParent, std::function<void()> onEnter);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* box_;
    QWidget* messageParent_;
    std::function<void()> onEnter_;
};

}  // namespace zr::analog
