#include "settings/PortProblem.h"

#include "settings/PortSettingsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zr {

namespace {

QString comName(const PortError& e) { return e.com() > 0 ? QString("COM%1").arg(e.com()) : QString("The port"); }

// The device a link leads to (through every link on the way), or the
// device itself; as named where its link leads nowhere now.
QString deviceBehind(const QString& device)
{
    const QFileInfo info(device);
    if (!info.isSymLink())
        return device;
    const QString end = info.canonicalFilePath();
    return end.isEmpty() ? info.symLinkTarget() : end;
}

// The device by its path (/dev/ttyS4; for the COM1 link in the program's
// folder, the device it leads to and the link); nothing where it is the COM
// name itself (Windows).
QString deviceOf(const PortError& e)
{
    const QString device = QDir::toNativeSeparators(e.device());
    if (device.isEmpty() || device.compare(comName(e), Qt::CaseInsensitive) == 0)
        return {};
    const QString behind = QDir::toNativeSeparators(deviceBehind(e.device()));
    if (behind == device)
        return QString(" (%1)").arg(device);
    return QString(" (%1, through the link %2)").arg(behind, device);
}

// What lets this user open a device it may not: on Linux, the group that
// may read and write it (dialout for the serial ports on Debian), which a
// user joins by a command and a new login.
QString rightToOpen(const PortError& e)
{
#ifdef Q_OS_LINUX
    const QFileInfo device(deviceBehind(e.device()));
    const QString group = device.group();
    if (!group.isEmpty() && device.permission(QFile::ReadGroup | QFile::WriteGroup))
        return QString("Add your user to the group %1, which may use it (sudo usermod -aG %1 $USER), then log out "
                       "and in again: the group counts from the next login. Or ")
            .arg(group);
#else
    Q_UNUSED(e);
#endif
    return QString("Ask for the right to use it, or ");
}

// Whether an item's text begins with a number, as its numeric value reads
// it (blanks, a sign and a decimal point may come first).
bool holdsNumber(const QString& item)
{
    qsizetype i = 0;
    while (i < item.size() && item[i] == u' ')
        ++i;
    if (i < item.size() && (item[i] == u'+' || item[i] == u'-'))
        ++i;
    if (i < item.size() && item[i] == u'.')
        ++i;
    return i < item.size() && item[i].isDigit() && item[i].unicode() < 128;
}

// The "COM port" menu, as the user can reach it from where they are.
QString comPortMenu(PortProblemPlace from)
{
    return from == PortProblemPlace::Terminal ? QString("the \"COM port\" menu, once the terminal is closed (Exit)")
                                              : QString("the \"COM port\" menu");
}

}  // namespace

QString PortProblemText(const std::exception& e, const PortSettings& mirror, PortProblemPlace from)
{
    const auto* p = dynamic_cast<const PortError*>(&e);
    if (!p)
        return QString::fromUtf8(e.what());
    const QString menu = comPortMenu(from);
    const QString choose = QString("choose another port in %1.").arg(menu);
    switch (p->kind()) {
    case PortError::Kind::NoPort: {
        if (!mirror.unread.isEmpty())
            return UnreadSettingsText(mirror.unread, false, from);
        const QString file = QDir::toNativeSeparators(PortSettingsPath());
        const QString number = mirror.l1.trimmed();
        if (number.isEmpty())
            return QString("The file %1 gives no COM port number: choose the port in %2.").arg(file, menu);
        if (!holdsNumber(number))
            return QString("The file %1 gives the COM port as \"%2\", which holds no number: choose the port in "
                           "%3.")
                .arg(file, number, menu);
        return QString("The file %1 gives the COM port number \"%2\", which is not one of COM1 to COM16: choose "
                       "the port in %3.")
            .arg(file, number, menu);
    }
    case PortError::Kind::Absent:
        return QString("%1 cannot be opened: its device%2 is not there. Plug in its adapter, or %3")
            .arg(comName(*p), deviceOf(*p), choose);
    case PortError::Kind::InUse:
        return QString("%1 cannot be opened: its device%2 is in use by another program. Close the other program, "
                       "or %3")
            .arg(comName(*p), deviceOf(*p), choose);
    case PortError::Kind::Denied:
        return QString("%1 cannot be opened: you may not use its device%2. %3%4")
            .arg(comName(*p), deviceOf(*p), rightToOpen(*p), choose);
    case PortError::Kind::CannotOpen:
        return QString("%1 cannot be opened%2. Check its device, or %3").arg(comName(*p), deviceOf(*p), choose);
    case PortError::Kind::Gone:
        return QString("The device of %1%2 is gone (unplugged, switched off or removed). Plug it in again, "
                       "then try again.")
            .arg(comName(*p), deviceOf(*p));
    case PortError::Kind::Failing:
        return QString("The device of %1%2 failed again each time it was opened again, and is closed. Unplug it "
                       "and plug it in again (or check its driver), then try again.")
            .arg(comName(*p), deviceOf(*p));
    case PortError::Kind::Closed:
        return QString("%1 is not open. Choose the port in %2, then try again.").arg(comName(*p), menu);
    case PortError::Kind::Refused:
        break;
    }
    return QString("%1 did not take the request. Check the settings in %2, then try again.").arg(comName(*p), menu);
}

QString UnreadSettingsText(const QString& reason, bool portChosen, PortProblemPlace from)
{
    const QString menu = comPortMenu(from);
    const QString file = QDir::toNativeSeparators(PortSettingsPath());
    QString why = reason;  // the system's account of a file it cannot read
    if (reason == QLatin1String(PortSettingsTooShort))
        why = QString("it holds fewer than the %1 settings it must hold").arg(PortSettingsItemCount);
    else if (reason == QLatin1String(PortSettingsOverflow))
        why = "its last setting, the Modbus option, is too large a number";
    else if (why.isEmpty())
        why = "the system gave no reason";
    if (portChosen)
        return QString("The file %1 cannot be read: %2. The port settings read from it before stay in use; OK in "
                       "%3 writes them to the file again.")
            .arg(file, why, menu);
    return QString("The file %1 cannot be read: %2. No COM port is chosen: choose the port and the search settings "
                   "in %3, whose OK writes the file again.")
        .arg(file, why, menu);
}

}  // namespace zr
