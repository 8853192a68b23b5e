#pragma once

#include "teacher/classlist.h"

#include <QDialog>
#include <QStringList>

class FileDialogs;
class MessageBoxes;
class QTableWidget;
class QTabWidget;

// The class list as the teacher keeps it: the pupils, typed in or loaded from a spreadsheet's
// CSV, and the journal's surnames beside the pupils they were taken for. A surname on nobody's
// list is offered the pupils with the nearest surnames first; the choice is kept as a merge.
class ClassListDialog final : public QDialog
{
    Q_OBJECT

public:
    // journalSurnames: the surnames the journals hold, as typed.
    ClassListDialog(const ClassList& list, const QStringList& journalSurnames, MessageBoxes& boxes,
                    FileDialogs& dialogs, QWidget* parent);

    // What was accepted; the list given until then.
    const ClassList& classList() const { return m_list; }

    void importClicked();
    void accept() override;

private:
    QList<ClassPupil> tablePupils() const;
    void fillPupils(const QList<ClassPupil>& pupils);
    void fillSurnames();
    void addPupil();

    MessageBoxes& m_boxes;
    FileDialogs& m_dialogs;
    ClassList m_list;
    QStringList m_journalSurnames;
    QTabWidget* m_tabs;
    QTableWidget* m_pupils;
    QTableWidget* m_surnames;
};
