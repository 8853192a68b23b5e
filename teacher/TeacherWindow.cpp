#include "teacher/TeacherWindow.h"

#include "app/journal.h"
#include "app/messageboxes.h"
#include "teacher/filedialogs.h"
#include "teacher/gradechart.h"
#include "teacher/pdfexport.h"

#include <QAction>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHeaderView>
#include <QLabel>
#include <QSaveFile>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>

namespace {

const QString kTitle = QStringLiteral("Brelion 2.0 — журнал учителя");
const QString kErrorCaption = QStringLiteral("Ошибка");

QTableWidget* makeTable(QWidget* parent, const char* name, const QStringList& columns)
{
    auto* table = new QTableWidget(0, static_cast<int>(columns.size()), parent);
    table->setObjectName(QLatin1String(name));
    table->setHorizontalHeaderLabels(columns);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->verticalHeader()->setVisible(false);
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

QTableWidgetItem* item(const QString& text, bool number = false)
{
    auto* cell = new QTableWidgetItem(text);
    if (number)
        cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return cell;
}

bool saveBytes(const QString& path, const QByteArray& bytes, QString& errorText)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        errorText = file.errorString();
        return false;
    }
    return true;
}

QString withSuffix(const QString& path, const QString& suffix)
{
    return QFileInfo(path).suffix().isEmpty() ? path + QLatin1Char('.') + suffix : path;
}

} // namespace

TeacherWindow::TeacherWindow(MessageBoxes& boxes, FileDialogs& dialogs, QString installDir,
                             QWidget* parent)
    : QMainWindow(parent), m_boxes(boxes), m_dialogs(dialogs), m_installDir(std::move(installDir)),
      m_statusLabel(new QLabel(this)), m_watcher(new QFileSystemWatcher(this)),
      m_pollTimer(new QTimer(this)), m_reloadSoon(new QTimer(this))
{
    setObjectName(QStringLiteral("TeacherWindow"));
    setWindowTitle(kTitle);
    resize(1100, 720);

    auto* toolBar = addToolBar(QStringLiteral("Журнал"));
    toolBar->setObjectName(QStringLiteral("toolBar"));
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    toolBar->setMovable(false);
    toolBar->addAction(makeAction("openAction", QStringLiteral("Открыть журнал…"),
                                  &TeacherWindow::openFileClicked));
    toolBar->addAction(makeAction("openInstallationAction", QStringLiteral("Журнал установки"),
                                  &TeacherWindow::openInstallationClicked));
    toolBar->addAction(
        makeAction("reloadAction", QStringLiteral("Обновить"), &TeacherWindow::reload));
    toolBar->addSeparator();
    toolBar->addAction(makeAction("exportCsvAction", QStringLiteral("Таблица CSV…"),
                                  &TeacherWindow::exportCsvClicked));
    toolBar->addAction(makeAction("exportPdfAction", QStringLiteral("Отчёт PDF…"),
                                  &TeacherWindow::exportPdfClicked));
    toolBar->addAction(makeAction("worksheetsAction", QStringLiteral("Листы заданий PDF…"),
                                  &TeacherWindow::worksheetsClicked));

    m_pupilTable = makeTable(this, "pupilTable", pupilColumns());
    m_exerciseTable =
        makeTable(this, "exerciseTable",
                  {QStringLiteral("№"), QStringLiteral("Вход в программу"),
                   QStringLiteral("Начато"), QStringLiteral("Уровень"), QStringLiteral("Вариант"),
                   QStringLiteral("Итог"), QStringLiteral("Окончено"),
                   QStringLiteral("Строка журнала"), QStringLiteral("Примечание")});
    m_notesTable = makeTable(
        this, "notesTable",
        {QStringLiteral("Строка"), QStringLiteral("Что не так"), QStringLiteral("Текст строки")});

    m_chart = new GradeChart(this);
    m_chart->setObjectName(QStringLiteral("gradeChart"));

    m_bottomTabs = new QTabWidget(this);
    m_bottomTabs->setObjectName(QStringLiteral("bottomTabs"));
    m_bottomTabs->addTab(m_exerciseTable, QStringLiteral("Задания ученика"));
    m_bottomTabs->addTab(m_notesTable, QString());

    auto* top = new QSplitter(Qt::Horizontal, this);
    top->addWidget(m_pupilTable);
    top->addWidget(m_chart);
    top->setStretchFactor(0, 3);
    top->setStretchFactor(1, 2);
    auto* central = new QSplitter(Qt::Vertical, this);
    central->addWidget(top);
    central->addWidget(m_bottomTabs);
    setCentralWidget(central);

    m_statusLabel->setObjectName(QStringLiteral("statusLabel"));
    statusBar()->addWidget(m_statusLabel, 1);

    connect(m_pupilTable, &QTableWidget::itemSelectionChanged, this,
            &TeacherWindow::showSelectedPupil);
    // Change notices come in bursts while a line is written; one reading after them is enough.
    m_reloadSoon->setSingleShot(true);
    m_reloadSoon->setInterval(150);
    connect(m_reloadSoon, &QTimer::timeout, this, &TeacherWindow::reloadIfChanged);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, m_reloadSoon, qOverload<>(&QTimer::start));
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, m_reloadSoon,
            qOverload<>(&QTimer::start));
    // Change notices do not reach every file system (a journal on a network share), so the file
    // is also looked at every few seconds.
    m_pollTimer->setInterval(3000);
    connect(m_pollTimer, &QTimer::timeout, this, &TeacherWindow::reloadIfChanged);

    showData();
}

