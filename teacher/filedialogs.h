#pragma once

#include <QString>

class QWidget;

// The teacher's window asks for file names only through this interface, so that tests can answer.
class FileDialogs
{
public:
    virtual ~FileDialogs() = default;
    // An empty name when the user cancelled.
    virtual QString openFileName(QWidget* parent, const QString& caption, const QString& folder,
                                 const QString& filter) = 0;
    virtual QString saveFileName(QWidget* parent, const QString& caption, const QString& suggested,
                                 const QString& filter) = 0;
};

class QtFileDialogs final : public FileDialogs
{
public:
    QString openFileName(QWidget* parent, const QString& caption, const QString& folder,
                         const QString& filter) override;
    QString saveFileName(QWidget* parent, const QString& caption, const QString& suggested,
                         const QString& filter) override;
};
