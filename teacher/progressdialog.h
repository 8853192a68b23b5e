#pragma once

#include "teacher/classlist.h"
#include "teacher/progress.h"

#include <QDialog>

class ProgressChart;
class QComboBox;
class QLabel;
class QTableWidget;

// Progress across lessons: the class's and a pupil's mean grades as a chart, a row per pupil
// with each lesson's mean, the levels passed and whether the grades rise, and who has not yet
// passed each level.
class ProgressDialog final : public QDialog
{
    Q_OBJECT

public:
    // lessons as lessonsOf gave them for runs.
    ProgressDialog(const ClassList& list, const QList<RunRecord>& runs,
                   const QList<Lesson>& lessons, QWidget* parent);

    const ClassProgress& progress() const { return m_progress; }

private:
    void showProgress();
    void showChart();

    ClassList m_list;
    QList<RunRecord> m_runs;
    QList<Lesson> m_lessons;
    ClassProgress m_progress;
    QComboBox* m_classBox;
    QComboBox* m_pupilBox;
    ProgressChart* m_chart;
    QTableWidget* m_table;
    QLabel* m_notPassed;
};

// "Не сдали уровень «Средний»: Иванов, Петрова" per level with anyone left, one line each.
QStringList notPassedLines(const ClassProgress& progress);
