#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The teacher's window asks for file names only through this interface, so that tests can answer.
class FileDialogs
{
public:
    virtual ~FileDialogs() = default;
    // Empty when the user cancelled.
    virtual QStringList openFileNames(QWidget* parent, const QString& caption,
                                      const QString& folder, const QString& filter) = 0;
    virtual QString saveFileName(QWidget* parent, const QString& caption, const QString& suggested,
                                 const QString& filter) = 0;
};

class QtFileDialogs final : public FileDialogs
{
public:
    QStringList openFileNames(QWidget* parent, const QString& caption, const QString& folder,
                              const QString& filter) override;
    QString saveFileName(QWidget* parent, const QString& caption, const QString& suggested,
                         const QString& filter) override;
};
