/*
 * Fits the inherited dialog to a module with five inputs and five outputs through one fixed
 * layout, which channelLayout returns for any code and runReader recognises to start this class's
 * own pass.
 */
#include "dialogs/digital/ZR6465Hsetup.h"

#include <QLabel>

namespace zr {

ZR6465Hsetup::ZR6465Hsetup(Host& host, QWidget* parent) : ZR6450Hsetup(host, parent)
{
    setObjectName(QStringLiteral("ZR6465Hsetup"));
    setWindowTitle(QStringLiteral("ZR6465H"));
    enableHostWatchdog(QStringLiteral("ZR6465Hsetup"), GivesModelName::Yes);
    if (Label3)
        Label3->setObjectName(QStringLiteral("Label1(21)"));
}

const DioLayout& ZR6465Hsetup::relayLayout()
{
    // code, reader, inputs, outputs, DO field, DI field, output digits,
    // stored-value digits, disables Extend Control, generic dialog
    static constexpr DioLayout layout{"65", "GetDIOFrom6465H", 5, 5, {2, 2}, {4, 2}, 2, 2, false, false};
    // Static storage keeps the pointer from channelLayout valid after the call.
    return layout;
}

const DioLayout* ZR6465Hsetup::channelLayout(const QString&) const { return &relayLayout(); }

void ZR6465Hsetup::runReader(const DioLayout& layout)
{
    // Compares addresses, not contents: an equal copy of the layout would go to the base reader.
    if (&layout == &relayLayout())
        GetDIOFrom6465H();
    else
        ZR6450Hsetup::runReader(layout);
}

void ZR6465Hsetup::GetDIOFrom6465H() { readerPass(relayLayout()); }

}  // namespace zr
