#pragma once

// What a window manager records when it iconifies a window: WM_STATE set to iconic on the X window. Without a
// window manager (Xvfb) a window asked to minimise reads its state back as normal; with this it stays minimised
// (and mapped, so that anything it still asked to draw would be drawn).
bool markIconic(unsigned long window);
