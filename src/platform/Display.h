#pragma once
// Whether the program's windows can be shown where the environment says,
// told before the application starts: a display that cannot be reached is
// said in the program's words, where the toolkit would end in an abort of
// its own.
#include <QByteArray>
#include <QString>

#include <optional>

namespace zr {

// The exit status of a program whose display cannot be reached.
inline constexpr int kNoDisplayExitCode = 3;

// What the user is told when the windows cannot be shown, from the
// environment: `platform` (QT_QPA_PLATFORM), `display` (DISPLAY) and
// `waylandDisplay` (WAYLAND_DISPLAY).  Nothing when they can, or where it is
// not this check's to tell (another platform chosen, a Wayland desktop, a
// build without the X connection library).
std::optional<QString> unreachableDisplay(const QByteArray& platform, const QByteArray& display,
                                          const QByteArray& waylandDisplay);

}  // namespace zr
