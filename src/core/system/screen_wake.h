#pragma once

// Asks the system to wake the display; every failure is swallowed. Plain C++ so the Windows build needs no Qt.
void wakeDisplay();
