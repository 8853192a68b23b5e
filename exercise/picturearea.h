#pragma once

#include <QImage>
#include <QWidget>

// The circuit picture's area: the picture at its natural size from the top-left corner, cut at the
// area's edges and never scaled; where it is smaller the window's background shows. With the
// keyboard focus, which Tab gives it so that a screen reader reads its description, it is framed.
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
