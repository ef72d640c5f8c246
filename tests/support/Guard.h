#pragma once
// The one wall-clock limit of the tests.  A test waits for events (a reply,
// a window's state, a step's condition); this limit only keeps a broken test
// from hanging.  It lies far beyond any honest run, also on a machine with
// every core busy, so that no verdict depends on how fast the machine runs.
namespace zrtest {
inline constexpr int kGuardMs = 120000;
}  // namespace zrtest
