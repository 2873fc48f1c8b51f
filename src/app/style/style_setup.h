// What the application sets once per process before its first view: the Controls style, the palette from the
// light scheme and the locale.
#pragma once

void applyApplicationStyle();
