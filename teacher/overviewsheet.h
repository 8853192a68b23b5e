#pragma once

#include <QDialog>
#include <QImage>
#include <QString>

// The sheet of all exercise circuits, each beside its truth table and the notes on its key, that
// the build draws and the package installs with its documentation. Shown at its own size in a
// window that scrolls.
class OverviewSheet final : public QDialog
{
    Q_OBJECT

public:
    OverviewSheet(const QImage& sheet, QWidget* parent = nullptr);
};

// Where the installation keeps the sheet: the package's documentation folder.
QString installedOverviewPath();
