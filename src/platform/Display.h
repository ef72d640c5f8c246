#pragma once
// Whether the program's windows can be shown where the environment says,
// told before the application starts: a display that cannot be reached is
// said in the program's words, where the toolkit would end in an abort of
// its own.
#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace zr {

// The exit status of a program whose display cannot be reached.
inline constexpr int kNoDisplayExitCode = 3;

// What the check found.  `told` is what the user is told when the windows
// cannot be shown; nothing when they can, or where it is not this check's to
// tell (another platform chosen, a Wayland desktop, a build without the X
// connection library).  `held` is the check's own connection to a display
// it reached: kept until the application has made its own, so that a server
// with no other client (Xvfb started without -noreset, as xvfb-run does)
// does not reset between the two and turn the application away.
struct DisplayCheck {
    std::optional<QString> told;
    std::shared_ptr<void> held;
};

// The check, from the environment: `platform` (QT_QPA_PLATFORM), `display`
// (DISPLAY) and `waylandDisplay` (WAYLAND_DISPLAY).
DisplayCheck checkDisplay(const QByteArray& platform, const QByteArray& display, const QByteArray& waylandDisplay);

// The same, told only.
std::optional<QString> unreachableDisplay(const QByteArray& platform, const QByteArray& display,
                                          const QByteArray& waylandDisplay);

}  // namespace zr
