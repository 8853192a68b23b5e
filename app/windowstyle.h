#pragma once

class QString;
class QWidget;

// Gives a top-level window the trainer's frame and look: a fixed client area, a title bar with the
// close box only, the button-face background and the "MS Sans Serif" 8 pt font (or the system's
// sans serif where that font is missing). Enter presses the window's focused push button.
void setupTrainerWindow(QWidget* window, const QString& name, const QString& caption, int width,
                        int height);

// Puts the window in the middle of the primary screen, frame included.
void centreOnScreen(QWidget* window);
