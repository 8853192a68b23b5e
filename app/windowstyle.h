#pragma once

class QString;
class QWidget;

// Gives a top-level window the trainer's frame and look: a fixed client area, a title bar with the
// close box only, the button-face background and the windows' font at 8 points (the system's
// sans serif where that font is missing). Enter presses the window's focused push button.
void setupTrainerWindow(QWidget* window, const QString& name, const QString& caption, int width,
                        int height);

// The family of the windows' font: "MS Sans Serif" on Windows, a font of close metrics elsewhere.
QString windowFontFamily();

// Puts the window in the middle of the primary screen, frame included.
void centreOnScreen(QWidget* window);
