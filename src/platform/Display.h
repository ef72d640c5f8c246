#pragma once
// Whether the program's windows can be shown where the environment says,
// told before the application starts: a display that cannot be reached is
// said in the program's words, once, where the toolkit would end in an
// abort of its own.
#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace zr {

// The exit status of a program whose display cannot be reached.
inline constexpr int kNoDisplayExitCode = 3;

// What the check reads of the environment.
struct DisplayEnvironment {
    QByteArray platform;        // QT_QPA_PLATFORM
    QByteArray display;         // DISPLAY
    QByteArray waylandDisplay;  // WAYLAND_DISPLAY
    QByteArray runtimeDir;      // XDG_RUNTIME_DIR, where a Wayland display's socket lies
    // The toolkit's Wayland platform is installed (Debian's qt6-wayland).
    bool waylandPlatform = false;
    // This process's environment, and the toolkit's platforms installed.
    static DisplayEnvironment ofProcess();
};

// What the check found.  `told` is what the user is told when the windows
// cannot be shown; nothing when they can, or where it is not this check's to
// tell (another platform chosen, a build without the X connection library).
// `platform` is the platform the application is to take where the toolkit's
// own choice would try one that cannot serve ("wayland" where only the
// Wayland display answers, "xcb" where only the X server does); empty where
// its choice is as good.  `held` is the check's own connection to an X
// server it reached: kept until the application has made its own, so that a
// server with no other client (Xvfb started without -noreset, as xvfb-run
// does) does not reset between the two and turn the application away.
struct DisplayCheck {
    std::optional<QString> told;
    QByteArray platform;
    std::shared_ptr<void> held;
};

// The check.  Where no platform is chosen the windows go to the Wayland
// display when the toolkit can show them there and it answers, else to the
// X server that DISPLAY names, which is asked: turned away (the server's
// reason, which the X library would write to the standard error, is kept
// for the message) or not answering, that is told.
DisplayCheck checkDisplay(const DisplayEnvironment& env);

// The same, told only.
std::optional<QString> unreachableDisplay(const DisplayEnvironment& env);

}  // namespace zr
