#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

// Mean grades over the lessons as lines: the class's, and one pupil's beside it. The lines differ
// in dash and marker shape as well as in colour, so that a grey print or a colour-blind eye
// tells them apart; a lesson without grades leaves a gap.
class ProgressChart final : public QWidget
{
    Q_OBJECT

public:
    explicit ProgressChart(QWidget* parent = nullptr);

    // lessons: a label per lesson; means 0 where there is no grade.
    void setData(const QStringList& lessons, const QList<double>& classMeans, const QString& pupil,
                 const QList<double>& pupilMeans);

    QSize sizeHint() const override { return {640, 300}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList m_lessons;
    QList<double> m_classMeans;
    QString m_pupil;
    QList<double> m_pupilMeans;
};
