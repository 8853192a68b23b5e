#include "teacher/filedialogs.h"

#include <QFileDialog>

QStringList QtFileDialogs::openFileNames(QWidget* parent, const QString& caption,
                                         const QString& folder, const QString& filter)
{
    return QFileDialog::getOpenFileNames(parent, caption, folder, filter);
}

QString QtFileDialogs::saveFileName(QWidget* parent, const QString& caption,
                                    const QString& suggested, const QString& filter)
{
    return QFileDialog::getSaveFileName(parent, caption, suggested, filter);
}
