#pragma once

// On X, Qt takes one of its windows as the active one as soon as it has asked the window
// manager to activate it: the request (_NET_ACTIVE_WINDOW) goes to the root window, where Qt
// listens too, and Qt reads its own copy as the activation done. Until the manager acts, Qt's
// active window is one the keyboard is not in. A modal window that opens and closes in between
// (a text window closed by an Esc typed ahead on a busy machine) leaves Qt with no active
// window at all, while the keyboard is still in the window the user came from: no focus event
// will come to say so, as the keyboard never left it, and that window stays inactive (no focus
// on its controls, Tab going astray) until the user clicks into it.
//
// TakeActivationFromTheKeyboardFocus() makes the program take activation from the X server's
// own focus events alone (a window is active once the keyboard is in it), by passing over
// those copies. Requests are still sent, and the window manager still acts on them; a key typed
// into a window before the manager has given it the keyboard goes where the keyboard is, as in
// any other program. Installed once for the application; it does nothing on other platforms.
void TakeActivationFromTheKeyboardFocus();
