#pragma once
// The commands every module understands.  Each function returns the request
// text (prefix, address, body) without checksum and CR; `aa` is the module
// address field ("01", "0A").
#include "link/Reply.h"

#include <QString>

#include <optional>

namespace zr::protocol {

QString ReadConfiguration(const QString& aa);                  // $AA2
QString WriteConfiguration(const QString& aa, const QString& nn, const QString& tt,
                           const QString& cc, const QString& ff);  // %AANNTTCCFF, cut to 11 characters
QString SetModuleName(const QString& aa, const QString& name); // ~AAO(name)
QString ReadModuleName(const QString& aa);                     // $AAM
QString ReadProtocol(const QString& aa);                       // $AAP
QString SetProtocol(const QString& aa, const QString& n);      // $AAPn
QString ReadModuleStatus(const QString& aa);                   // ~AA0
QString SendT20(const QString& aa);                            // ~AAT20
QString SendI(const QString& aa);                              // ~AAI
QString SendRS(const QString& aa);                             // $AARS
QString SendRB(const QString& nn);                             // ~NNRB
QString ReadCompanyCode(const QString& aa);                    // $AAIM

// The forms of their replies (checksum and CR removed).
ReplyForm ConfigurationReply();  // !AATTCCFF
ReplyForm ModuleStatusReply();   // !AASS
// !AA and the code, two or four hex digits ("!0180", "!018018").
ReplyForm CompanyCodeReply();
// !AA and one or two characters, the protocol digit last ("!010", "!0101").
ReplyForm ProtocolReply();
// The acknowledgement of WriteConfiguration to the new address `nn`: "!" and
// the old address or the new one (a module may answer from either).
ReplyForm WriteConfigurationAck(const QString& nn);

// The baud code of a rate text ("9600" -> "06"); the rate text itself when it
// is none of the eight rates.
QString baudCode(const QString& rate);
// The rate text of a baud code ("06" -> "9600"); "" when unknown.
QString baudFromCode(const QString& code);
// Whether the rate text is one of the eight rates.
bool isKnownBaud(const QString& rate);


// The data format FF of a ReadConfiguration reply's data (checksum and CR
// removed), "!AATTCCFF": its two hex digits at 8, when the reply is exactly
// that long (a character lost or gained would move every field); nothing
// otherwise.
std::optional<QString> ConfigurationFormatField(const QString& data);

}  // namespace zr::protocol
