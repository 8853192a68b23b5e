#include "teacher/gradechart.h"

#include "teacher/journalreader.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <limits>

namespace {

constexpr int kMargin = 8;
constexpr int kGrades[] = {5, 4, 3, 2};

QColor gradeColor(int grade)
{
    switch (grade) {
    case 5:
        return {0x2e, 0x8b, 0x57};
    case 4:
        return {0x1e, 0x6f, 0xc0};
    case 3:
        return {0xe0, 0x9a, 0x1a};
    default:
        return {0xc6, 0x28, 0x28};
    }
}

QString gradeText(int grade)
{
    return QStringLiteral("«%1»").arg(grade);
}

QFont titleFont(QFont font)
{
    font.setBold(true);
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * 1.15);
    return font;
}

} // namespace

QList<int> countAxisTicks(int highest, int maxIntervals)
{
    highest = std::max(highest, 0);
    maxIntervals = std::max(maxIntervals, 1);
    // 1, 2, 5, 10, 20, 50, ... until highest fits in maxIntervals steps; in 64 bits, so that the
    // last tick above a highest near the int limit is still found.
    const auto intervalsFor = [highest](long long step) { return (highest + step - 1) / step; };
    long long step = 1;
    for (long long magnitude = 1; intervalsFor(step) > maxIntervals; magnitude *= 10) {
        for (int factor : {1, 2, 5}) {
            step = factor * magnitude;
            if (intervalsFor(step) <= maxIntervals)
                break;
        }
    }
    const long long intervals = std::max<long long>(1, intervalsFor(step));
    QList<int> ticks;
    for (long long i = 0; i <= intervals; ++i)
        ticks << static_cast<int>(std::min<long long>(i * step, std::numeric_limits<int>::max()));
    return ticks;
}

struct GradeChart::Layout
{
    QRect title;
    QRect note; // under the title; empty without a note
    QRect plot; // the bars stand on its bottom; its top is the highest tick
    QList<AxisLabel> labels;
    QList<Bar> bars;
    std::array<QRect, kLevelCount> levelNames;
    std::array<QRect, 4> legendSwatches;
    std::array<QRect, 4> legendTexts;
};

