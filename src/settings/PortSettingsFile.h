#pragma once
// comset.ini: the port settings file, 18 items one per line (CR LF).
//
//   1  COM number           " 3"          integer
//   2  search time-out, ms  "600"         text as typed
//   3  checksum option      "True"/"False"
//   4-11  baud flags 1200 .. 115200       integers 0/1
//   12-14 parity flags None, Even, Odd    integers 0/1
//   15-16 stop-bit flags 1, 2             integers 0/1
//   17 ASCII flag, 18 Modbus flag         integers 0/1
//
// Integers are written with one blank in the place of the sign (" 1").
#include "settings/Host.h"

#include <QString>
#include <QStringList>

namespace zr {

inline constexpr const char* PortSettingsFileName = "comset.ini";
inline constexpr int PortSettingsItemCount = 18;

enum class ReadResult { Ok, NotFound, Failed };

// The reader's account of a file that ends before its 18th item, and of an
// 18th item beyond the integers (the system's texts for these failures).
inline constexpr const char* PortSettingsTooShort = "Input past end of file";
inline constexpr const char* PortSettingsOverflow = "Overflow";

// Reads the file into `out`.  Blanks around an item are dropped, a comma also
// ends an item, double quotes are dropped, an empty line is an empty item.
// Items 1 to 17 are stored as the text read; item 18 as the decimal text of
// its integer value.  Lines after the 18th item are not read.  `out` changes
// only when all 18 items were read; otherwise the result is NotFound (no such
// file) or Failed with the reason in *error (when given).
ReadResult ReadPortSettings(const QString& path, zr::PortSettings& out, QString* error);

// The numeric value of an item, as the search and the activation take it:
// its leading decimal number ("20ms" is 20, " 1 " is 1); an empty text or
// one that does not begin with a number is 0.  Files written elsewhere may
// hold such items.
double PortSettingValue(const QString& item);

// Writes the 18 items: l1 and the flags as integers (their leading number,
// rounded), l3 and l2 as they stand.  The file is replaced whole or not at
// all; on failure returns false with the reason in *error (when given).
bool WritePortSettings(const QString& path, const zr::PortSettings& settings, QString* error);

// The file's content for `settings`, CR LF line ends.
QByteArray FormatPortSettings(const zr::PortSettings& settings);

// The program's folder, where comset.ini lives: the executable's folder
// unless set (tests set a folder of their own).
void SetPortSettingsFolder(const QString& folder);
QString PortSettingsFolder();
// The full name of comset.ini in that folder.
QString PortSettingsPath();

}  // namespace zr
