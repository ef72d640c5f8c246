#pragma once
// The eight-channel digital I/O dialog (6450H, 6450HD, 6450HM: eight inputs
// with counters and latches, eight outputs).
//
// It is the digital design with these differences:
//  - the narrow width is 4035 twips and the Extend panel 12000 twips;
//  - the activation reads the configuration and the protocol, no company code;
//  - the Setting always wraps the protocol and configuration writes in the
//    soft INIT (~AAT20, ~AAI before SetProtocol, $AARS after), as these
//    modules take it whatever their company code;
//  - the Extend panel always shows inputs 0-7 with their counters and
//    outputs 0-7, read by GetDIOFrom6450HD (outputs in reply characters 2-3,
//    inputs in 4-5).
//
// The relay dialog builds on this one: it keeps the widths, the activation and
// the Setting, changes the panel through channelLayout() and runReader(), and
// takes the host-watchdog marks under its own name (enableHostWatchdog in its
// constructor replaces this dialog's registration).
#include "dialogs/digital/DioSetupDialog.h"

namespace zr {

class ZR6450Hsetup : public DioSetupDialog {
    Q_OBJECT
public:
    explicit ZR6450Hsetup(Host& host, QWidget* parent = nullptr);

    // One pass of the DI status loop: the state read chosen by the input tab,
    // lamps, the eight counters, the latch-tab copies.  Does nothing while the
    // loop's read permission ("DI") is off.
    void GetDIOFrom6450HD();

    // Widths of the dialog with the Extend panel closed and open, in twips.
    static constexpr int NarrowWidthTwips = 4035;
    static constexpr int WideWidthTwips = 12000;

protected:
    // ---- Activation: the protocol digit after the configuration, no company code.
    void readAfterDecode() override;

    // ---- Setting: the design's, always with the soft INIT.
    void BasicSetting() override;
    // SendRS follows the configuration's 500 ms wait at once.
    int pauseAfterConfigurationMs() const override { return 0; }

    // ---- Extend panel at this dialog's widths.  The channels shown and the
    // reader come from channelLayout() and runReader(), whatever the model code.
    int narrowWidthTwips() const override;
    int wideWidthTwips() const override;
    const DioLayout* channelLayout(const QString& code) const override;
    void runReader(const DioLayout& layout) override;

    // The panel of the eight-channel modules.
    static const DioLayout& eightChannelLayout();
};

}  // namespace zr
