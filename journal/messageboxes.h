#pragma once

#include <QString>

#include <functional>

// The application title: the taskbar's label and the caption of the default error box.
inline const QString kApplicationTitle = QStringLiteral("Brelion 2.0");

enum class BoxIcon
{
    None,
    Warning,
    Error
};

// Every message box of the program is modal for the whole application. Windows and the sheet
// show boxes only through this interface so that tests can answer them.
class MessageBoxes
{
public:
    virtual ~MessageBoxes() = default;
    // A box with one OK button; returns when the user has dismissed it.
    virtual void show(const QString& text, const QString& caption, BoxIcon icon) = 0;
    // A box with two buttons for a choice the user must make: true when the first is chosen.
    // The first is the default, and Escape or the box's close button choose it too, so it must be
    // the answer that loses nothing.
    virtual bool ask(const QString& text, const QString& caption, BoxIcon icon,
                     const QString& first, const QString& second) = 0;
};

// Runs one event handler. An error that escapes it (IoError from the journal, or any other) stops
// the handler where it is and is shown in the default error box (its text, the application title,
// the error icon); the program runs on. Returns true when the handler ran to its end.
bool runGuarded(MessageBoxes& boxes, const std::function<void()>& handler);
