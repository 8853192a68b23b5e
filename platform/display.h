#pragma once

// Whether a window can be opened at all: on X11 and Wayland systems a display must be named
// (Qt aborts where none is reachable), unless Qt is told to use a platform without one.
bool windowSystemNamed();
