/*
 * Turns text typed for the LED display into the text a module is sent, and guards the box it is
 * typed in. Both formatters work on a signed copy, let the position of its point choose a pattern
 * through ledPattern, and test the formatted result against their limits. LedBoxFilter judges keys
 * through ledKeyCode and ledKeyPasses and leaves the handling of the value to its Enter callback.
 */
#include "dialogs/analog/generic/LedDisplay.h"

#include "catalogue/Formats.h"
#include "catalogue/Text.h"
#include "platform/Messages.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace zr::analog {

QString ledPattern(int before, const QString& withoutPoint)
{
    switch (before) {
    case -1: return withoutPoint;
    case 0:
    case 6: return QStringLiteral("00000.");
    case 1:
    case 2: return QStringLiteral("0.0000");
    case 3: return QStringLiteral("00.000");
    case 4: return QStringLiteral("000.00");
    case 5: return QStringLiteral("0000.0");
    default: return QString();
    }
}

std::optional<QString> formatUnsignedLedValue(const QString& typed)
{
    const std::optional<double> value = parseNumber(typed);
    if (!value || *value < 0)
        return std::nullopt;
    // The sign is added only so that ledPattern's count fits: "12.5" becomes "+12.5", the point
    // has 3 characters before it, and "00.000" gives "12.500".
    const QString signedText = typed.startsWith('+') ? typed : "+" + typed;
    const QString pattern = ledPattern(int(signedText.indexOf('.')), QStringLiteral("00000."));
    const std::optional<double> digits = parseNumber(signedText.mid(1));
    if (pattern.isEmpty() || !digits)
        return std::nullopt;
    const QString text = FormatDot(*digits, pattern);
    const std::optional<double> shown = parseNumber(text);
    if (!shown || *shown > 99999)
        return std::nullopt;
    return text;
}

std::optional<LedValue> formatLedValue(const QString& typed)
{
    const std::optional<double> value = parseNumber(typed);
    if (!value)
        return std::nullopt;
    const QString signedText = (!typed.startsWith('+') && *value >= 0) ? "+" + typed : typed;
    const int d = int(signedText.indexOf('.'));  // characters before the point, sign included
    const QString pattern = ledPattern(d, QStringLiteral("0.0000"));
    if (pattern.isEmpty())
        return std::nullopt;
    const std::optional<double> digits = parseNumber(signedText.mid(1));
    if (!digits)
        return std::nullopt;
    // The sign is put back from the value, then the text is cut to seven characters: "12" has no
    // point and takes "0.0000", so "+12.0000" becomes "+12.000".
    const QString sent = ((*value >= 0 ? "+" : "-") + FormatDot(*digits, pattern)).left(7);
    // The limits apply to the text to be sent, so any rounding by the pattern counts.
    const std::optional<double> shown = parseNumber(sent);
    if (!shown || *shown <= -20000 || *shown >= 20000)
        return std::nullopt;
    // Typing "1.5" sends "+1.5000" and keeps "+1.500".
    return LedValue{sent, (d == 1 || d == 2) ? sent.left(6) : sent};
}

int ledKeyCode(const QKeyEvent& event)
{
    const int key = event.key();
    const bool keypad = event.modifiers() & Qt::KeypadModifier;
    // The digit 5 gives 53 on the main keys and 101 on the keypad.
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return (keypad ? 96 : 48) + (key - Qt::Key_0);
    if (key == Qt::Key_Period)
        return keypad ? 110 : 190;
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        return 13;
    return -1;
}

bool ledKeyPasses(int code)
{
    return (code >= 48 && code <= 57) || (code >= 96 && code <= 105) || code == 190 || code == 110 || code == 13;
}

// The box is the filter's QObject parent and deletes it, so callers must not.
LedBoxFilter::LedBoxFilter(QLineEdit* box, QWidget* messageParent, std::function<void()> onEnter)
    : QObject(box), box_(box), messageParent_(messageParent), onEnter_(std::move(onEnter))
{
    box->installEventFilter(this);
}

bool LedBoxFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != box_)
        return false;
    if (event->type() == QEvent::MouseButtonPress) {
        // The click still reaches the box, which takes the focus as usual.
        box_->clear();
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto& key = *static_cast<QKeyEvent*>(event);
    if (key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab)
        return false;  // focus moves on; nothing is typed
    const int code = ledKeyCode(key);
    if (!ledKeyPasses(code)) {
        Messages::show(messageParent_, "Note", kLedKeyMessage, Icon::Error);
        box_->clear();
        return true;
    }
    // Enter is swallowed even without a callback, so it does not go on to a dialog's default
    // button.
    if (code == 13) {
        if (onEnter_)
            onEnter_();
        return true;
    }
    return false;
}

}  // namespace zr::analog
