#pragma once

#include <QImage>
#include <QWidget>

// The circuit picture's area: the picture at its natural size from the top-left corner, cut at the
// area's edges and never scaled; where it is smaller the window's background shows.
class PictureArea final : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    void setPicture(const QImage& picture);
    const QImage& picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
};
