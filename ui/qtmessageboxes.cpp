#include "ui/qtmessageboxes.h"

#include <QMessageBox>
#include <QPushButton>

namespace {

QMessageBox::Icon qtIcon(BoxIcon icon)
{
    switch (icon) {
    case BoxIcon::None:
        return QMessageBox::NoIcon;
    case BoxIcon::Warning:
        return QMessageBox::Warning;
    case BoxIcon::Error:
        return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

// Qt shows the application's name in place of an empty title; a blank keeps the title bar
// empty, as a box without a caption has it.
QString boxTitle(const QString& caption)
{
    return caption.isEmpty() ? QStringLiteral(" ") : caption;
}

} // namespace

void QtMessageBoxes::show(const QString& text, const QString& caption, BoxIcon icon)
{
    QMessageBox box(qtIcon(icon), boxTitle(caption), text, QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

bool QtMessageBoxes::ask(const QString& text, const QString& caption, BoxIcon icon,
                         const QString& first, const QString& second)
{
    QMessageBox box(qtIcon(icon), boxTitle(caption), text, QMessageBox::NoButton);
    box.setWindowModality(Qt::ApplicationModal);
    QPushButton* const firstButton = box.addButton(first, QMessageBox::AcceptRole);
    QPushButton* const secondButton = box.addButton(second, QMessageBox::DestructiveRole);
    box.setDefaultButton(firstButton);
    box.setEscapeButton(firstButton);
    box.exec();
    return box.clickedButton() != secondButton;
}
