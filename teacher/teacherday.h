#pragma once

#include "teacher/bellschedule.h"
#include "teacher/classlist.h"
#include "teacher/lessons.h"
#include "teacher/tablemodel.h"

#include <QObject>

class FileDialogs;
class MessageBoxes;
class QMenu;
class QWidget;

// What the teacher's window knows of the school day besides the journal: the bells, the class
// list with the teacher's merges, and who each lesson had. Both are read at the start from the
// teacher's own folder (or the installation's) and saved there when edited.
class TeacherDay final : public QObject
{
    Q_OBJECT

public:
    TeacherDay(MessageBoxes& boxes, FileDialogs& dialogs, const QString& installDir,
               QWidget* window);

    const BellSchedule& bells() const { return m_bells; }
    const ClassList& classList() const { return m_list; }

    // "Класс": the bells, the class list, the marks for the gradebook, the mistakes,
    // the progress.
    QMenu* menu() const { return m_menu; }

    // The runs' lessons by the bells, named with their classes.
    QList<Lesson> lessonsOf(const QList<RunRecord>& runs) const;
    // What the window shows: all the runs, their lessons (as lessonsOf gave them) and the
    // lesson or period chosen, for the roll and the dialogs.
    void setShown(const QList<RunRecord>& runs, const QList<Lesson>& lessons,
                  const RunFilter& filter);

    // The roll: a row per lesson shown, newest first, keyed by its date and number: its class,
    // who came, who was absent, names not on the list.
    static QList<TableColumn> rollColumns();
    QList<TableRow> rollRows() const;

    void editBells();
    void editClassList();
    void gradebookClicked();
    void mistakesClicked();
    void progressClicked();

signals:
    // The bells or the list changed: the lessons are to be found again.
    void changed();

private:
    void saveList(const ClassList& list);
    QList<Lesson> periodLessons() const;

    MessageBoxes& m_boxes;
    FileDialogs& m_dialogs;
    QWidget* m_window;
    QString m_installDir; // where the circuits' pictures are
    BellSchedule m_bells;
    ClassList m_list;
    QList<RunRecord> m_runs; // all the journals hold
    QList<Lesson> m_lessons; // theirs
    RunFilter m_filter;      // the lesson or period the window shows
    QMenu* m_menu;
};
