#pragma once

class QDialog;
class QDialogButtonBox;
class QPushButton;
class QString;
class QWidget;

// The pieces the teacher's dialogs are made of, alike in each.

// A button that Enter in a table does not press by accident.
QPushButton* dialogButton(QWidget* parent, const char* name, const QString& text);
// "Сохранить" (accept) and "Отмена" (reject), named "buttonBox".
QDialogButtonBox* saveCancelButtons(QDialog* dialog);
// "Закрыть" (reject).
QDialogButtonBox* closeButton(QDialog* dialog);
