#pragma once

#include "teacher/classlist.h"
#include "teacher/gradebook.h"
#include "teacher/lessons.h"

#include <QDialog>

class FileDialogs;
class MessageBoxes;
class QComboBox;
class QLabel;
class QTableWidget;

// A class's marks for the school's gradebook: the class and the rule chosen, the marks as they
// will stand in the spreadsheet, saved as CSV or as a page to print.
class GradebookDialog final : public QDialog
{
    Q_OBJECT

public:
    // lessons as lessonsOf gave them for runs.
    GradebookDialog(const ClassList& list, const QList<RunRecord>& runs,
                    const QList<Lesson>& lessons, MessageBoxes& boxes, FileDialogs& dialogs,
                    QWidget* parent);

    const Gradebook& gradebook() const { return m_book; }

    void saveCsvClicked();
    void savePdfClicked();

private:
    void showBook();

    ClassList m_list;
    QList<RunRecord> m_runs;
    QList<Lesson> m_lessons;
    MessageBoxes& m_boxes;
    FileDialogs& m_dialogs;
    Gradebook m_book;
    QComboBox* m_classBox;
    QComboBox* m_ruleBox;
    QTableWidget* m_table;
    QLabel* m_notes;
};

// The page to print: the class, the rule, the marks, what "н" and "?" mean.
QString gradebookHtml(const Gradebook& book, const ClassList& list);
bool writeGradebookPdf(const QString& path, const Gradebook& book, const ClassList& list,
                       QString& errorText);