TeacherWindow::~TeacherWindow() = default;

QAction* TeacherWindow::makeAction(const char* name, const QString& text,
                                   void (TeacherWindow::*slot)())
{
    auto* action = new QAction(text, this);
    action->setObjectName(QLatin1String(name));
    connect(action, &QAction::triggered, this, slot);
    return action;
}

void TeacherWindow::setPollInterval(int milliseconds)
{
    m_pollTimer->setInterval(milliseconds);
}

bool TeacherWindow::openJournal(const QString& path)
{
    const QFileInfo info(path);
    JournalReport report;
    QString error;
    if (info.exists() && !readJournalFile(path, report, error)) {
        m_boxes.show(QStringLiteral("Не удалось открыть журнал «%1»: %2").arg(path, error),
                     kErrorCaption, BoxIcon::Error);
        return false;
    }
    m_path = path;
    m_report = std::move(report);
    m_summary = summarize(m_report);
    m_exists = info.exists();
    m_size = m_exists ? info.size() : -1;
    m_modified = m_exists ? info.lastModified() : QDateTime();
    m_pupilTable->clearSelection();
    setWindowTitle(kTitle + QStringLiteral(" — ") + QDir::toNativeSeparators(path));
    showData();
    watch();
    m_pollTimer->start();
    emit reloaded();
    return true;
}

void TeacherWindow::reloadIfChanged()
{
    if (m_path.isEmpty())
        return;
    const QFileInfo info(m_path);
    if (info.exists() == m_exists &&
        (!m_exists || (info.size() == m_size && info.lastModified() == m_modified))) {
        watch(); // a file replaced under the same name drops out of the watch
        return;
    }
    reload();
}

void TeacherWindow::reload()
{
    if (m_path.isEmpty())
        return;
    const QFileInfo info(m_path);
    JournalReport report;
    QString error;
    if (info.exists() && !readJournalFile(m_path, report, error)) {
        // Shown in the status line only: a box every few seconds would stop the teacher's work.
        m_statusLabel->setText(QStringLiteral("Не удалось прочитать журнал: ") + error);
        return;
    }
    m_report = std::move(report);
    m_summary = summarize(m_report);
    m_exists = info.exists();
    m_size = m_exists ? info.size() : -1;
    m_modified = m_exists ? info.lastModified() : QDateTime();
    showData();
    watch();
    emit reloaded();
}

void TeacherWindow::watch()
{
    const QStringList files = m_watcher->files();
    const QStringList folders = m_watcher->directories();
    // The folder tells when a journal that does not exist yet is created.
    const QString folder = QFileInfo(m_path).absolutePath();
    for (const QString& file : files) {
        if (file != m_path)
            m_watcher->removePath(file);
    }
    for (const QString& dir : folders) {
        if (dir != folder)
            m_watcher->removePath(dir);
    }
    if (!m_watcher->directories().contains(folder) && QFileInfo(folder).isDir())
        m_watcher->addPath(folder);
    if (m_exists && !m_watcher->files().contains(m_path))
        m_watcher->addPath(m_path);
}

