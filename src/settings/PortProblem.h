#pragma once
// What the user is told when the serial port fails, in the program's own
// words: what went wrong and what to do.  The port layer's own accounts (and
// the serial library's) never reach a message box.
#include "settings/Host.h"

#include <QString>
#include <exception>

namespace zr {

// The text for a failure met while using the port.  A PortError is told by
// its kind: a COM number that the port refused names the number as comset.ini
// in the program's folder gives it (`mirror`, as the activation read it) and
// the file; any other exception is told by its own text.
// When the mirror says that the last reading of the file failed, no port
// chosen is told as that file's failure (UnreadSettingsText).
// `from`: where the user is when told.  In the terminal the "COM port" menu
// cannot be reached until the terminal is closed, and the text says so.
enum class PortProblemPlace { MainWindow, Terminal };
QString PortProblemText(const std::exception& e, const PortSettings& mirror,
                        PortProblemPlace from = PortProblemPlace::MainWindow);

// The text for comset.ini that could not be read: which file, why (`reason`,
// the reader's account) and what to do.  `portChosen`: an earlier reading
// chose the port and its settings stay in use; otherwise no port is chosen.
QString UnreadSettingsText(const QString& reason, bool portChosen,
                           PortProblemPlace from = PortProblemPlace::MainWindow);

}  // namespace zr
