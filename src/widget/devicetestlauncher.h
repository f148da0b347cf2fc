#pragma once

class QWidget;

// Runs the device test from the lobby's settings: shows the test window application-modal over
// `over` and returns when it has closed. Today the test window is the device choice window of the
// classroom (speakers, microphones, cameras).
namespace DeviceTestLauncher {
void run(QWidget* over);
} // namespace DeviceTestLauncher
