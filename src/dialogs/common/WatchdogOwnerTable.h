#pragma once
// Which module dialog owns the host-watchdog marks of a model, and which such
// dialogs exist right now.
//
// The table maps a model name (trimmed, compared exactly) to the names of the
// dialogs that can serve it; the 6418/6419 family has two (the generic analog
// dialog and the per-channel one), and the owner is the one the row click
// opened, i.e. the one that is alive.  Dialogs join the live list when they
// are built and leave it when they are destroyed, so a mark is never written
// into a dialog that no longer exists.
#include <QString>
#include <QStringList>

namespace zr {

class ModuleDialog;

class WatchdogOwnerTable {
public:
    // Names of the dialogs that may own the marks of `modelName` (trimmed
    // here); empty when no dialog does.
    static QStringList owners(const QString& modelName);

    // The live dialog that owns the marks of `modelName`, or nullptr.  With
    // several live candidates the most recently joined wins.
    static ModuleDialog* liveOwner(const QString& modelName);

    // Live list (ModuleDialog joins and leaves through these).
    static void join(const QString& ownerName, ModuleDialog* dialog);
    static void leave(ModuleDialog* dialog);
};

}  // namespace zr
