#pragma once

#include "journal/messageboxes.h"

// The program's message boxes: application-modal QMessageBox with one OK button.
class QtMessageBoxes final : public MessageBoxes
{
public:
    void show(const QString& text, const QString& caption, BoxIcon icon) override;
};
