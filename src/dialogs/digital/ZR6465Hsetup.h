#pragma once
// The relay output and digital input dialog (6465H, 6465HM: five inputs with
// counters and latches, five relays).
//
// It is the eight-channel dialog (same widths, activation, Setting with the
// soft INIT, Exit) with its own Extend panel: inputs DI0-DI4 with their
// counters and relays DO0-DO4, read by GetDIOFrom6465H (relays in reply
// characters 2-3, inputs in 4-5).  A relay write carries two hex digits,
// DO7-DO4 then DO3-DO0, as the model code "65" gives them.
#include "dialogs/digital/ZR6450Hsetup.h"

namespace zr {

class ZR6465Hsetup : public ZR6450Hsetup {
    Q_OBJECT
public:
    explicit ZR6465Hsetup(Host& host, QWidget* parent = nullptr);

    // One pass of the DI status loop: the state read chosen by the input tab,
    // input and relay lamps, the five counters, the latch-tab copies.  Does
    // nothing while the loop's read permission ("DI") is off.
    void GetDIOFrom6465H();

protected:
    const DioLayout* channelLayout(const QString& code) const override;
    void runReader(const DioLayout& layout) override;

    // The panel of the relay modules.
    static const DioLayout& relayLayout();
};

}  // namespace zr
