#include "teacher/progressdialog.h"

#include "teacher/dialogparts.h"
#include "teacher/progresschart.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QString meanText(double mean)
{
    return mean > 0 ? QString::number(mean, 'f', 2).replace(u'.', u',') : QString();
}

} // namespace

QStringList notPassedLines(const ClassProgress& progress)
{
    QStringList lines;
    for (Level level : kLevels) {
        QStringList names;
        for (const PupilProgress& pupil : progress.pupils) {
            if (!pupil.passed[levelIndex(level)])
                names << pupil.name;
        }
        if (!names.isEmpty())
            lines << QStringLiteral("Не сдали уровень «%1» (оценка 3 или выше): %2")
                         .arg(levelName(level), names.join(QStringLiteral(", ")));
    }
    return lines;
}

ProgressDialog::ProgressDialog(const ClassList& list, const QList<RunRecord>& runs,
                               const QList<Lesson>& lessons, QWidget* parent)
    : QDialog(parent), m_list(list), m_runs(runs), m_lessons(lessons),
      m_classBox(new QComboBox(this)), m_pupilBox(new QComboBox(this)),
      m_chart(new ProgressChart(this)), m_table(new QTableWidget(this)),
      m_notPassed(new QLabel(this))
{
    setObjectName(QStringLiteral("progressDialog"));
    setWindowTitle(QStringLiteral("Успехи по урокам"));
    m_classBox->setObjectName(QStringLiteral("progressClassBox"));
    m_classBox->addItem(QStringLiteral("Все ученики журнала"), QString());
    for (const QString& name : list.classNames())
        m_classBox->addItem(QStringLiteral("Класс %1").arg(name), name);
    m_pupilBox->setObjectName(QStringLiteral("progressPupilBox"));
    m_table->setObjectName(QStringLiteral("progressTable"));
    m_table->setAccessibleName(QStringLiteral("Успехи учеников по урокам"));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->setVisible(false);
    m_notPassed->setObjectName(QStringLiteral("notPassedLabel"));
    m_notPassed->setWordWrap(true);
    m_notPassed->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Класс:"), m_classBox);
    form->addRow(QStringLiteral("&Ученик на графике:"), m_pupilBox);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(m_chart);
    split->addWidget(m_table);
    QDialogButtonBox* close = closeButton(this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(split, 1);
    layout->addWidget(m_notPassed);
    layout->addWidget(close);

    connect(m_classBox, &QComboBox::currentIndexChanged, this, &ProgressDialog::showProgress);
    connect(m_pupilBox, &QComboBox::currentIndexChanged, this, &ProgressDialog::showChart);
    connect(m_table, &QTableWidget::currentCellChanged, this,
            [this](int row) { m_pupilBox->setCurrentIndex(row + 1); });
    resize(1000, 680);
    // A teacher with one class sees it at once.
    m_classBox->setCurrentIndex(list.classNames().size() == 1 ? 1 : 0);
    showProgress();
}

void ProgressDialog::showProgress()
{
    const QString className = m_classBox->currentData().toString();
    // Only the lessons that class had, when a class is chosen.
    QList<Lesson> lessons;
    for (const Lesson& lesson : m_lessons) {
        if (className.isEmpty() || lesson.classes.contains(className))
            lessons << lesson;
    }
    m_progress = progressOf(m_runs, lessons, m_list, className);

    QStringList columns{QStringLiteral("Ученик")};
    for (const Lesson& lesson : lessons)
        columns << lesson.date.toString(QStringLiteral("dd.MM")) +
                       QStringLiteral(" у.%1").arg(lesson.number);
    for (Level level : kLevels)
        columns << levelName(level);
    columns << QStringLiteral("Динамика");
    m_table->clear();
    m_table->setColumnCount(static_cast<int>(columns.size()));
    m_table->setHorizontalHeaderLabels(columns);
    m_table->setRowCount(static_cast<int>(m_progress.pupils.size()));
    for (int r = 0; r < m_progress.pupils.size(); ++r) {
        const PupilProgress& pupil = m_progress.pupils[r];
        QStringList cells{pupil.name};
        for (double mean : pupil.lessonMeans)
            cells << meanText(mean);
        for (Level level : kLevels)
            cells << (pupil.passed[levelIndex(level)] ? QStringLiteral("сдан")
                                                      : QStringLiteral("не сдан"));
        cells << trendText(pupil.trend);
        for (int c = 0; c < cells.size(); ++c)
            m_table->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    m_table->resizeColumnsToContents();
    m_notPassed->setText(notPassedLines(m_progress).join(QLatin1Char('\n')));

    const QSignalBlocker blocker(m_pupilBox);
    m_pupilBox->clear();
    m_pupilBox->addItem(QStringLiteral("— только класс —"));
    for (const PupilProgress& pupil : m_progress.pupils)
        m_pupilBox->addItem(pupil.name);
    showChart();
}

void ProgressDialog::showChart()
{
    QStringList labels;
    for (const Lesson& lesson : m_progress.lessons)
        labels << lesson.title();
    const int pupil = m_pupilBox->currentIndex() - 1;
    const bool one = pupil >= 0 && pupil < m_progress.pupils.size();
    m_chart->setData(labels, m_progress.classMeans, one ? m_progress.pupils[pupil].name : QString(),
                     one ? m_progress.pupils[pupil].lessonMeans : QList<double>());
}
