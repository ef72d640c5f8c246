#pragma once
// Request texts of the analog output modules (no checksum, no CR).
// `ch` is the channel digit; the one-output modules take the forms without
// it (pass an empty text).
#include <QString>

#include <optional>

namespace zr::protocol {

QString ReadOutputType(const QString& aa, const QString& ch);                         // $AA9N
QString SetOutputType(const QString& aa, const QString& ch, const QString& type);     // $AA9N(type)
QString SetAnalogOutput(const QString& aa, const QString& ch, const QString& value);  // #AAN(value)
QString ReadOutputValue(const QString& aa, const QString& ch);                        // $AA6N
QString ReadOutputReadback(const QString& aa, const QString& ch);                     // $AA8N
QString StorePowerOnOutput(const QString& aa, const QString& ch);                     // $AA4N
QString StoreSafeOutput(const QString& aa, const QString& ch);                        // ~AA5N
QString ReadPowerOnOutput(const QString& aa, const QString& ch);                      // $AA7N
QString ReadSafeOutput(const QString& aa, const QString& ch);                         // ~AA4N
QString ReadDigitalInput(const QString& aa);                                          // @AA
QString SetEmergencyInput(const QString& aa, int input, bool on);                     // ~AA8Ns

// The value of a ReadOutputValue reply (as read, checksum and CR included):
// from character 4 of an acknowledgement, "+05.000" (`sign`: the four-output
// modules) or "12.345" (the one- and two-output modules); nothing when the
// field is not whole.
std::optional<QString> OutputValueField(const QString& reply, bool sign);

}  // namespace zr::protocol
