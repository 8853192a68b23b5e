#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include <optional>

// The circuit picture's area: the picture at its natural size from the top-left corner, cut at the
// area's edges and never scaled; where it is smaller the window's background shows.
class PictureArea final : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    // doubleDensity, when not null, is the same picture at twice the size; it is drawn instead of
    // the plain one on a screen of more than one device pixel to a pixel.
    void setPicture(const QImage& picture, const QImage& doubleDensity = QImage());
    const QImage& picture() const { return m_picture; }
    const QImage& doubleDensityPicture() const { return m_doubleDensity; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
    QImage m_doubleDensity;
};

// True when doubleDensity is plain drawn at twice the size: exactly twice as wide and high, and
// shrunk back, with its ink where plain has ink. An installation that puts its own picture in
// place of one of ours keeps a double of the old picture beside it; that one must not be shown.
bool isDoubleDensityOf(const QImage& doubleDensity, const QImage& plain);

// Reads a circuit picture as a Windows bitmap, whatever the file's content claims to be. Nothing
// when the file is missing, unreadable, not a bitmap or larger than a picture can sensibly be.
std::optional<QImage> loadCircuitPicture(const QString& path);
