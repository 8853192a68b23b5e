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
        said << QStringLiteral("%1: класс %2%3")
                    .arg(lessons[i], text(classMeans.value(i)),
                         pupil.isEmpty()
                             ? QString()
                             : QStringLiteral(", %1 %2").arg(pupil, text(pupilMeans.value(i))));
    }
    setAccessibleDescription(said.join(QStringLiteral("; ")));
    update();
}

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
    const auto yOf = [&plot](double grade) {
        return plot.bottom() - (grade - 2.0) / 3.0 * plot.height();
    };
    painter.setPen(QColor(0xbd, 0xbd, 0xbd));
    for (int grade = 2; grade <= 5; ++grade) {
        const double y = yOf(grade);
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QRectF(0, y - metrics.height() / 2.0, left - 6, metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, QString::number(grade));
        painter.setPen(QColor(0xbd, 0xbd, 0xbd));
    }
    const qsizetype count = m_lessons.size();
    const auto xOf = [&](qsizetype i) {
        return count <= 1 ? plot.center().x()
                          : plot.left() + plot.width() * double(i) / double(count - 1);
    };
    painter.setPen(palette().color(QPalette::WindowText));
    // As many lesson labels as fit, the first and the last always.
    const int every = std::max<qsizetype>(
        1, count * (metrics.horizontalAdvance(QStringLiteral("00.00.0000")) + 8) /
                   std::max(1, plot.width()) +
               1);
    for (qsizetype i = 0; i < count; ++i) {
        if (i % every != 0 && i != count - 1)
            continue;
        const QString label = m_lessons[i].section(QLatin1Char(','), 0, 0);
        painter.drawText(QRectF(xOf(i) - 60, plot.bottom() + 4, 120, metrics.height()),
                         Qt::AlignHCenter | Qt::AlignTop, label);
    }
    const auto drawLine = [&](const QList<double>& means, const QColor& colour, Qt::PenStyle style,
                              bool squares) {
        QPen pen(colour, 2, style);
        painter.setPen(pen);
        QPainterPath path;
        bool open = false;
        for (qsizetype i = 0; i < means.size() && i < count; ++i) {
            if (means[i] <= 0) {
                open = false;
                continue;
            }
            const QPointF point(xOf(i), yOf(means[i]));
            open ? path.lineTo(point) : path.moveTo(point);
            open = true;
        }
        painter.drawPath(path);
        painter.setPen(QPen(colour, 1.5));
        painter.setBrush(squares ? QBrush(colour) : QBrush(Qt::white));
        for (qsizetype i = 0; i < means.size() && i < count; ++i) {
            if (means[i] <= 0)
                continue;
            const QRectF marker(xOf(i) - 4, yOf(means[i]) - 4, 8, 8);
            squares ? painter.drawRect(marker) : painter.drawEllipse(marker);
        }
        painter.setBrush(Qt::NoBrush);
    };
    const QColor classColour(0x15, 0x65, 0xc0);
    const QColor pupilColour(0xc6, 0x28, 0x28);
    drawLine(m_classMeans, classColour, Qt::SolidLine, false);
    if (!m_pupil.isEmpty())
        drawLine(m_pupilMeans, pupilColour, Qt::DashLine, true);

    // The legend above the plot: the line's look beside its name.
    int x = left;
    const int y = metrics.height();
    const auto legend = [&](const QString& name, const QColor& colour, Qt::PenStyle style,
                            bool squares) {
        painter.setPen(QPen(colour, 2, style));
        painter.drawLine(x, y, x + 28, y);
        painter.setPen(QPen(colour, 1.5));
        painter.setBrush(squares ? QBrush(colour) : QBrush(Qt::white));
        const QRectF marker(x + 10, y - 4, 8, 8);
        squares ? painter.drawRect(marker) : painter.drawEllipse(marker);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QPointF(x + 34, y + metrics.ascent() / 2.0 - 1), name);
        x += 34 + metrics.horizontalAdvance(name) + 24;
    };
    legend(QStringLiteral("средняя по классу"), classColour, Qt::SolidLine, false);
    if (!m_pupil.isEmpty())
        legend(m_pupil, pupilColour, Qt::DashLine, true);
}
