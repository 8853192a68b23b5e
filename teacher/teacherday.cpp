/*
 * Keeps the bell schedule and class list, splits runs into lessons with them, and shows the
 * attendance of each lesson in a table. lessonsOf() prepares the lessons, and showRoll() fills the
 * table and keeps the runs, lessons and filter that the menu's dialogs later work from. Lessons
 * refer to runs by position, so the two lists must come from the same reading. When the teacher
 * edits the bells or the list, the new value is stored first and changed() is emitted after it, so
 * that a listener can ask for the lessons again.
 */
#include "teacher/teacherday.h"

#include "journal/messageboxes.h"
#include "teacher/bellscheduledialog.h"
#include "teacher/classlistdialog.h"
#include "teacher/classroll.h"
#include "teacher/gradebookdialog.h"
#include "teacher/mistakesdialog.h"
#include "teacher/progressdialog.h"

#include <QHeaderView>
#include <QMenu>
#include <QTableWidget>

namespace {

const QString kCaption = QStringLiteral("Журнал учителя");

} // namespace

// Loads both settings before building the menu and the table. A file that cannot be read brings a
// warning, and the window still opens. The menu and the table have the window as their parent.
TeacherDay::TeacherDay(MessageBoxes& boxes, FileDialogs& dialogs, const QString& installDir,
                       QWidget* window)
    : QObject(window), m_boxes(boxes), m_dialogs(dialogs), m_window(window),
      m_installDir(installDir), m_menu(new QMenu(QStringLiteral("Класс"), window)),
      m_roll(new QTableWidget(0, 6, window))
{
    QString error;
    // Whatever is returned is used, and only the error text tells that the file could not be read.
    m_bells = loadBellSchedule(bellSchedulePaths(installDir), error);
    if (!error.isEmpty())
        m_boxes.show(QStringLiteral("Расписание звонков не прочитано (%1); уроки делятся по "
                                    "расписанию по умолчанию.")
                         .arg(error),
                     kCaption, BoxIcon::Warning);
    // The return value decides here, not the text, so an error left over from the bells cannot
    // raise this warning.
    if (!loadClassList(classListPaths(installDir), m_list, error))
        m_boxes.show(QStringLiteral("Список классов не прочитан: %1.").arg(error), kCaption,
                     BoxIcon::Warning);

    m_menu->menuAction()->setObjectName(QStringLiteral("classMenuAction"));
    QAction* bellsAction =
        m_menu->addAction(QStringLiteral("Расписание звонков…"), this, &TeacherDay::editBells);
    bellsAction->setObjectName(QStringLiteral("bellsAction"));
    QAction* listAction =
        m_menu->addAction(QStringLiteral("Список классов…"), this, &TeacherDay::editClassList);
    listAction->setObjectName(QStringLiteral("classListAction"));
    QAction* marksAction = m_menu->addAction(QStringLiteral("Оценки для журнала…"), this,
                                             &TeacherDay::gradebookClicked);
    marksAction->setObjectName(QStringLiteral("gradebookAction"));
    QAction* mistakesAction = m_menu->addAction(QStringLiteral("Работа над ошибками…"), this,
                                                &TeacherDay::mistakesClicked);
    mistakesAction->setObjectName(QStringLiteral("mistakesAction"));
    QAction* progressAction =
        m_menu->addAction(QStringLiteral("Успехи по урокам…"), this, &TeacherDay::progressClicked);
    progressAction->setObjectName(QStringLiteral("progressAction"));

    m_roll->setObjectName(QStringLiteral("rollTable"));
    m_roll->setAccessibleName(QStringLiteral("Посещаемость по урокам"));
    // Six headers for the six columns made above, in the order in which showRoll() lists its
    // cells.
    m_roll->setHorizontalHeaderLabels({QStringLiteral("Урок"), QStringLiteral("Класс"),
                                       QStringLiteral("Пришли"), QStringLiteral("Отсутствуют"),
                                       QStringLiteral("Не в списке"),
                                       QStringLiteral("Однофамильцы")});
    m_roll->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_roll->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_roll->verticalHeader()->setVisible(false);
    m_roll->horizontalHeader()->setStretchLastSection(true);
}

// Splits by the bells first, since classes are named for lessons that already exist. The result
// depends on m_bells and m_list and is out of date once either changes.
QList<Lesson> TeacherDay::lessonsOf(const QList<RunRecord>& runs) const
{
    // The leading colons reach the free function, which this method's own name would otherwise
    // hide.
    QList<Lesson> lessons = ::lessonsOf(runs, m_bells);
    nameLessonClasses(lessons, runs, m_list);
    return lessons;
}