void TeacherWindow::showData()
{
    showPupilTable();
    showChart();
    showNotes();
    showSelectedPupil();

    const QString where = QDir::toNativeSeparators(m_path);
    if (m_path.isEmpty()) {
        m_statusLabel->setText(QStringLiteral("Журнал не открыт."));
    } else if (!m_exists) {
        m_statusLabel->setText(QStringLiteral("Журнал ещё не создан: %1. Он появится, когда первый "
                                              "ученик войдёт в программу.")
                                   .arg(where));
    } else {
        m_statusLabel->setText(
            QStringLiteral("%1 — строк: %2, запусков: %3, учеников: %4, заданий: %5")
                .arg(where)
                .arg(m_report.lineCount)
                .arg(m_summary.runs)
                .arg(m_summary.pupils.size())
                .arg(m_summary.started));
    }
}

void TeacherWindow::showPupilTable()
{
    QString selected;
    if (const QList<QTableWidgetItem*> items = m_pupilTable->selectedItems(); !items.isEmpty())
        selected = m_pupilTable->item(items.first()->row(), 0)->text();

    const QSignalBlocker blocker(m_pupilTable);
    m_pupilTable->clearContents();
    m_pupilTable->setRowCount(static_cast<int>(m_summary.pupils.size()));
    int selectedRow = -1;
    for (int r = 0; r < m_summary.pupils.size(); ++r) {
        const QStringList row = pupilRow(m_summary.pupils[r]);
        for (int c = 0; c < row.size(); ++c)
            m_pupilTable->setItem(r, c, item(row[c], c > 0));
        if (!selected.isEmpty() && row.first() == selected)
            selectedRow = r;
    }
    m_pupilTable->resizeColumnsToContents();
    if (selectedRow >= 0)
        m_pupilTable->selectRow(selectedRow);
    else
        m_pupilTable->clearSelection();
}

void TeacherWindow::showChart()
{
    m_chart->setCounts(m_summary.distribution);
}

void TeacherWindow::showNotes()
{
    m_notesTable->setRowCount(static_cast<int>(m_report.notes.size()));
    for (int r = 0; r < m_report.notes.size(); ++r) {
        const JournalNote& note = m_report.notes[r];
        m_notesTable->setItem(r, 0, item(QString::number(note.line), true));
        m_notesTable->setItem(r, 1, item(noteKindText(note.kind)));
        m_notesTable->setItem(r, 2, item(note.text));
    }
    m_notesTable->resizeColumnsToContents();
    m_bottomTabs->setTabText(1,
                             QStringLiteral("Непонятные строки (%1)").arg(m_report.notes.size()));
}

void TeacherWindow::showSelectedPupil()
{
    m_exerciseTable->setRowCount(0);
    const QList<QTableWidgetItem*> items = m_pupilTable->selectedItems();
    if (items.isEmpty())
        return;
    const int row = items.first()->row();
    if (row < 0 || row >= m_summary.pupils.size())
        return;
    const PupilSummary& pupil = m_summary.pupils[row];
    m_exerciseTable->setRowCount(static_cast<int>(pupil.exercises.size()));
    for (int r = 0; r < pupil.exercises.size(); ++r) {
        const PupilExercise& e = pupil.exercises[r];
        const QStringList cells{
            QString::number(r + 1),
            e.runTime,
            e.exercise.startTime,
            levelName(e.exercise.level),
            e.exercise.variant ? QString::number(e.exercise.variant) : QStringLiteral("?"),
            outcomeText(e.exercise),
            e.exercise.endTime,
            QString::number(e.exercise.line),
            e.interleaved ? QStringLiteral("записи двух компьютеров перемешаны, ученик мог быть "
                                           "указан неверно")
                          : QString()};
        for (int c = 0; c < cells.size(); ++c) {
            QTableWidgetItem* cell = item(cells[c], c == 0 || c == 4 || c == 7);
            if (c == 5 && e.exercise.outcome == Outcome::Graded && e.exercise.grade == 2)
                cell->setForeground(Qt::red);
            m_exerciseTable->setItem(r, c, cell);
        }
    }
    m_exerciseTable->resizeColumnsToContents();
    m_bottomTabs->setCurrentWidget(m_exerciseTable);
}

QString TeacherWindow::suggestedName(const QString& suffix) const
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    return folder + QLatin1Char('/') +
           QStringLiteral("Журнал %1.%2").arg(QDate::currentDate().toString(Qt::ISODate), suffix);
}