GradeChart::GradeChart(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QString GradeChart::title()
{
    return QStringLiteral("Оценки по уровням");
}

void GradeChart::setNote(const QString& note)
{
    if (note == m_note)
        return;
    m_note = note;
    setAccessibleDescription(note);
    update();
}

void GradeChart::setCounts(const Counts& counts)
{
    if (counts == m_counts)
        return;
    m_counts = counts;
    update();
}

QSize GradeChart::sizeHint() const
{
    return {460, 300};
}

QSize GradeChart::minimumSizeHint() const
{
    // Twelve bars, each as wide as a line is high, so that a count standing upright fits on it;
    // the axis labels beside them.
    const QFontMetrics fm = fontMetrics();
    return {12 * fm.height() * 10 / 7 + 6 * fm.averageCharWidth() + 2 * kMargin,
            8 * fm.height() + 2 * kMargin};
}

GradeChart::Layout GradeChart::layout() const
{
    const QFontMetrics fm = fontMetrics();
    const QFontMetrics titleMetrics(titleFont(font()));
    const int lineHeight = fm.height();
    const QRect area = rect().adjusted(kMargin, kMargin, -kMargin, -kMargin);
    Layout out;

    out.title = QRect(area.left(), area.top(), area.width(), titleMetrics.height());
    out.note =
        QRect(area.left(), out.title.bottom() + 1, area.width(), m_note.isEmpty() ? 0 : lineHeight);
    const int legendTop = placeLegend(out, area);
    const int gap = fm.averageCharWidth();

    int highest = 0;
    int widestCount = 0;
    for (const auto& level : m_counts) {
        for (int count : level) {
            highest = std::max(highest, count);
            widestCount = std::max(widestCount, fm.horizontalAdvance(QString::number(count)));
        }
    }
    // Counts wider than their bars stand upright over them, so that neighbours never run into
    // each other. The bars are no narrower than under an axis labelled up to five times the
    // highest count, more than any tick reaches.
    const int widestLabel = fm.horizontalAdvance(QString::number(std::max(highest, 1) * 5));
    const int narrowestBar = (area.width() - widestLabel - gap) / 3 * 7 / 10 / 4;
    const bool upright = widestCount > narrowestBar - 2;

    // Room above the plot for the count over the tallest bar and for the top axis label.
    const int headroom = upright ? std::max(widestCount + 2, lineHeight) : lineHeight;
    const int plotTop =
        std::max(out.title.bottom(), out.note.bottom()) + 1 + headroom + lineHeight / 2;
    const int namesTop = legendTop - lineHeight / 2 - lineHeight;
    const int plotBottom = namesTop - lineHeight / 4 - 1;
    const int plotHeight = std::max(1, plotBottom - plotTop + 1);

    // A label's height plus a third of it between neighbours keeps them apart and readable.
    const QList<int> ticks = countAxisTicks(highest, plotHeight / (lineHeight + lineHeight / 3));
    const double top = ticks.last();
    int labelWidth = 0;
    for (int value : ticks)
        labelWidth = std::max(labelWidth, fm.horizontalAdvance(QString::number(value)));

    out.plot = QRect(QPoint(area.left() + labelWidth + gap, plotTop),
                     QPoint(area.right(), plotTop + plotHeight - 1));
    const auto yFor = [&](int value) {
        return out.plot.bottom() + 1 - static_cast<int>(value / top * plotHeight + 0.5);
    };
    for (int value : ticks) {
        const int y = yFor(value);
        out.labels.append({value, QString::number(value),
                           QRect(area.left(), y - lineHeight / 2, labelWidth, lineHeight)});
    }

    placeBars(out, namesTop, top, upright);
    return out;
}

// The legend along the bottom, centred; returns its top.
int GradeChart::placeLegend(Layout& out, const QRect& area) const
{
    const QFontMetrics fm = fontMetrics();
    const int lineHeight = fm.height();
    const int swatch = fm.ascent() * 3 / 4;
    const int gap = fm.averageCharWidth();
    int legendWidth = 0;
    for (int grade : kGrades)
        legendWidth += swatch + gap / 2 + fm.horizontalAdvance(gradeText(grade)) + 2 * gap;
    legendWidth -= 2 * gap;
    int x = area.left() + std::max(0, (area.width() - legendWidth) / 2);
    const int legendTop = area.bottom() + 1 - lineHeight;
    for (int i = 0; i < 4; ++i) {
        const QString text = gradeText(kGrades[i]);
        out.legendSwatches[i] = QRect(x, legendTop + (lineHeight - swatch) / 2, swatch, swatch);
        x += swatch + gap / 2;
        out.legendTexts[i] = QRect(x, legendTop, fm.horizontalAdvance(text), lineHeight);
        x += out.legendTexts[i].width() + 2 * gap;
    }
    return legendTop;
}

// Four bars a level in the plot, each with its count over it, and the level's name below.
void GradeChart::placeBars(Layout& out, int namesTop, double top, bool upright) const
{
    const QFontMetrics fm = fontMetrics();
    const int lineHeight = fm.height();
    const int plotHeight = out.plot.height();
    const auto yFor = [&](int value) {
        return out.plot.bottom() + 1 - static_cast<int>(value / top * plotHeight + 0.5);
    };
    const int groupWidth = out.plot.width() / 3;
    const int barWidth = std::max(1, groupWidth * 7 / 10 / 4);
    for (Level level : kLevels) {
        const int index = levelIndex(level);
        const int groupLeft = out.plot.left() + index * groupWidth;
        const int barsLeft = groupLeft + (groupWidth - 4 * barWidth) / 2;
        out.levelNames[index] = QRect(groupLeft, namesTop, groupWidth, lineHeight);
        for (int i = 0; i < 4; ++i) {
            Bar bar;
            bar.level = level;
            bar.grade = kGrades[i];
            bar.count = m_counts[index][bar.grade - 2];
            bar.text = QString::number(bar.count);
            const int left = barsLeft + i * barWidth;
            // A count far below the top still shows as a bar.
            const int barTop =
                bar.count > 0 ? std::min(yFor(bar.count), out.plot.bottom() - 1) : yFor(0);
            if (bar.count > 0)
                bar.rect =
                    QRect(QPoint(left, barTop), QPoint(left + barWidth - 1, out.plot.bottom()));
            // Centred over the bar.
            const int textWidth = fm.horizontalAdvance(bar.text);
            bar.upright = upright;
            bar.textRect = upright ? QRect(left + (barWidth - lineHeight) / 2,
                                           barTop - textWidth - 2, lineHeight, textWidth)
                                   : QRect(left + (barWidth - textWidth) / 2, barTop - lineHeight,
                                           textWidth, lineHeight);
            out.bars.append(bar);
        }
    }
}

QList<GradeChart::AxisLabel> GradeChart::axisLabels() const
{
    return layout().labels;
}

QList<GradeChart::Bar> GradeChart::bars() const
{
    return layout().bars;
}

void GradeChart::paintEvent(QPaintEvent*)
{
    const Layout l = layout();
    QPainter painter(this);
    painter.fillRect(rect(), palette().base());
    const QColor text = palette().color(QPalette::Text);
    QColor grid = palette().color(QPalette::Mid);
    grid.setAlpha(110);

    painter.setPen(text);
    painter.setFont(titleFont(font()));
    painter.drawText(l.title, Qt::AlignHCenter | Qt::AlignTop, title());
    painter.setFont(font());
    if (!m_note.isEmpty())
        painter.drawText(l.note, Qt::AlignHCenter | Qt::AlignTop, m_note);

    for (const AxisLabel& label : l.labels) {
        const int y = label.rect.center().y();
        painter.setPen(label.value == 0 ? text : grid);
        painter.drawLine(l.plot.left(), y, l.plot.right(), y);
        painter.setPen(text);
        painter.drawText(label.rect, Qt::AlignRight | Qt::AlignVCenter, label.text);
    }

    for (const Bar& bar : l.bars) {
        if (!bar.rect.isEmpty())
            painter.fillRect(bar.rect, gradeColor(bar.grade));
        painter.setPen(text);
        if (!bar.upright) {
            painter.drawText(bar.textRect, Qt::AlignHCenter | Qt::AlignBottom, bar.text);
            continue;
        }
        // Read from the bottom up, starting just over the bar.
        painter.save();
        painter.translate(bar.textRect.left(), bar.textRect.bottom() + 1);
        painter.rotate(-90);
        painter.drawText(QRect(0, 0, bar.textRect.height(), bar.textRect.width()),
                         Qt::AlignLeft | Qt::AlignVCenter, bar.text);
        painter.restore();
    }
    for (Level level : kLevels) {
        painter.drawText(l.levelNames[levelIndex(level)], Qt::AlignHCenter | Qt::AlignTop,
                         levelName(level));
    }

    for (int i = 0; i < 4; ++i) {
        painter.fillRect(l.legendSwatches[i], gradeColor(kGrades[i]));
        painter.drawText(l.legendTexts[i], Qt::AlignLeft | Qt::AlignVCenter, gradeText(kGrades[i]));
    }
}
