#pragma once

#include "teacher/classsummary.h"
#include "teacher/journalreader.h"

#include <QDateTime>
#include <QMainWindow>

class FileDialogs;
class GradeChart;
class MessageBoxes;
class QAction;
class QFileSystemWatcher;
class QLabel;
class QTabWidget;
class QTableWidget;
class QTimer;

// The teacher's window: the journal at a glance. One row per pupil, the grades per level as a
// chart, the selected pupil's exercises in order, the lines the reader did not understand, and
// exports for the class register (CSV, PDF) and worksheets on paper. It follows the journal as
// pupils go on writing to it.
class TeacherWindow final : public QMainWindow
{
    Q_OBJECT

public:
    // installDir is the installation folder (where the pictures are); empty when unknown.
    TeacherWindow(MessageBoxes& boxes, FileDialogs& dialogs, QString installDir,
                  QWidget* parent = nullptr);
    ~TeacherWindow() override;

    // Shows the journal at path and follows it. A journal that does not exist yet shows as empty
    // until it appears. False, after a box, when the file exists but cannot be read.
    bool openJournal(const QString& path);
    const QString& journalPath() const { return m_path; }
    const JournalReport& report() const { return m_report; }
    const ClassSummary& summary() const { return m_summary; }

    // How often the file is looked at besides the file system's change notices.
    void setPollInterval(int milliseconds);

    bool exportCsv(const QString& path);
    bool exportPdf(const QString& path);
    bool exportWorksheets(const QString& path);

    void openFileClicked();
    void openInstallationClicked();
    void exportCsvClicked();
    void exportPdfClicked();
    void worksheetsClicked();

public slots:
    // Reads the journal again if it has changed since the last reading.
    void reloadIfChanged();
    void reload();

signals:
    void reloaded();

private:
    QAction* makeAction(const char* name, const QString& text, void (TeacherWindow::*slot)());
    void showData();
    void showPupilTable();
    void showChart();
    void showNotes();
    void showSelectedPupil();
    void watch();
    QString suggestedName(const QString& suffix) const;

    MessageBoxes& m_boxes;
    FileDialogs& m_dialogs;
    QString m_installDir;
    QString m_path;
    JournalReport m_report;
    ClassSummary m_summary;
    bool m_exists = false;
    qint64 m_size = -1;
    QDateTime m_modified;

    QTableWidget* m_pupilTable;
    QTableWidget* m_exerciseTable;
    QTableWidget* m_notesTable;
    QTabWidget* m_bottomTabs;
    GradeChart* m_chart;
    QLabel* m_statusLabel;
    QFileSystemWatcher* m_watcher;
    QTimer* m_pollTimer;
    QTimer* m_reloadSoon;
};
