#pragma once

#include "journal/level.h"

#include <QList>
#include <QRect>
#include <QString>
#include <QWidget>

#include <array>

// The values of a count axis: 0, step, 2 step, ... up to the first tick at or above highest, in
// at most maxIntervals steps (at least one), the step the smallest of 1, 2 or 5 times a power of
// ten that allows it. Whole numbers only: the axis counts grades.
QList<int> countAxisTicks(int highest, int maxIntervals);

// The grades per level as bars: one group per level, a bar per grade from 5 to 2, the count on
// each bar, and a count axis whose labels are whole numbers spaced so that they never overlap,
// whatever the widget's size.
class GradeChart final : public QWidget
{
    Q_OBJECT

public:
    // counts[level][grade - 2]
    using Counts = std::array<std::array<int, 4>, kLevelCount>;

    struct AxisLabel
    {
        int value = 0;
        QString text;
        QRect rect; // where the text is drawn
    };

    struct Bar
    {
        Level level = Level::Easy;
        int grade = 0;
        int count = 0;
        QRect rect;           // the bar; empty for a count of 0
        QString text;         // the count written on it
        QRect textRect;       // where that text is drawn
        bool upright = false; // written from the bottom up: too wide for the bar
    };

    explicit GradeChart(QWidget* parent = nullptr);

    void setCounts(const Counts& counts);
    const Counts& counts() const { return m_counts; }
    // A line under the title, for what the counts rest on; none when empty.
    void setNote(const QString& note);
    const QString& note() const { return m_note; }

    // What the chart draws at its current size.
    QList<AxisLabel> axisLabels() const;
    QList<Bar> bars() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static QString title();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Layout;
    Layout layout() const;
    int placeLegend(Layout& out, const QRect& area) const;
    void placeBars(Layout& out, int namesTop, double top, bool upright) const;

    Counts m_counts{};
    QString m_note;
};
