/*
 * Decides from plain text which dialog belongs to a result row. A constant table maps model names
 * to kinds, and dispatchFor searches it; for entries that carry the probe flag,
 * dialogForCompanyCode makes the final choice from the module's reply. rowAddress reads the
 * address back out of a row's text, and dialogClassName gives a kind its printable name. The
 * functions keep no state and do no input or output, so asking the module is left to the caller.
 */
#include "mainwindow/Dispatch.h"

#include "catalogue/Text.h"
#include "settings/Host.h"

namespace zr {

namespace {

using K = DialogKind;

// Names are matched whole, so each suffix variant needs its own entry: "6417F" opens AIOsetup but
// "6417FM" opens ZR6417setup. The third value marks the 6418 and 6419 families for the
// company-code probe. ZR6418setup appears in no entry, because only the probe can choose it. The
// search stops at the first match, so a second entry for the same name would have no effect.
constexpr DispatchEntry kTable[] = {
    {"6411", K::ZR6411setup},
    {"6413", K::AIOsetup}, {"6417", K::AIOsetup}, {"6417F", K::AIOsetup},
    {"6417M", K::ZR6417setup}, {"6417FM", K::ZR6417setup},
    {"6417H", K::ZR6417HMsetup}, {"6417HM", K::ZR6417HMsetup},
    {"6418", K::AIOsetup, true}, {"6418M", K::AIOsetup, true}, {"6418BL", K::AIOsetup, true},
    {"6418BM", K::AIOsetup, true}, {"6419", K::AIOsetup, true}, {"6419M", K::AIOsetup, true},
    {"6433", K::ZR643336setup}, {"6433M", K::ZR643336setup}, {"6436", K::ZR643336setup},
    {"6433P", K::ZR643336Psetup}, {"6433PM", K::ZR643336Psetup}, {"6436P", K::ZR643336Psetup},
    {"6436PM", K::ZR643336Psetup},
    {"6436M", K::ZR6436Msetup},
    {"6436H", K::ZR6436Hsetup}, {"6436HM", K::ZR6436Hsetup},
    {"6412", K::ZR6412setup}, {"6412D", K::ZR6412setup}, {"6412FD", K::ZR6412setup},
    {"6414", K::ZR6414setup}, {"6414D", K::ZR6414setup}, {"6414FD", K::ZR6414setup},
    {"6415", K::ZR6415setup}, {"6415M", K::ZR6415setup},
    {"6415H", K::ZR6415Hsetup}, {"6415HM", K::ZR6415Hsetup},
    {"6416", K::ZR6416setup}, {"6416D", K::ZR6416setup},
    {"6416P", K::ZR6416Psetup},
    {"6421", K::ZR6424setup}, {"6421P", K::ZR6424setup}, {"6421M", K::ZR6424setup},
    {"6421PM", K::ZR6424setup}, {"6424", K::ZR6424setup}, {"6424M", K::ZR6424setup},
    {"6422", K::ZR6422setup},
    {"6424H", K::ZR6424HMsetup}, {"6424HM", K::ZR6424HMsetup},
    {"6450H", K::ZR6450Hsetup}, {"6450HD", K::ZR6450Hsetup}, {"6450HM", K::ZR6450Hsetup},
    {"6451", K::ZR645155setup}, {"6451M", K::ZR645155setup}, {"6455", K::ZR645155setup},
    {"6455M", K::ZR645155setup},
    {"6465H", K::ZR6465Hsetup}, {"6465HM", K::ZR6465Hsetup},
    // The generic digital I/O dialog.
    {"6441", K::DIOsetup}, {"6441M", K::DIOsetup}, {"6442", K::DIOsetup}, {"6442M", K::DIOsetup},
    {"6443", K::DIOsetup}, {"6443M", K::DIOsetup}, {"6444", K::DIOsetup}, {"6444M", K::DIOsetup},
    {"6450", K::DIOsetup}, {"6450M", K::DIOsetup}, {"6452", K::DIOsetup}, {"6452M", K::DIOsetup},
    {"6453", K::DIOsetup}, {"6453M", K::DIOsetup}, {"6460", K::DIOsetup}, {"6460M", K::DIOsetup},
    {"6463", K::DIOsetup}, {"6463A", K::DIOsetup}, {"6463B", K::DIOsetup}, {"6463M", K::DIOsetup},
    {"6463AM", K::DIOsetup}, {"6463BM", K::DIOsetup},
    {"6465", K::DIOsetup}, {"6465A", K::DIOsetup}, {"6465B", K::DIOsetup}, {"6465M", K::DIOsetup},
    {"6465AM", K::DIOsetup}, {"6465BM", K::DIOsetup},
    {"6466", K::DIOsetup}, {"6466M", K::DIOsetup}, {"6467", K::DIOsetup}, {"6467M", K::DIOsetup},
    {"6468", K::DIOsetup}, {"6468M", K::DIOsetup}, {"6468H", K::DIOsetup}, {"6468HM", K::DIOsetup},
    {"6441D", K::DIOsetup}, {"6441MD", K::DIOsetup}, {"6442D", K::DIOsetup}, {"6442MD", K::DIOsetup},
    {"6443D", K::DIOsetup}, {"6443MD", K::DIOsetup}, {"6444D", K::DIOsetup}, {"6444MD", K::DIOsetup},
    {"6450D", K::DIOsetup}, {"6450MD", K::DIOsetup}, {"6452D", K::DIOsetup}, {"6452MD", K::DIOsetup},
    {"6453D", K::DIOsetup}, {"6453MD", K::DIOsetup}, {"6460D", K::DIOsetup}, {"6460MD", K::DIOsetup},
    {"6463D", K::DIOsetup}, {"6463AD", K::DIOsetup}, {"6463BD", K::DIOsetup}, {"6463MD", K::DIOsetup},
    {"6463AMD", K::DIOsetup}, {"6463BMD", K::DIOsetup},
    {"6465D", K::DIOsetup}, {"6465AD", K::DIOsetup}, {"6465BD", K::DIOsetup}, {"6465MD", K::DIOsetup},
    {"6465AMD", K::DIOsetup}, {"6465BMD", K::DIOsetup},
    {"6466D", K::DIOsetup}, {"6466MD", K::DIOsetup}, {"6467D", K::DIOsetup}, {"6467MD", K::DIOsetup},
    {"6468D", K::DIOsetup}, {"6468DM", K::DIOsetup},
    // The addressable RS-232 to RS-485 converters.
    {"7521", K::ZR752N}, {"7522", K::ZR752N}, {"7523", K::ZR752N}, {"7527", K::ZR752N},
    {"7521D", K::ZR752N}, {"7522D", K::ZR752N}, {"7523D", K::ZR752N}, {"7527D", K::ZR752N},
    {"6480", K::ZR6480setup}, {"6480D", K::ZR6480setup}, {"6480R", K::ZR6480setup},
    {"6480RD", K::ZR6480setup}, {"6480S", K::ZR6480setup}, {"6480RM", K::ZR6480setup},
    {"6480SM", K::ZR6480setup},
};

}  // namespace

// The names are string literals, valid for the whole run. makeDialog stores them in the
// "dialogKind" property, so a changed spelling also changes what readers of that property see.
const char* dialogClassName(DialogKind kind)
{
    switch (kind) {
    case K::Basicset: return "Basicset";
    case K::ZR6411setup: return "ZR6411setup";
    case K::AIOsetup: return "AIOsetup";
    case K::ZR6417setup: return "ZR6417setup";
    case K::ZR6417HMsetup: return "ZR6417HMsetup";
    case K::ZR6418setup: return "ZR6418setup";
    case K::ZR643336setup: return "ZR643336setup";
    case K::ZR643336Psetup: return "ZR643336Psetup";
    case K::ZR6436Msetup: return "ZR6436Msetup";
    case K::ZR6436Hsetup: return "ZR6436Hsetup";
    case K::ZR6412setup: return "ZR6412setup";
    case K::ZR6414setup: return "ZR6414setup";
    case K::ZR6415setup: return "ZR6415setup";
    case K::ZR6415Hsetup: return "ZR6415Hsetup";
    case K::ZR6416setup: return "ZR6416setup";
    case K::ZR6416Psetup: return "ZR6416Psetup";
    case K::ZR6424setup: return "ZR6424setup";
    case K::ZR6422setup: return "ZR6422setup";
    case K::ZR6424HMsetup: return "ZR6424HMsetup";
    case K::ZR6450Hsetup: return "ZR6450Hsetup";
    case K::ZR645155setup: return "ZR645155setup";
    case K::ZR6465Hsetup: return "ZR6465Hsetup";
    case K::DIOsetup: return "DIOsetup";
    case K::ZR752N: return "ZR752N";
    case K::ZR6480setup: return "ZR6480setup";
    }
    // Reached only by a value outside the enumerators; it names the same dialog that the factory
    // falls back to.
    return "Basicset";
}

// The span points into a constant with static storage, so it stays valid after the call.
std::span<const DispatchEntry> dispatchTable() { return kTable; }

// Linear search over the table. " 6417FM " is trimmed to "6417FM" and gives ZR6417setup without a
// probe, while "6417fm" matches nothing.
DispatchEntry dispatchFor(const QString& modelName)
{
    const QString key = trimSpaces(modelName);
    for (const DispatchEntry& e : kTable)
        if (key == QLatin1StringView(e.model))
            return e;
    // An empty name ends here too. The probe flag keeps its default of false, so an unlisted model
    // does not call for a company-code query.
    return {"", K::Basicset};
}

// Parses the number before the bracket, then checks the whole text by formatting that number
// again.
std::optional<int> rowAddress(const QString& text)
{
    const qsizetype bracket = text.indexOf(u'[');
    // A missing bracket gives -1 and a leading one gives 0, so both fail here. At most three
    // characters may precede it, enough for 255.
    if (bracket < 1 || bracket > 3)
        return std::nullopt;
    bool ok = false;
    const int n = text.left(bracket).toInt(&ok);
    // "300[" passes the bracket test but fails the range. toInt also takes spellings such as "+5"
    // and "05" as 5; comparing the full text with addressText(5) leaves just one accepted form,
    // and also checks everything from the bracket on.
    if (!ok || n < 0 || n > 255 || text != ResultRows::addressText(n))
        return std::nullopt;
    return n;
}

// Meant for entries with the probe flag. An empty, short or different reply cannot equal the four
// digits and gives AIOsetup, the same kind those entries hold in the table, so a probe without a
// usable answer still leads to a dialog.
DialogKind dialogForCompanyCode(const QString& reply)
{
    return mid(reply, 4, 4) == QLatin1StringView("8018") ? K::ZR6418setup : K::AIOsetup;
}

}  // namespace zr
