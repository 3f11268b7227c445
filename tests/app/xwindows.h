#pragma once
// Looks at the windows of other programs on the X display and presses keys
// in them, as a user would. Kept apart: the X headers' macros clash with Qt's.

#include <QString>

struct XWindowInfo {
    unsigned long id = 0;  // 0: not found
    int width = 0;
    int height = 0;
    bool viewable = false;
};

// The first top-level window titled `title` on the display of $DISPLAY.
XWindowInfo findXWindow(const QString &title);

// Sends Escape, pressed and released, to the program that made the window.
bool sendEscape(unsigned long window);
