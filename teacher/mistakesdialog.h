#pragma once

#include "teacher/journalreader.h"
#include "teacher/mistakes.h"

#include <QDialog>

class FileDialogs;
class MessageBoxes;
class QCheckBox;
class QComboBox;
class QTableWidget;
class QTextBrowser;

// Mistakes: a pupil's own checked sheet, to go over and to print as "работа над ошибками", and
// the class's: how many pupils got each row of each variant wrong, V and K apart.
class MistakesDialog final : public QDialog
{
    Q_OBJECT

public:
    MistakesDialog(const QList<RunRecord>& runs, const QString& installDir, MessageBoxes& boxes,
                   FileDialogs& dialogs, QWidget* parent);

    void savePdfClicked();

private:
    struct Sheet
    {
        int run;
        int exercise;
    };
    void showExercises();
    void showSheet();
    void showClassMisses();
    const MistakeSheet* chosen() const;

    QList<RunRecord> m_runs;
    QString m_installDir;
    MessageBoxes& m_boxes;
    FileDialogs& m_dialogs;
    QList<Sheet> m_sheets; // of the pupil chosen, as the exercise box lists them
    std::optional<MistakeSheet> m_sheet;
    QComboBox* m_pupilBox;
    QComboBox* m_exerciseBox;
    QTextBrowser* m_view;
    QCheckBox* m_firstOnly;
    QTableWidget* m_classMisses;
};

bool writeMistakeSheetPdf(const QString& path, const MistakeSheet& sheet,
                          const QString& picturePath, QString& errorText);
