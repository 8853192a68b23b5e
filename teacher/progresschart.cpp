/*
 * Draws mean grades by lesson as a line chart, for a class and, if one is named, a pupil. setData
 * keeps the series, puts the same figures into the accessible description and asks for a repaint;
 * paintEvent works the plot out afresh from the widget's size and font, so no layout is stored
 * between paints. Means become points there, a null point marking a lesson without grades, and
 * drawSeries draws both the data and the samples in the legend.
 */
#include "teacher/progresschart.h"

#include <QPainter>
#include <QPainterPath>

ProgressChart::ProgressChart(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("progressChart"));
    setAccessibleName(QStringLiteral("Средние оценки по урокам"));
    setMinimumSize(320, 200);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
}

void ProgressChart::setData(const QStringList& lessons, const QList<double>& classMeans,
                            const QString& pupil, const QList<double>& pupilMeans)
{
    m_lessons = lessons;
    m_classMeans = classMeans;
    m_pupil = pupil;
    m_pupilMeans = pupilMeans;
    // What the lines show, for a screen reader.
    QStringList said;
    for (qsizetype i = 0; i < lessons.size(); ++i) {
        const auto text = [](double mean) {
            return mean > 0 ? QString::number(mean, 'f', 2).replace(u'.', u',')
                            : QStringLiteral("—");
        };
        // value() gives 0 for a lesson past the end of a series, which is then described by a
        // dash, like a lesson without grades.
        said << QStringLiteral("%1: класс %2%3")
                    .arg(lessons[i], text(classMeans.value(i)),
                         pupil.isEmpty()
                             ? QString()
                             : QStringLiteral(", %1 %2").arg(pupil, text(pupilMeans.value(i))));
    }
    setAccessibleDescription(said.join(QStringLiteral("; ")));
    update();
}

namespace {

const QColor kClassColour(0x15, 0x65, 0xc0);
const QColor kPupilColour(0xc6, 0x28, 0x28);

// A line of means: solid with open circles for the class, dashed with filled squares for the
// pupil; no line through a lesson without grades.
void drawSeries(QPainter& painter, const QList<QPointF>& points, const QColor& colour, bool pupil)
{
    painter.setPen(QPen(colour, 2, pupil ? Qt::DashLine : Qt::SolidLine));
    QPainterPath path;
    bool open = false;
    for (const QPointF& point : points) {
        // A null point is (0, 0), which no real point can be, as x never falls below the left
        // margin.
        if (point.isNull()) {
            open = false;
            continue;
        }
        // A lesson with gaps on both sides gets only a moveTo: its marker shows, with no line.
        open ? path.lineTo(point) : path.moveTo(point);
        open = true;
    }
    painter.drawPath(path);
    // A solid pen again, or the pupil's markers would have dashed outlines.
    painter.setPen(QPen(colour, 1.5));
    painter.setBrush(pupil ? QBrush(colour) : QBrush(Qt::white));
    for (const QPointF& point : points) {
        if (point.isNull())
            continue;
        const QRectF marker(point.x() - 4, point.y() - 4, 8, 8);
        pupil ? painter.drawRect(marker) : painter.drawEllipse(marker);
    }
    // drawPath fills with the current brush, so one left set here would fill the shape under the
    // next series.
    painter.setBrush(Qt::NoBrush);
}

} // namespace

void ProgressChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics metrics = fontMetrics();
    // Room beside the plot for half a date under the first and the last lesson.
    const int halfLabel = metrics.horizontalAdvance(QStringLiteral("00.00.0000")) / 2 + 4;
    const int left = std::max(metrics.horizontalAdvance(QStringLiteral("5")) + 12, halfLabel);
    const int top = metrics.height() * 2 + 8;
    const QRect plot(left, top, width() - left - halfLabel,
                     height() - top - metrics.height() * 2 - 8);
    if (plot.width() < 20 || plot.height() < 20)
        return;
    // Grade 2 lies on the bottom edge and 5 a full plot height above it: with a height of 150, a
    // mean of 3.5 stands 75 pixels up.
    const auto yOf = [&plot](double grade) {
        return plot.bottom() - (grade - 2.0) / 3.0 * plot.height();
    };
    const QColor text = palette().color(QPalette::WindowText);
    for (int grade = 2; grade <= 5; ++grade) {
        const double y = yOf(grade);
        painter.setPen(QColor(0xbd, 0xbd, 0xbd));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(text);
        painter.drawText(QRectF(0, y - metrics.height() / 2.0, left - 6, metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, QString::number(grade));
    }
    const qsizetype count = m_lessons.size();
    const auto xOf = [&](qsizetype i) {
        // A single lesson stands in the middle, which also keeps count - 1 from being a zero
        // divisor.
        return count <= 1 ? plot.center().x()
                          : plot.left() + plot.width() * double(i) / double(count - 1);
    };
    // As many lesson labels as fit, the first and the last always.
    const qsizetype every = 1 + count * (2 * halfLabel) / std::max(1, plot.width());
    for (qsizetype i = 0; i < count; ++i) {
        // With 10 lessons, labels 80 wide and a plot of 400, every is 1 + 800 / 400 = 3, so
        // lessons 0, 3, 6 and 9 are labelled.
        if (i % every != 0 && i != count - 1)
            continue;
        // Only the text before the first comma is drawn, as the room kept is that of a date.
        painter.drawText(
            QRectF(xOf(i) - halfLabel, plot.bottom() + 4, 2 * halfLabel, metrics.height()),
            Qt::AlignHCenter | Qt::AlignTop, m_lessons[i].section(u',', 0, 0));
    }
    const auto points = [&](const QList<double>& means) {
        QList<QPointF> points;
        for (qsizetype i = 0; i < means.size() && i < count; ++i)
            points << (means[i] > 0 ? QPointF(xOf(i), yOf(means[i])) : QPointF());
        return points;
    };
    drawSeries(painter, points(m_classMeans), kClassColour, false);
    if (!m_pupil.isEmpty())
        drawSeries(painter, points(m_pupilMeans), kPupilColour, true);

    // The legend above the plot: each line's look beside its name.
    int x = left;
    const int y = metrics.height();
    const auto legend = [&](const QString& name, const QColor& colour, bool pupil) {
        drawSeries(painter, {QPointF(x, y), QPointF(x + 28, y)}, colour, pupil);
        painter.setPen(text);
        painter.drawText(QPointF(x + 36, y + metrics.ascent() / 2.0 - 1), name);
        // x is captured by reference, so the pupil's entry starts after the class's name.
        x += 36 + metrics.horizontalAdvance(name) + 24;
    };
    legend(QStringLiteral("средняя по классу"), kClassColour, false);
    if (!m_pupil.isEmpty())
        legend(m_pupil, kPupilColour, true);
}
