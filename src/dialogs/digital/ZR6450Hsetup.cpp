#include "dialogs/digital/ZR6450Hsetup.h"

#include "platform/Messages.h"
#include "platform/SerialPort.h"
#include "platform/Twips.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace zr {

ZR6450Hsetup::ZR6450Hsetup(Host& host, QWidget* parent) : DioSetupDialog(host, parent)
{
    setObjectName(QStringLiteral("ZR6450Hsetup"));
    setWindowTitle(QStringLiteral("ZR6450H"));
    enableHostWatchdog(QStringLiteral("ZR6450Hsetup"), GivesModelName::Yes);
    LoadDialogLists(NarrowWidthTwips, true);
    fixClientHeight(this, twips(4875));

    // The notes of the stored-value pages carry this dialog's own names.
    if (auto* note = findChild<QLabel*>(QStringLiteral("Label9(0)")))
        note->setObjectName(QStringLiteral("Label21"));
    if (auto* note = findChild<QLabel*>(QStringLiteral("Label9(1)")))
        note->setObjectName(QStringLiteral("Label23"));
}

const DioLayout& ZR6450Hsetup::eightChannelLayout()
{
    // code, reader, inputs, outputs, DO field, DI field, output digits,
    // stored-value digits, disables Extend Control, generic dialog
    static constexpr DioLayout layout{"50", "GetDIOFrom6450HD", 8, 8, {2, 2}, {4, 2}, 2, 2, false, false};
    return layout;
}

// ---------------------------------------------------------------------------
// Activation and Setting

void ZR6450Hsetup::readAfterDecode() { readProtocolDigit(); }

void ZR6450Hsetup::BasicSetting()
{
    // These modules take the soft INIT whatever company code they would
    // report; the design's Setting wraps its writes in it for the code "80".
    lblName->setText(QStringLiteral("80"));
    DioSetupDialog::BasicSetting();
}

// ---------------------------------------------------------------------------
// Extend panel

const DioLayout* ZR6450Hsetup::channelLayout(const QString&) const { return &eightChannelLayout(); }

void ZR6450Hsetup::runReader(const DioLayout& layout)
{
    if (&layout == &eightChannelLayout())
        GetDIOFrom6450HD();
    else
        readerPass(layout);
}

void ZR6450Hsetup::GetDIOFrom6450HD() { readerPass(eightChannelLayout()); }

int ZR6450Hsetup::narrowWidthTwips() const { return NarrowWidthTwips; }

int ZR6450Hsetup::wideWidthTwips() const { return WideWidthTwips; }

}  // namespace zr
