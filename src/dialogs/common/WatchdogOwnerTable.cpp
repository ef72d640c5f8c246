/*
 * Turns a fixed list of dialogs and their models into a lookup from model to dialog names, and
 * keeps a separate list of the dialogs now alive. Finding an owner joins the two: the model gives
 * the candidate names, and the live list is searched for a dialog that joined under one of them. A
 * dialog therefore has to join before it can be found and leave before it is destroyed, since the
 * list holds bare pointers.
 */
#include "dialogs/common/WatchdogOwnerTable.h"

#include <QHash>
#include <algorithm>
#include <QList>
#include <QPair>

namespace zr {

namespace {

struct OwnerRow {
    const char* dialog;
    const char* models;  // blank-separated
};

// The first column must match, case included, the name a dialog passes to join(), or liveOwner()
// never finds it. A model may stand in several rows.
const OwnerRow kOwnerRows[] = {
    {"ZR6411setup", "6411"},
    {"AIOsetup", "6413 6417 6417F 6418 6418M 6418BL 6418BM 6419 6419M"},
    {"ZR6418setup", "6418 6418M 6418BL 6418BM 6419 6419M"},
    {"ZR6417setup", "6417M 6417FM"},
    {"ZR6417HMsetup", "6417H 6417HM"},
    {"ZR643336setup", "6433 6433M 6436"},
    {"ZR643336Psetup", "6433P 6433PM 6436P 6436PM"},
    {"ZR6436Msetup", "6436M"},
    {"ZR6436Hsetup", "6436H 6436HM"},
    {"ZR6412setup", "6412 6412D 6412FD"},
    {"ZR6414setup", "6414 6414D 6414FD"},
    {"ZR6415setup", "6415 6415M"},
    {"ZR6415Hsetup", "6415H 6415HM"},
    {"ZR6416setup", "6416 6416D"},
    {"ZR6416Psetup", "6416P"},
    {"ZR6424setup", "6421 6421P 6421M 6421PM 6424 6424M"},
    {"ZR6422setup", "6422"},
    {"ZR6424HMsetup", "6424H 6424HM"},
    {"ZR6450Hsetup", "6450H 6450HD 6450HM"},
    {"ZR645155setup", "6451 6451M 6455 6455M"},
    {"ZR6465Hsetup", "6465H 6465HM"},
    {"DIOsetup",
     "6441 6441M 6442 6442M 6443 6443M 6444 6444M 6450 6450M 6452 6452M 6453 6453M 6460 6460M "
     "6463 6463A 6463B 6463M 6463AM 6463BM 6465 6465A 6465B 6465M 6465AM 6465BM 6466 6466M 6467 6467M "
     "6468 6468M 6468H 6468HM 6441D 6441MD 6442D 6442MD 6443D 6443MD 6444D 6444MD 6450D 6450MD "
     "6452D 6452MD 6453D 6453MD 6460D 6460MD 6463D 6463AD 6463BD 6463MD 6463AMD 6463BMD 6465D 6465AD "
     "6465BD 6465MD 6465AMD 6465BMD 6466D 6466MD 6467D 6467MD 6468D 6468DM"},
    {"ZR6480setup", "6480 6480D 6480R 6480RD 6480S 6480RM 6480SM"},
};

const QHash<QString, QStringList>& table()
{
    // Built once, on first use, by inverting the rows: "6418" collects AIOsetup, then ZR6418setup.
    static const QHash<QString, QStringList> t = [] {
        QHash<QString, QStringList> h;
        for (const auto& row : kOwnerRows)
            for (const QString& m : QString::fromLatin1(row.models).split(' ', Qt::SkipEmptyParts))
                h[m].append(QString::fromLatin1(row.dialog));
        return h;
    }();
    return t;
}

// Live dialogs, in joining order.
QList<QPair<QString, ModuleDialog*>>& live()
{
    static QList<QPair<QString, ModuleDialog*>> l;
    return l;
}

}  // namespace

QStringList WatchdogOwnerTable::owners(const QString& modelName)
{
    return table().value(modelName.trimmed());
}

ModuleDialog* WatchdogOwnerTable::liveOwner(const QString& modelName)
{
    const QStringList names = owners(modelName);
    if (names.isEmpty())
        return nullptr;
    const auto& l = live();
    // Backwards, because join() appends: with both dialogs for "6418" alive, the later one is met
    // first.
    for (auto it = l.crbegin(); it != l.crend(); ++it)
        if (names.contains(it->first))
            return it->second;
    return nullptr;
}

void WatchdogOwnerTable::join(const QString& ownerName, ModuleDialog* dialog)
{
    // Joining again moves the dialog to the end under its new name, so it is listed once and
    // counts as newest.
    leave(dialog);
    live().append({ownerName, dialog});
}

void WatchdogOwnerTable::leave(ModuleDialog* dialog)
{
    auto& l = live();
    // Compares the pointer without following it; a dialog that is not listed changes nothing.
    l.erase(std::remove_if(l.begin(), l.end(), [dialog](const auto& p) { return p.second == dialog; }), l.end());
}

}  // namespace zr
