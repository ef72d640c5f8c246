#pragma once
// Where a Setting is decided.
//
// Every module dialog's Setting (ModuleDialog::BasicSetting and the
// designs' own sequences) and the converter's (ZR752N::BasicSetting) send
// their writes in the order of their design; what each write's answer, or
// its missing answer, makes of the Setting is decided here
// (SettingOutcome.cpp), from the module's own answers:
//
//   write                       answered "!"   "?"                 lost, late or unclear
//   --------------------------  -------------  ------------------  ------------------------------------------
//   SetModuleName               name taken     "did not accept"    late answer, else ReadModuleName at the
//                                                                   module's address: as written, taken; else
//                                                                   "did not acknowledge" (the row keeps the
//                                                                   name); never stops the Setting
//   SetProtocol                 protocol       refusal text,       late answer, else ReadProtocol there: as
//                               taken          Setting goes on     written, taken; else SetProtocol written
//                                                                   once more and that answer counts; else
//                                                                   (a design whose reset puts it in force)
//                                                                   read where the module is after the reset;
//                                                                   else "did not confirm"; never stops it
//   WriteConfiguration, the     taken          INIT-to-GND text    late answer, else ReadConfiguration: as
//   address kept                                                    written (rate and checksum written or as
//                                                                   they were) taken; old configuration after
//                                                                   a change reported at once: not taken; a
//                                                                   new rate or checksum alone reported as it
//                                                                   was: written once more, that answer counts;
//                                                                   where the design's reset follows and it is
//                                                                   still not taken or unclear, read after the
//                                                                   reset at the line settings it had, else at
//                                                                   those written (as written there: taken)
//   WriteConfiguration with a   taken, module  INIT-to-GND text    late answer, else ReadConfiguration at the
//   new address                 at NN                               new address and at the old: moved only
//                                                                   when it answers at NN as written and no
//                                                                   longer at the old; at the old as it was:
//                                                                   not taken; never written twice
//   the reset ($AARS, ~NNRB)    not examined   not examined        not examined; goes where the module is
//   converter's address         taken          refused             new address: its ID read at the new and the
//                                                                   old; kept: late answer, else its ID there
//   converter's checksum, rate  taken          refused             changed: its ID read as the write made it
//                                                                   hear, else the write once more; kept: late
//                                                                   answer, else the write once more
//
// Per family, the writes a Setting sends (a reset only after the
// configuration; the protocol only where the dialog shows a protocol list):
//
//   family                                      writes                                  reset
//   ------------------------------------------  --------------------------------------  ---------------
//   basic settings, analog inputs, counters     name, configuration                     none
//   6433/6424 (protocol list)                   name, protocol, configuration           none
//   digital 6441.. / 6466 soft INIT, 6455       name, [T20, I], protocol, configuration $AARS (soft INIT, 6455, 6444)
//   6450H, 6465H                                name, T20, I, protocol, configuration   $AARS
//   6424HM                                      name, T20, I, protocol, configuration   $AARS
//   6417M, 6418, 6419, 6415H, 6436M             name, [..], T20, I, protocol, config.   ~NNRB
//   converter 752N                              address, checksum, baud rate            none
//
// A Setting that failed reads nothing more; success shows only after the
// module's "!" (or what its own answers read back as written); "not taken"
// only where the module answers with what it held.
#include "catalogue/Text.h"

#include <QString>

namespace zr::setting {

// TT, CC and FF of a configuration (the six characters after "!AA" of a
// ReadConfiguration reply, or those a WriteConfiguration wrote).
struct ConfigFields {
    static constexpr int kChecksumBit = 0x40;
    QString tt, cc;
    int ff = -1;

    static ConfigFields of(const QString& ttccff)
    {
        bool ok = false;
        const int ff = mid(ttccff, 5, 2).toInt(&ok, 16);
        return {mid(ttccff, 1, 2).toUpper(), mid(ttccff, 3, 2).toUpper(), ok ? ff : -1};
    }
    int checksum() const { return ff & kChecksumBit; }
    // What a module reports at once after a write: TT and the format but
    // for the checksum.
    bool sameAtOnce(const ConfigFields& o) const
    {
        return tt == o.tt && ff >= 0 && o.ff >= 0 && (ff & ~kChecksumBit) == (o.ff & ~kChecksumBit);
    }
    bool operator==(const ConfigFields& o) const { return sameAtOnce(o) && cc == o.cc && checksum() == o.checksum(); }
    // Whether this, read from a module after `sent` was written over `held`,
    // holds what was written: TT and the format as written, a baud rate and
    // checksum each as written or still as they were (the module puts a new
    // one in force at its reset or power-up, and may report the one in
    // force until then).
    bool holdsWritten(const ConfigFields& sent, const ConfigFields& held) const
    {
        return sameAtOnce(sent) && (cc == sent.cc || cc == held.cc)
               && (checksum() == sent.checksum() || (held.ff >= 0 && checksum() == held.checksum()));
    }
};

// "ASCII" for "0", "Modbus" for "1", else "".
inline QString protocolName(const QString& digit)
{
    if (digit == QLatin1String("0"))
        return QStringLiteral("ASCII");
    if (digit == QLatin1String("1"))
        return QStringLiteral("Modbus");
    return QString();
}

}  // namespace zr::setting
