#pragma once

#include "teacher/bellschedule.h"
#include "teacher/classlist.h"
#include "teacher/lessons.h"

#include <QObject>

class FileDialogs;
class MessageBoxes;
class QMenu;
class QTableWidget;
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
    // A row per lesson shown: its class, who came, who was absent, names not on the list.
    QTableWidget* rollTable() const { return m_roll; }

    // The runs' lessons by the bells, named with their classes.
    QList<Lesson> lessonsOf(const QList<RunRecord>& runs) const;
    // The lessons of runs (as lessonsOf gave them) that the filter lets through, in the roll.
    void showRoll(const QList<RunRecord>& runs, const QList<Lesson>& lessons,
                  const RunFilter& filter);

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
    QTableWidget* m_roll;
};
