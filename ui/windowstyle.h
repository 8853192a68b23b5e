#pragma once

class QFont;
class QKeyEvent;
class QString;
class QWidget;

// The trainer's font: the windows' font family at 8 pt, or the system's sans serif where that
// font is missing.
QFont trainerFont();

// Makes the trainer's font the application's, for every window and box. Qt lays some text out in
// the application's font before a control takes its window's font (an edit box does so when it is
// made), so with any other application font each new window would lay it out twice and the start
// would load a second font for nothing. Called once, after the application object is made.
void setupTrainerApplication();

// Gives a top-level window the trainer's frame and look: a fixed client area, a title bar with the
// close box only, the button-face background and the trainer's font. Enter presses the window's
// focused push button.
void setupTrainerWindow(QWidget* window, const QString& name, const QString& caption, int width,
                        int height);

// The family of the windows' font: "MS Sans Serif" on Windows, a font of close metrics elsewhere.
QString windowFontFamily();

// Puts the window in the middle of the primary screen, frame included.
void centreOnScreen(QWidget* window);

// True for a printable character typed with Alt held and Ctrl not: on Windows such a key picks an
// accelerator and types nothing in an edit box, so the trainer's boxes refuse it. AltGr arrives
// there as Ctrl+Alt and is left to each box's own rule.
bool isAltCharacter(const QKeyEvent& event);
