/*
 * Both calls block until the box is closed; ask returns false only when the second button was
 * clicked.
 */
#pragma once

#include "journal/messageboxes.h"

// The program's message boxes: application-modal QMessageBox.
class QtMessageBoxes final : public MessageBoxes
{
public:
    void show(const QString& text, const QString& caption, BoxIcon icon) override;
    bool ask(const QString& text, const QString& caption, BoxIcon icon, const QString& first,
             const QString& second) override;
};
