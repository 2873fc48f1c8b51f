#pragma once

// The application icon: the window class and the shell take it from this group.
#define IDI_APP_ICON 101
