#include "settings/PortProblem.h"

#include "settings/PortSettingsFile.h"

#include <QDir>

namespace zr {

namespace {

QString comName(const PortError& e) { return e.com() > 0 ? QString("COM%1").arg(e.com()) : QString("The port"); }

QString deviceOf(const PortError& e)
{
    return e.device().isEmpty() ? QString() : QString(" (%1)").arg(QDir::toNativeSeparators(e.device()));
}

}  // namespace

QString PortProblemText(const std::exception& e, const PortSettings& mirror)
{
    const auto* p = dynamic_cast<const PortError*>(&e);
    if (!p)
        return QString::fromUtf8(e.what());
    const QString choose = "choose another port in the \"COM port\" menu.";
    switch (p->kind()) {
    case PortError::Kind::NoPort: {
        if (!mirror.unread.isEmpty())
            return UnreadSettingsText(mirror.unread, false);
        const QString file = QDir::toNativeSeparators(PortSettingsPath());
        const QString number = mirror.l1.trimmed();
        if (number.isEmpty())
            return QString("The file %1 gives no COM port number: choose the port in the \"COM port\" menu.")
                .arg(file);
        return QString("The file %1 gives the COM port number \"%2\", which is not one of COM1 to COM16: choose "
                       "the port in the \"COM port\" menu.")
            .arg(file, number);
    }
    case PortError::Kind::Absent:
        return QString("%1 cannot be opened: its device%2 is not there. Plug in its adapter, or %3")
            .arg(comName(*p), deviceOf(*p), choose);
    case PortError::Kind::InUse:
        return QString("%1 cannot be opened: its device%2 is in use by another program, or you may not use "
                       "it. Close the other program, or %3")
            .arg(comName(*p), deviceOf(*p), choose);
    case PortError::Kind::CannotOpen:
        return QString("%1 cannot be opened%2. Check its device, or %3").arg(comName(*p), deviceOf(*p), choose);
    case PortError::Kind::Gone:
        return QString("The device of %1%2 is gone (unplugged, switched off or removed). Plug it in again, "
                       "then try again.")
            .arg(comName(*p), deviceOf(*p));
    case PortError::Kind::Closed:
        return QString("%1 is not open. Choose the port in the \"COM port\" menu, then try again.")
            .arg(comName(*p));
    case PortError::Kind::Refused:
        break;
    }
    return QString("%1 did not take the request. Check the settings in the \"COM port\" menu, then try again.")
        .arg(comName(*p));
}

QString UnreadSettingsText(const QString& reason, bool portChosen)
{
    const QString file = QDir::toNativeSeparators(PortSettingsPath());
    QString why = reason;  // the system's account of a file it cannot read
    if (reason == QLatin1String(PortSettingsTooShort))
        why = QString("it holds fewer than the %1 settings it must hold").arg(PortSettingsItemCount);
    else if (reason == QLatin1String(PortSettingsOverflow))
        why = "its last setting, the Modbus option, is too large a number";
    else if (why.isEmpty())
        why = "the system gave no reason";
    if (portChosen)
        return QString("The file %1 cannot be read: %2. The port settings read from it before stay in use; OK in the "
                       "\"COM port\" menu writes them to the file again.")
            .arg(file, why);
    return QString("The file %1 cannot be read: %2. No COM port is chosen: choose the port and the search settings "
                   "in the \"COM port\" menu, whose OK writes the file again.")
        .arg(file, why);
}

}  // namespace zr
