/*
 * Builds push buttons and button rows for dialogs, with Russian labels and the rows' signals
 * already connected to the dialog. The widgets belong to the parent given, as Qt parents delete
 * their children.
 */
#include "teacher/dialogparts.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

QPushButton* dialogButton(QWidget* parent, const char* name, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    // Push buttons inside a QDialog are auto-default otherwise, and Enter could press this one.
    button->setAutoDefault(false);
    return button;
}

QDialogButtonBox* saveCancelButtons(QDialog* dialog)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, dialog);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    buttons->button(QDialogButtonBox::Save)->setText(QStringLiteral("Сохранить"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

QDialogButtonBox* closeButton(QDialog* dialog)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Закрыть"));
    // Close has the reject role in QDialogButtonBox, so it emits rejected.
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}
