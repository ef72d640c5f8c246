/*
 * Finds the description of a module model from the name in its reply, and lists the known models.
 * One table, kRows, feeds both: the lookup goes through a hash built from it on first use, and the
 * list is read straight from the table to keep its order. A model is therefore added or changed in
 * kRows alone.
 */
#include "catalogue/Catalogue.h"

#include "catalogue/Text.h"

#include <QHash>
#include <initializer_list>

namespace zr {

namespace {

// A description shared by the models in keys. The initializer_list only refers to its strings'
// array and does not own it; that array lasts here because the rows are brace-initialized in a
// table of static lifetime. Copying a Row does not copy the keys, so a Row built elsewhere needs
// the same care.
struct Row {
    const char* description;
    std::initializer_list<const char*> keys;
};

// One row per description, in lookup order; no key occurs twice.
const Row kRows[] = {
    {"16 bit DIO(DI*1, DO*2) & AI(diff*1) module", {"6411", "6411P", "6411D", "6411PD"}},
    {"12/16 bit DIO(DI*1, DO*2) & AI(diff*1) module", {"6412", "6412D", "6412F", "6412FD"}},
    {"RTD input module", {"6413", "6413D"}},
    {"12 bit DIO(DI*1, DO*2) & AI(diff*1) module", {"6414", "6414D", "6414F"}},
    {"16 bit RTD(diff*6) individual channel config module", {"6415", "6436P"}},
    {"16 bit RTD(diff*6) individual channel config w/Modbus module", {"6415M"}},
    {"16 bit RTD(diff*6) individual channel config (50/60Hz)", {"6415H"}},
    {"16 bit RTD(diff*6) individual channel config w/Modbus (50/60Hz)", {"6415HM"}},
    {"16 bit DIO(DI*1, DO*4) & AI(diff*2) module", {"6416", "6416D"}},
    {"16 bit DIO(DI*1, DO*4) & AI(diff*1) module", {"6416P", "6416PD"}},
    {"12/16 bit AI(diff*8) module", {"6417", "6417F"}},
    {"16 bit AI(diff*8) w/Modbus module", {"6417M", "6418M"}},
    {"12/16 bit AI(diff*8) w/Modbus module", {"6417FM"}},
    {"16 bit AI(diff*8) individual channel config w/Modbus module", {"6417H", "6417HM"}},
    {"16 bit AI(diff*8) module", {"6418", "6418P"}},
    {"16 bit AI(diff*8) w/break line detect module", {"6418BL"}},
    {"16 bit AI(diff*8) w/break line detect, w/Modbus module", {"6418BM"}},
    {"16 bit AI(diff*8) individual channel config w/break line detect module", {"6419"}},
    {"16 bit AI(diff*8) individual channel config w/break line detect, w/Modbus", {"6419M"}},
    {"12 bit AO(*1) module", {"6421"}},
    {"16 bit AO(*1) module", {"6421P"}},
    {"12 bit AO(*2) module", {"6422"}},
    {"14 bit AO(*4) module", {"6424"}},
    {"14 bit AO(*4) w/Modbus module", {"6424M"}},
    {"14 bit AO(*4) &,DI*4 module", {"6424H"}},
    {"14 bit AO(*4) &,DI*4 w/Modbus module", {"6424HM"}},
    {"16 bit RTD(diff*3) module", {"6433", "6433D"}},
    {"16 bit RTD(diff*3) w/Modbus module", {"6433M"}},
    {"16 bit RTD(diff*3) individual channel config module", {"6433P"}},
    {"16 bit RTD(diff*3) individual channel config module w/Modbus module", {"6433PM"}},
    {"16 bit RTD(diff*6) module", {"6436", "6436D"}},
    {"16 bit RTD(diff*6) w/Modbus module", {"6436M"}},
    {"16 bit RTD(diff*6) individual channel config module w/Modbus module", {"6436PM"}},
    {"16 bit RTD(diff*6) module (50/60Hz)", {"6436H"}},
    {"16 bit RTD(diff*6) w/Modbus module (50/60Hz)", {"6436HM"}},
    {"DI(DI*14) module", {"6441", "6441D"}},
    {"DI(DI*14) w/Modbus module", {"6441M"}},
    {"DO(DO*13) module", {"6442", "6442D"}},
    {"DO(DO*13) w/Modbus module", {"6442M"}},
    {"DO(DO*16) module", {"6443", "6443D"}},
    {"DO(DO*16) w/Modbus module", {"6443M"}},
    {"DIO(DI*4, DO*8) module", {"6444", "6444D"}},
    {"DIO(DI*4, DO*8) w/Modbus module", {"6444M"}},
    {"DIO(DI*7, DO*8) module", {"6450", "6450D"}},
    {"DIO(DI*7, DO*8) w/Modbus module", {"6450M"}},
    {"DIO(DI*8, DO*8) module", {"6450H", "6450HD"}},
    {"DIO(DI*8, DO*8) w/Modbus module", {"6450HM"}},
    {"DI(Isolated DI*16)", {"6451", "6451D"}},
    {"DI(Isolated DI*16) w/Modbus module", {"6451M", "6451MD", "6451DM"}},
    {"DI(DI*8) module", {"6452", "6452D"}},
    {"DI(DI*8) w/Modbus module", {"6452M"}},
    {"DI(DI*16) module", {"6453", "6453D"}},
    {"DI(DI*16) w/Modbus module", {"6453M"}},
    {"DIO(Isolated DI*8, DO*8)", {"6455", "6455D"}},
    {"DIO(Isolated DI*8, DO*8) w/Modbus module", {"6455M", "6455MD", "6455DM"}},
    {"DIO(DI*4, DO*4) relay(FormA,C) module", {"6460", "6460D"}},
    {"DIO(DI*4, DO*4) relay(FormA,C) w/Modbus module", {"6460M"}},
    {"DIO(DI*8, DO*3) relay(FormA) module", {"6463", "6463D"}},
    {"DIO(DI*8, DO*3) relay(FormA) w/Modbus module", {"6463M"}},
    {"DIO(DI*8, DO*3) relay(AC-SSR) module", {"6463A", "6463AD"}},
    {"DIO(DI*8, DO*3) relay(AC-SSR) w/Modbus module", {"6463AM"}},
    {"DIO(DI*8, DO*3) relay(DC-SSR) module", {"6463B", "6463BD"}},
    {"DIO(DI*8, DO*3) relay(DC-SSR) w/Modbus module", {"6463BM"}},
    {"DIO(DI*4, DO*5) relay(FormA) module", {"6465", "6465D"}},
    {"DIO(DI*4, DO*5) relay(FormA) w/Modbus module", {"6465M"}},
    {"DIO(DI*4, DO*5) relay(AC-SSR) module", {"6465A", "6465AD"}},
    {"DIO(DI*4, DO*5) relay(AC-SSR) w/Modbus module", {"6465AM"}},
    {"DIO(DI*4, DO*5) relay(DC-SSR) module", {"6465B", "6465BD"}},
    {"DIO(DI*4, DO*5) relay(DC-SSR) w/Modbus module", {"6465BM"}},
    {"DIO(DI*5, DO*5) relay(FormA) module", {"6465H"}},
    {"DIO(DI*5, DO*5) relay(FormA) w/Modbus module", {"6465HM"}},
    {"DO(*7) module", {"6466", "6466D"}},
    {"DO(*7) w/Modbus module", {"6466M"}},
    {"DO(DO*7) relay(FormA) module", {"6467", "6467D"}},
    {"DO(DO*7) relay(FormA) w/Modbus module", {"6467M"}},
    {"DO(*8) module", {"6468", "6468H"}},
    {"DO(*8) w/Modbus module", {"6468M", "6468HM"}},
    {"Counter / Frequency input module", {"6480R", "6480RD", "6480S", "6480D", "6480"}},
    {"Counter / Frequency input w/Modbus module", {"6480RM", "6480SM"}},
    {"Addressable RS232*1 to RS485 converter", {"7521", "7521D"}},
    {"Addressable RS232*2 to RS485 converter", {"7522", "7522D"}},
    {"Addressable RS232*3 to RS485 converter", {"7523", "7523D"}},
    {"Addressable RS232*7 to RS485 converter", {"7527", "7527D"}},
};

// Turns the table round, from one description with several keys to one entry per key, so that
// "6415" and "6436P" each lead to the same text. The reference stays valid until the statics are
// destroyed at exit.
const QHash<QString, QString>& index()
{
    // A function-local static is filled once, on the first call, and the language guards that
    // first call against concurrent ones. Later edits to the hash are ruled out by const.
    static const QHash<QString, QString> byKey = [] {
        QHash<QString, QString> h;
        // insert() replaces the value of a key it already holds, so a key entered in two rows
        // would silently take the later description here, while ModelCatalogue() would list both.
        for (const Row& row : kRows)
            for (const char* key : row.keys)
                h.insert(QString::fromLatin1(key), QString::fromLatin1(row.description));
        return h;
    }();
    return byKey;
}

}  // namespace

// For "!016411" and a CR the window is "6411" plus the CR, and the key becomes "6411". For
// "!016463AMD" the window ends after six characters, so the key is "6463AM" and the description is
// that model's.
QString ModelDescription(const QString& reply)
{
    // The name sits at positions 4..9; only blanks around it are dropped,
    // and a CR that ends the window is not part of it.
    const QString window = mid(reply, 4, 6);
    QString key = trimSpaces(window);
    // The test looks at the window, not at the whole reply: after a six-character name the CR lies
    // outside the window, and chopping then would cost the name its last letter.
    if (window.endsWith(u'\r'))
        key.chop(1);
    // A reply too short to hold a name, or one with blanks or a lone CR in its place, ends here.
    if (key.isEmpty())
        return {};
    // value() gives an empty string for a key the hash lacks, so an unknown model and a missing
    // name look the same to the caller.
    return index().value(key);
}

// Walks kRows instead of index(), because a QHash keeps no order of its own. A description with
// several keys is repeated, once for each key, in the order the row names them.
QList<QPair<QString, QString>> ModelCatalogue()
{
    QList<QPair<QString, QString>> entries;
    for (const Row& row : kRows)
        for (const char* key : row.keys)
            entries.append({QString::fromLatin1(key), QString::fromLatin1(row.description)});
    return entries;
}

}  // namespace zr
