#include "teacher/overviewsheet.h"

#include "platform/paths.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

OverviewSheet::OverviewSheet(const QImage& sheet, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("overviewSheet"));
    setWindowTitle(QStringLiteral("Схемы заданий"));

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("overviewPicture"));
    picture->setPixmap(QPixmap::fromImage(sheet));
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(picture);
    scroll->setAlignment(Qt::AlignCenter);
    scroll->setBackgroundRole(QPalette::Base);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Закрыть"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scroll);
    layout->addWidget(buttons);

    // The whole width of the sheet where the screen has it, and as much of its height.
    const QSize room = screen() ? screen()->availableSize() * 0.9 : QSize(1200, 800);
    resize(std::min(room.width(), sheet.width() + 60),
           std::min(room.height(), sheet.height() + 90));
}

QString installedOverviewPath()
{
    return shippedDocumentPath(QStringLiteral(BRELION_OVERVIEW_PATH));
}
