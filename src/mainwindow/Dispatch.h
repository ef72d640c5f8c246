#pragma once
// From a result row's model name to the configuration dialog that opens for it.
#include "catalogue/Text.h"  // trimSpaces, which the result file also uses

#include <QString>
#include <optional>
#include <span>

namespace zr {

// One value per dialog class that a row click can open.
enum class DialogKind {
    Basicset,        // every model without a dialog of its own
    ZR6411setup,
    AIOsetup,
    ZR6417setup,
    ZR6417HMsetup,
    ZR6418setup,     // per-channel input dialog, chosen by the company-code probe
    ZR643336setup,
    ZR643336Psetup,
    ZR6436Msetup,
    ZR6436Hsetup,
    ZR6412setup,
    ZR6414setup,
    ZR6415setup,
    ZR6415Hsetup,
    ZR6416setup,
    ZR6416Psetup,
    ZR6424setup,
    ZR6422setup,
    ZR6424HMsetup,
    ZR6450Hsetup,
    ZR645155setup,
    ZR6465Hsetup,
    DIOsetup,
    ZR752N,
    ZR6480setup,
};

// The class name of a kind's dialog ("AIOsetup").
const char* dialogClassName(DialogKind kind);

struct DispatchEntry {
    const char* model;
    DialogKind kind;
    // The model's family shares one model name between two dialogs: the row
    // click asks the module for its company code first (kind is the dialog
    // that opens when the code does not name the per-channel model).
    bool companyCodeProbe = false;
};

// Every model name that has a dialog of its own.
std::span<const DispatchEntry> dispatchTable();

// The entry for a model name: spaces around it removed, then compared exactly
// and case-sensitively.  A name that no entry lists gives Basicset.
DispatchEntry dispatchFor(const QString& modelName);

// The dialog that the company-code probe chooses from the module's reply to
// ReadCompanyCode: characters 4 to 7 reading "8018" name the per-channel model.
DialogKind dialogForCompanyCode(const QString& reply);

// The address of a row's Address text, only when the text is exactly what
// ResultRows::addressText gives for an address of 0..255.
std::optional<int> rowAddress(const QString& text);

}  // namespace zr