// Rebuilds the table from nothing on each call. The three arguments are kept together, because
// periodLessons() and the dialogs look up m_lessons' run positions in m_runs.
void TeacherDay::showRoll(const QList<RunRecord>& runs, const QList<Lesson>& lessons,
                          const RunFilter& filter)
{
    m_runs = runs;
    m_lessons = lessons;
    m_filter = filter;
    m_roll->setRowCount(0);
    // The newest lesson on top, as the lesson box lists them.
    for (qsizetype i = lessons.size() - 1; i >= 0; --i) {
        const Lesson& lesson = lessons[i];
        // A lesson is shown or left out by its first run alone. The check for an empty lesson has
        // to come first, as first() needs an element.
        if (lesson.runs.isEmpty() || !passesFilter(runs[lesson.runs.first()], filter))
            continue;
        const LessonRoll roll = lessonRoll(m_list, runs, lesson);
        QStringList unsure;
        // A surname that fits several pupils is shown with all their full names, so that the
        // teacher can settle who came.
        for (const auto& [surname, pupils] : roll.unsure)
            unsure << QStringLiteral("%1 (%2)").arg(
                surname, m_list.fullNames(pupils).join(QStringLiteral(" или ")));
        const QStringList cells{lesson.title(),
                                roll.classes.join(QStringLiteral(", ")),
                                QString::number(roll.present.size()),
                                m_list.fullNames(roll.absent).join(QStringLiteral(", ")),
                                roll.unlisted.join(QStringLiteral(", ")),
                                unsure.join(QStringLiteral("; "))};
        const int row = m_roll->rowCount();
        m_roll->insertRow(row);
        for (int c = 0; c < cells.size(); ++c) {
            auto* cell = new QTableWidgetItem(cells[c]);
            // The tooltip gives the whole text where a long list of names is cut off by the
            // column.
            cell->setToolTip(cells[c]);
            m_roll->setItem(row, c, cell);
        }
    }
    m_roll->resizeColumnsToContents();
}

// The dialog opens without blocking, so the work is done in the handler when it is accepted;
// cancelling changes nothing.
void TeacherDay::editBells()
{
    auto* dialog = new BellScheduleDialog(m_bells, m_boxes, m_window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        QString error;
        const QString path = teacherBellSchedulePath();
        if (!saveBellSchedule(path, dialog->schedule(), error))
            m_boxes.show(QStringLiteral("Расписание не сохранено в «%1»: %2; оно действует до "
                                        "закрытия программы.")
                             .arg(path, error),
                         kCaption, BoxIcon::Warning);
        // Taken over even when saving failed, as the warning promises. It has to be set before
        // changed(), or a listener calling lessonsOf() would still split by the old bells.
        m_bells = dialog->schedule();
        emit changed();
    });
    dialog->open();
}

void TeacherDay::editClassList()
{
    // Collects the surnames found in the runs last shown, each spelling once, to offer them to the
    // dialog. Runs without a surname add nothing. The comparison minds case but the sorting does
    // not, so two spellings that differ only in case both stay and stand together.
    QStringList surnames;
    for (const RunRecord& run : m_runs) {
        if (run.hasSurname && !surnames.contains(run.surname))
            surnames << run.surname;
    }
    surnames.sort(Qt::CaseInsensitive);
    auto* dialog = new ClassListDialog(m_list, surnames, m_boxes, m_dialogs, m_window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] { saveList(dialog->classList()); });
    dialog->open();
}

// A failed save is only a warning: the list still takes effect for this session.
void TeacherDay::saveList(const ClassList& list)
{
    QString error;
    // The installation's list is the school's: the teacher's changes go to their own folder,
    // which is read first from then on.
    if (!saveClassList(teacherClassListPath(), list, error))
        m_boxes.show(QStringLiteral("Список классов не сохранён: %1; он действует до закрытия "
                                    "программы.")
                         .arg(error),
                     kCaption, BoxIcon::Warning);
    m_list = list;
    emit changed();
}

QList<Lesson> TeacherDay::periodLessons() const
{
    // The lessons of the period chosen; a single lesson chosen still gives the whole period.
    RunFilter period = m_filter;
    period.lesson = nullptr;
    QList<Lesson> lessons;
    for (const Lesson& lesson : m_lessons) {
        if (!lesson.runs.isEmpty() && passesFilter(m_runs[lesson.runs.first()], period))
            lessons << lesson;
    }
    return lessons;
}

void TeacherDay::gradebookClicked()
{
    const QList<Lesson> lessons = periodLessons();
    // The runs are passed whole and not filtered, because the lessons point into them by position
    // and a shortened list would shift those positions.
    auto* dialog = new GradebookDialog(m_list, m_runs, lessons, m_boxes, m_dialogs, m_window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void TeacherDay::mistakesClicked()
{
    // Here the filter is used as it stands, so a single chosen lesson counts, unlike in the two
    // dialogs that take the whole period.
    auto* dialog = new MistakesDialog(filterRuns(m_runs, m_filter), m_installDir, m_boxes,
                                      m_dialogs, m_window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void TeacherDay::progressClicked()
{
    auto* dialog = new ProgressDialog(m_list, m_runs, periodLessons(), m_window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}
