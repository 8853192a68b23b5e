#pragma once

#include "teacher/classsummary.h"
#include "teacher/journalloader.h"
#include "teacher/journalreader.h"
#include "teacher/lessons.h"
#include "teacher/pdfexport.h"
#include "teacher/tablemodel.h"

#include <QDateTime>
#include <QMainWindow>

#include <memory>

class FileDialogs;
class GradeChart;
class MessageBoxes;
class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QProgressBar;
class QFileSystemWatcher;
class QLabel;
class QMenu;
class QProgressDialog;
class QSortFilterProxyModel;
class QSplitter;
class QTabWidget;
class QTableView;
class QTimer;
class QToolBar;
class TeacherDay;

inline const QString kTeacherTitle = QStringLiteral("Brelion 2.0 — журнал учителя");
inline const QString kTeacherErrorCaption = QStringLiteral("Ошибка");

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
    // The journal is read on a thread of its own: reloaded() tells when it is shown.
    bool openJournal(const QString& path);
    // Several journals (one per computer, one per lab) shown as one class.
    bool openJournals(const QStringList& paths);
    QString journalPath() const { return m_paths.value(0); }
    const QStringList& journalPaths() const { return m_paths; }
    // All the journals hold, and the part of it the lesson and period chosen let through.
    const JournalReport& report() const { return m_report; }
    const QList<RunRecord>& shownRuns() const { return m_shownRuns; }
    const ClassSummary& summary() const { return m_summary; }

    // How often the file is looked at besides the file system's change notices.
    void setPollInterval(int milliseconds);

    bool exportCsv(const QString& path);
    bool exportPdf(const QString& path);
    bool exportWorksheets(const QString& path, const WorksheetChoice& choice = {});
    bool exportAnswers(const QString& path);
    // The circuits' overview sheet that overviewClicked() shows; the installed one by default.
    void setOverviewPath(const QString& path) { m_overviewPath = path; }

    void openFileClicked();
    void openInstallationClicked();
    void exportCsvClicked();
    void exportPdfClicked();
    void worksheetsClicked(const WorksheetChoice& choice);
    void answersClicked();
    void overviewClicked();

public slots:
    // Reads what the journals gained, if they have changed since the last reading.
    void reloadIfChanged();
    void reload();

signals:
    void reloaded();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct FileStamp
    {
        bool exists = false;
        qint64 size = -1;
        QDateTime modified;
        bool operator==(const FileStamp&) const = default;
    };
    // One table of the window: its rows, the sorting between them and the view.
    struct Table
    {
        RowTableModel* model = nullptr;
        QSortFilterProxyModel* sorted = nullptr;
        QTableView* view = nullptr;
    };

    static QList<FileStamp> stampsOf(const QStringList& paths);
    void loaded(const JournalLoad& load);
    Table makeTable(const char* name, QList<TableColumn> columns);
    QToolBar* setUpToolBar();
    void addColumnsButton(QToolBar* toolBar);
    void setUpFilterBar();
    void setUpLowerTables();
    void setUpPanes();
    void setUpStatusBar();
    void setUpFollowing();
    void showLessons();
    void applyFilter();
    QString lessonText() const;
    void showHistory(const PupilSummary* pupil);
    void showMisses();
    QAction* makeAction(const char* name, const QString& text, void (TeacherWindow::*slot)());
    void showData();
    QString statusText() const;
    void showPupilTable();
    void showChart();
    void showNotes();
    void showSelectedPupil();
    void setUpPupilTable();
    QString selectedPupilKey() const;
    const PupilSummary* selectedPupil() const;
    void fitPanes();
    QMenu* makeWorksheetsMenu();
    ExportProgress progressFor(const QString& text);
    bool finishExport(bool saved, const QString& what, const QString& path, const QString& error);
    void watch();
    QString suggestedName(const QString& suffix) const;

    MessageBoxes& m_boxes;
    FileDialogs& m_dialogs;
    QString m_installDir;
    QString m_overviewPath;
    QStringList m_paths;
    JournalLoad m_load;
    JournalReport m_report;
    QList<Lesson> m_lessons;
    QList<Lesson> m_shownLessons; // what the lesson box lists
    QList<RunRecord> m_shownRuns;
    ClassSummary m_summary;
    QList<FileStamp> m_stamps; // the journals and their run records at the last reading

    Table m_pupils;
    Table m_exercises;
    Table m_notes;
    Table m_history;
    Table m_misses;
    bool m_showingPupils =
        false; // the pupil table is being filled: its selection is not the teacher's
    QComboBox* m_lessonBox = nullptr;
    QCheckBox* m_periodBox = nullptr;
    QDateEdit* m_fromEdit = nullptr;
    QDateEdit* m_toEdit = nullptr;
    QProgressBar* m_readProgress;
    QTabWidget* m_bottomTabs;
    QSplitter* m_topSplitter;
    QSplitter* m_mainSplitter;
    QMenu* m_columnsMenu = nullptr;
    bool m_sizedByHand = false;
    QString m_shownPupil; // whose exercises the lower table holds
    std::unique_ptr<QProgressDialog> m_progress;
    GradeChart* m_chart;
    QLabel* m_statusLabel;
    QFileSystemWatcher* m_watcher;
    QTimer* m_pollTimer;
    QTimer* m_reloadSoon;
    JournalLoader* m_loader;
    TeacherDay* m_day; // the bells, the class list, who came
};
