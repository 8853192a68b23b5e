#include "ui/qtmessageboxes.h"

#include <QMessageBox>

void QtMessageBoxes::show(const QString& text, const QString& caption, BoxIcon icon)
{
    QMessageBox::Icon qtIcon = QMessageBox::NoIcon;
    switch (icon) {
    case BoxIcon::None:
        break;
    case BoxIcon::Warning:
        qtIcon = QMessageBox::Warning;
        break;
    case BoxIcon::Error:
        qtIcon = QMessageBox::Critical;
        break;
    }
    // Qt shows the application's name in place of an empty title; a blank keeps the title bar
    // empty, as a box without a caption has it.
    QMessageBox box(qtIcon, caption.isEmpty() ? QStringLiteral(" ") : caption, text,
                    QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}
