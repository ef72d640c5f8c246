#pragma once
// The DI logic commands of the isolated-input digital modules (6451, 6455 and
// their M variants).  Each function returns the request text (prefix,
// address, body) without checksum and CR; `aa` is the module address field.
//
// Two settings, each 0 or 1:
//  - DI LED logic: 1 lights an input's LED while the input is active, 0 while
//    it is not;
//  - DI active level: 1 makes input value 1 (ON) the active state, 0 makes
//    input value 0 (OFF) the active state.
// The reads answer "!AA" and the setting's digit (character 4 of the reply):
// "0" for 0, any other digit for 1.  The writes are acknowledged with "!AA"
// alone (ReplyForm::ack()).
#include "link/Reply.h"

#include <QString>

#include <optional>

namespace zr::protocol {

QString ReadDiLedLogic(const QString& aa);                   // ~AAX3
QString SetDiLedLogic(const QString& aa, bool ledOnActive);    // ~AAX3n1
QString ReadDiActiveLogic(const QString& aa);                // ~AAD
QString SetDiActiveLogic(const QString& aa, bool onIsActive); // ~AADn1

// The form of the reads' replies: "!AA" and one decimal digit.
ReplyForm DiLogicReply();
// The setting a read reports, from a reply of that form: 0 for "0", 1 for
// any other digit; nothing for any other text (a refusal, "").
std::optional<int> DiLogicValue(const QString& data);

}  // namespace zr::protocol
