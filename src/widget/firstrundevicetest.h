#pragma once

class BaseMainWidget;

// The device test that every new lobby runs until the user has been through it once: the device
// settings file's "hasDeviceChecked" is "1" after the test window has been closed once.
class FirstRunDeviceTest
{
public:
    // True unless "hasDeviceChecked" holds the number 1 (missing, empty or any other value).
    static bool isNeeded();
    // Opens the device test wizard (or raises the open one), waits until it has closed, however it
    // closed, then notes the test as done.
    static void run();
    // The same with another test window: shows it (window-modal, deleted when closed), waits in a
    // local event loop until it has closed, then notes the test as done.
    static void run(BaseMainWidget* testWindow);
};
