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

// Every message box of the program is modal for the whole application and has one OK button.
// Windows and the sheet show boxes only through this interface so that tests can answer them.
class MessageBoxes
{
public:
    virtual ~MessageBoxes() = default;
    // Returns when the user has dismissed the box.
    virtual void show(const QString& text, const QString& caption, BoxIcon icon) = 0;
};

// Runs one event handler. An error that escapes it (IoError from the journal, or any other) stops
// the handler where it is and is shown in the default error box (its text, the application title,
// the error icon); the program runs on. Returns true when the handler ran to its end.
bool runGuarded(MessageBoxes& boxes, const std::function<void()>& handler);