bool TeacherWindow::exportCsv(const QString& path)
{
    QString error;
    if (!saveBytes(path, classCsv(m_summary), error)) {
        m_boxes.show(QStringLiteral("Не удалось сохранить таблицу «%1»: %2").arg(path, error),
                     kErrorCaption, BoxIcon::Error);
        return false;
    }
    statusBar()->showMessage(QStringLiteral("Таблица сохранена: ") + path, 5000);
    return true;
}

bool TeacherWindow::exportPdf(const QString& path)
{
    QString error;
    if (!writeReportPdf(path, QDir::toNativeSeparators(m_path), m_report, m_summary, error)) {
        m_boxes.show(QStringLiteral("Не удалось сохранить отчёт «%1»: %2").arg(path, error),
                     kErrorCaption, BoxIcon::Error);
        return false;
    }
    statusBar()->showMessage(QStringLiteral("Отчёт сохранён: ") + path, 5000);
    return true;
}

bool TeacherWindow::exportWorksheets(const QString& path)
{
    // Without a known installation the pictures are looked for beside the open journal, which
    // lives in the installation folder.
    const QString pictures = !m_installDir.isEmpty() ? m_installDir
                             : !m_path.isEmpty()     ? QFileInfo(m_path).absolutePath()
                                                     : QString();
    QStringList missing;
    QString error;
    if (!writeWorksheetsPdf(path, pictures, missing, error)) {
        m_boxes.show(QStringLiteral("Не удалось сохранить листы заданий «%1»: %2").arg(path, error),
                     kErrorCaption, BoxIcon::Error);
        return false;
    }
    if (!missing.isEmpty()) {
        QStringList shown = missing.mid(0, 8);
        if (missing.size() > shown.size())
            shown << QStringLiteral("… и ещё %1").arg(missing.size() - shown.size());
        m_boxes.show(QStringLiteral("Листы заданий сохранены, но без некоторых рисунков схем "
                                    "(файлы не найдены или повреждены):\n") +
                         shown.join(QLatin1Char('\n')),
                     QStringLiteral("Листы заданий"), BoxIcon::Warning);
    }
    statusBar()->showMessage(QStringLiteral("Листы заданий сохранены: ") + path, 5000);
    return true;
}

void TeacherWindow::openFileClicked()
{
    const QString folder = m_path.isEmpty() ? m_installDir : QFileInfo(m_path).absolutePath();
    const QString path = m_dialogs.openFileName(this, QStringLiteral("Открыть журнал"), folder,
                                                QStringLiteral("Журнал (*.log);;Все файлы (*)"));
    if (!path.isEmpty())
        openJournal(path);
}

void TeacherWindow::openInstallationClicked()
{
    if (m_installDir.isEmpty()) {
        m_boxes.show(QStringLiteral("Папка установки не найдена: программа установлена "
                                    "некорректно. Откройте файл журнала сами."),
                     kErrorCaption, BoxIcon::Error);
        return;
    }
    openJournal(Journal::pathFor(m_installDir));
}

void TeacherWindow::exportCsvClicked()
{
    const QString path =
        m_dialogs.saveFileName(this, QStringLiteral("Сохранить таблицу"), suggestedName("csv"),
                               QStringLiteral("Таблица CSV (*.csv)"));
    if (!path.isEmpty())
        exportCsv(withSuffix(path, QStringLiteral("csv")));
}

void TeacherWindow::exportPdfClicked()
{
    const QString path =
        m_dialogs.saveFileName(this, QStringLiteral("Сохранить отчёт"), suggestedName("pdf"),
                               QStringLiteral("Документ PDF (*.pdf)"));
    if (!path.isEmpty())
        exportPdf(withSuffix(path, QStringLiteral("pdf")));
}

void TeacherWindow::worksheetsClicked()
{
    QString suggested = suggestedName("pdf");
    suggested.replace(QStringLiteral("Журнал "), QStringLiteral("Листы заданий "));
    const QString path = m_dialogs.saveFileName(this, QStringLiteral("Сохранить листы заданий"),
                                                suggested, QStringLiteral("Документ PDF (*.pdf)"));
    if (!path.isEmpty())
        exportWorksheets(withSuffix(path, QStringLiteral("pdf")));
}
