#include "teacher/TeacherWindow.h"

#include "app/journal.h"
#include "app/messageboxes.h"
#include "teacher/filedialogs.h"
#include "teacher/gradechart.h"
#include "teacher/pdfexport.h"
#include "teacher/pupiltable.h"

#include <QAction>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressDialog>
#include <QSaveFile>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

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
    // A row as high as its text needs: the style's default leaves room for a third fewer rows.
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 8);
    table->horizontalHeader()->setStretchLastSection(true);
    table->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    return table;
}

QTableWidgetItem* item(const QString& text, bool number = false)
{
    auto* cell = new QTableWidgetItem(text);
    if (number)
        cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return cell;
}

constexpr int kSortRole = Qt::UserRole;
constexpr int kPupilIndexRole = Qt::UserRole + 1;
constexpr int kPupilKeyRole = Qt::UserRole + 2;

// Who a row is across readings: the surname, or the runs without one.
QString pupilKey(const PupilSummary& pupil)
{
    return pupil.hasSurname ? QLatin1Char('+') + pupil.surname : QStringLiteral("-");
}

// Sorts by the key the cell carries, so that 10 comes after 9 and surnames keep the class order.
class SortedItem final : public QTableWidgetItem
{
public:
    using QTableWidgetItem::QTableWidgetItem;
    bool operator<(const QTableWidgetItem& other) const override
    {
        return QVariant::compare(data(kSortRole), other.data(kSortRole)) == QPartialOrdering::Less;
    }
};

// Columns as wide as their cells and their headers' lines; the room for the sort mark is kept
// beside every header, so that no header is cut whichever column the table is sorted by. (Qt's
// own fitting reserves a mark as wide as the header is high, too much for two-line headers.)
void fitColumns(QTableWidget* table)
{
    QHeaderView* header = table->horizontalHeader();
    const QFontMetrics fm = header->fontMetrics();
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    const int mark = header->sizeHint().height() / 2 + 2 * margin;
    for (int c = 0; c < table->columnCount(); ++c) {
        const QTableWidgetItem* title = table->horizontalHeaderItem(c);
        const int headerWidth = (title ? fm.size(0, title->text()).width() : 0) + 2 * margin + mark;
        table->setColumnWidth(
            c, std::max(static_cast<QAbstractItemView*>(table)->sizeHintForColumn(c), headerWidth));
    }
}

// What a table shows at the moment, so that a new reading puts it back.
struct TableView
{
    int vertical = 0;
    int horizontal = 0;
    int currentRow = -1;
};

TableView viewOf(const QTableWidget* table)
{
    return {table->verticalScrollBar()->value(), table->horizontalScrollBar()->value(),
            table->currentRow()};
}

void restore(QTableWidget* table, const TableView& view)
{
    table->verticalScrollBar()->setValue(view.vertical);
    table->horizontalScrollBar()->setValue(view.horizontal);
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
    // The whole screen of a school computer, 1366 x 768 at the least, without covering the panel.
    const QSize available = screen() ? screen()->availableSize() : QSize(1366, 768);
    resize(available.boundedTo(QSize(1600, 900)));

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
    // The sheets for the pupils and their answers are separate files: a class set printed from
    // the first holds no answers.
    QMenu* worksheets = makeWorksheetsMenu();
    QAction* worksheetsButton = worksheets->menuAction();
    worksheetsButton->setText(QStringLiteral("Листы заданий PDF"));
    worksheetsButton->setObjectName(QStringLiteral("worksheetsMenuAction"));
    toolBar->addAction(worksheetsButton);
    if (auto* button = qobject_cast<QToolButton*>(toolBar->widgetForAction(worksheetsButton)))
        button->setPopupMode(QToolButton::InstantPopup);
    toolBar->addAction(
        makeAction("answersAction", QStringLiteral("Ответы PDF…"), &TeacherWindow::answersClicked));

    m_pupilTable = makeTable(this, "pupilTable", {});
    setUpPupilTable();
    toolBar->addSeparator();
    QAction* columns = m_columnsMenu->menuAction();
    columns->setObjectName(QStringLiteral("columnsAction"));
    toolBar->addAction(columns);
    if (auto* button = qobject_cast<QToolButton*>(toolBar->widgetForAction(columns)))
        button->setPopupMode(QToolButton::InstantPopup);
    m_exerciseTable =
        makeTable(this, "exerciseTable",
                  {QStringLiteral("№"), QStringLiteral("Вход в программу"),
                   QStringLiteral("Начато"), QStringLiteral("Уровень"), QStringLiteral("Вариант"),
                   QStringLiteral("Итог"), QStringLiteral("Окончено"),
                   QStringLiteral("Строка журнала"), QStringLiteral("Примечание")});
    m_notesTable = makeTable(
        this, "notesTable",
        {QStringLiteral("Строка"), QStringLiteral("Что не так"), QStringLiteral("Текст строки")});
    // These two follow their content; the last column takes what is left.
    for (QTableWidget* table : {m_exerciseTable, m_notesTable}) {
        QHeaderView* header = table->horizontalHeader();
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(header->count() - 1, QHeaderView::Stretch);
    }

    m_chart = new GradeChart(this);
    m_chart->setObjectName(QStringLiteral("gradeChart"));

    m_bottomTabs = new QTabWidget(this);
    m_bottomTabs->setObjectName(QStringLiteral("bottomTabs"));
    m_bottomTabs->addTab(m_exerciseTable, QStringLiteral("Задания ученика"));
    m_bottomTabs->addTab(m_notesTable, QString());

    m_topSplitter = new QSplitter(Qt::Horizontal, this);
    m_topSplitter->setObjectName(QStringLiteral("topSplitter"));
    m_topSplitter->addWidget(m_pupilTable);
    m_topSplitter->addWidget(m_chart);
    m_topSplitter->setChildrenCollapsible(false);
    m_mainSplitter = new QSplitter(Qt::Vertical, this);
    m_mainSplitter->setObjectName(QStringLiteral("mainSplitter"));
    m_mainSplitter->addWidget(m_topSplitter);
    m_mainSplitter->addWidget(m_bottomTabs);
    m_mainSplitter->setChildrenCollapsible(false);
    setCentralWidget(m_mainSplitter);
    // Once the teacher moves a divider, the window leaves the sizes to them.
    connect(m_topSplitter, &QSplitter::splitterMoved, this, [this] { m_sizedByHand = true; });
    connect(m_mainSplitter, &QSplitter::splitterMoved, this, [this] { m_sizedByHand = true; });

    m_statusLabel->setObjectName(QStringLiteral("statusLabel"));
    statusBar()->addWidget(m_statusLabel, 1);

    connect(m_pupilTable, &QTableWidget::itemSelectionChanged, this, [this] {
        showSelectedPupil();
        m_bottomTabs->setCurrentWidget(m_exerciseTable);
    });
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
    fitPanes();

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

void TeacherWindow::setUpPupilTable()
{
    const QList<PupilTableColumn> columns = pupilTableColumns();
    m_pupilTable->setColumnCount(static_cast<int>(columns.size()));
    m_columnsMenu = new QMenu(QStringLiteral("Столбцы"), this);
    m_columnsMenu->setObjectName(QStringLiteral("columnsMenu"));
    for (int c = 0; c < columns.size(); ++c) {
        auto* header = new QTableWidgetItem(columns[c].title);
        header->setToolTip(columns[c].toolTip);
        m_pupilTable->setHorizontalHeaderItem(c, header);
        if (c == 0)
            continue; // without the surname the table says nothing
        QAction* action = m_columnsMenu->addAction(
            QString(columns[c].title).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        action->setObjectName(QStringLiteral("column%1Action").arg(c));
        action->setCheckable(true);
        action->setChecked(true);
        connect(action, &QAction::toggled, this, [this, c](bool shown) {
            m_pupilTable->setColumnHidden(c, !shown);
            fitPanes();
        });
    }
    QHeaderView* header = m_pupilTable->horizontalHeader();
    header->setStretchLastSection(false);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(0, Qt::AscendingOrder);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QHeaderView::customContextMenuRequested, this,
            [this, header](const QPoint& at) { m_columnsMenu->popup(header->mapToGlobal(at)); });
    m_pupilTable->setSortingEnabled(true);
}

QString TeacherWindow::selectedPupilKey() const
{
    const QList<QTableWidgetItem*> items = m_pupilTable->selectedItems();
    if (items.isEmpty())
        return {};
    const QTableWidgetItem* first = m_pupilTable->item(items.first()->row(), 0);
    return first ? first->data(kPupilKeyRole).toString() : QString();
}

const PupilSummary* TeacherWindow::selectedPupil() const
{
    const QList<QTableWidgetItem*> items = m_pupilTable->selectedItems();
    if (items.isEmpty())
        return nullptr;
    const QTableWidgetItem* first = m_pupilTable->item(items.first()->row(), 0);
    const int index = first ? first->data(kPupilIndexRole).toInt() : -1;
    return index >= 0 && index < m_summary.pupils.size() ? &m_summary.pupils[index] : nullptr;
}

void TeacherWindow::showPupilTable()
{
    const QString selected = selectedPupilKey();
    const TableView view = viewOf(m_pupilTable);
    const QList<PupilTableColumn> columns = pupilTableColumns();

    const QSignalBlocker blocker(m_pupilTable);
    // Filled unsorted, then sorted once by the column the teacher chose.
    m_pupilTable->setSortingEnabled(false);
    m_pupilTable->clearContents();
    m_pupilTable->setRowCount(static_cast<int>(m_summary.pupils.size()));
    for (int r = 0; r < m_summary.pupils.size(); ++r) {
        const PupilSummary& pupil = m_summary.pupils[r];
        const QList<PupilTableCell> row = pupilTableRow(pupil, r);
        for (int c = 0; c < row.size(); ++c) {
            auto* cell = new SortedItem(row[c].text);
            cell->setData(kSortRole, row[c].sortKey);
            if (!row[c].toolTip.isEmpty())
                cell->setToolTip(row[c].toolTip);
            if (columns.value(c).number)
                cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (c == 0) {
                cell->setData(kPupilIndexRole, r);
                cell->setData(kPupilKeyRole, pupilKey(pupil));
            }
            m_pupilTable->setItem(r, c, cell);
        }
    }
    m_pupilTable->setSortingEnabled(true);
    fitColumns(m_pupilTable);
    int selectedRow = -1;
    for (int r = 0; r < m_pupilTable->rowCount() && !selected.isEmpty(); ++r) {
        if (m_pupilTable->item(r, 0)->data(kPupilKeyRole).toString() == selected)
            selectedRow = r;
    }
    if (selectedRow >= 0)
        m_pupilTable->selectRow(selectedRow);
    else
        m_pupilTable->clearSelection();
    restore(m_pupilTable, view);
}

void TeacherWindow::showChart()
{
    m_chart->setCounts(m_summary.distribution);
}

void TeacherWindow::showNotes()
{
    const TableView view = viewOf(m_notesTable);
    m_notesTable->setRowCount(static_cast<int>(m_report.notes.size()));
    for (int r = 0; r < m_report.notes.size(); ++r) {
        const JournalNote& note = m_report.notes[r];
        m_notesTable->setItem(r, 0, item(QString::number(note.line), true));
        m_notesTable->setItem(r, 1, item(noteKindText(note.kind)));
        m_notesTable->setItem(r, 2, item(note.text));
    }
    restore(m_notesTable, view);
    m_bottomTabs->setTabText(1,
                             QStringLiteral("Непонятные строки (%1)").arg(m_report.notes.size()));
}

void TeacherWindow::showSelectedPupil()
{
    const PupilSummary* pupil = selectedPupil();
    const QString key = pupil ? pupilKey(*pupil) : QString();
    // The same pupil after a new reading keeps the place the teacher scrolled to.
    const TableView view = key == m_shownPupil ? viewOf(m_exerciseTable) : TableView{};
    m_shownPupil = key;
    m_exerciseTable->setRowCount(0);
    if (!pupil)
        return;
    m_exerciseTable->setRowCount(static_cast<int>(pupil->exercises.size()));
    for (int r = 0; r < pupil->exercises.size(); ++r) {
        const PupilExercise& e = pupil->exercises[r];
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
    if (view.currentRow >= 0 && view.currentRow < m_exerciseTable->rowCount())
        m_exerciseTable->setCurrentCell(view.currentRow, 0);
    restore(m_exerciseTable, view);
}

void TeacherWindow::fitPanes()
{
    if (m_sizedByHand || !isVisible())
        return;
    // The pupil table as wide as its columns, the chart the rest; the table as high as its rows
    // up to three fifths of the window, the pupil's exercises below in what remains.
    const int tableWidth = m_pupilTable->horizontalHeader()->length() +
                           2 * m_pupilTable->frameWidth() +
                           m_pupilTable->verticalScrollBar()->sizeHint().width() + 2;
    const int width = m_topSplitter->width() - m_topSplitter->handleWidth();
    const int chartWidth = std::max(width - tableWidth, std::min(width / 3, 420));
    m_topSplitter->setSizes({width - chartWidth, chartWidth});

    const int height = m_mainSplitter->height() - m_mainSplitter->handleWidth();
    const int rows = std::max(m_pupilTable->rowCount(), 8);
    const int tableHeight = 2 * m_pupilTable->frameWidth() +
                            m_pupilTable->horizontalHeader()->sizeHint().height() +
                            rows * m_pupilTable->verticalHeader()->defaultSectionSize() +
                            m_pupilTable->horizontalScrollBar()->sizeHint().height();
    const int top = std::clamp(tableHeight, height * 2 / 5, height * 3 / 5);
    m_mainSplitter->setSizes({top, height - top});
}

void TeacherWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    fitPanes();
}

void TeacherWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    fitPanes();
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

ExportProgress TeacherWindow::progressFor(const QString& text)
{
    // Shown only when the export takes a while; the teacher may stop it.
    m_progress = std::make_unique<QProgressDialog>(text, QStringLiteral("Прервать"), 0, 0, this);
    m_progress->setObjectName(QStringLiteral("exportProgress"));
    m_progress->setWindowTitle(kTitle);
    m_progress->setWindowModality(Qt::WindowModal);
    m_progress->setMinimumDuration(500);
    m_progress->setAutoReset(false);
    QProgressDialog* dialog = m_progress.get();
    return [dialog, text](int done, int total) {
        dialog->setMaximum(total);
        dialog->setLabelText(
            QStringLiteral("%1\nСтраница %2 из %3").arg(text).arg(done).arg(total));
        dialog->setValue(done);
        return !dialog->wasCanceled();
    };
}

bool TeacherWindow::finishExport(bool saved, const QString& what, const QString& path,
                                 const QString& error)
{
    const bool cancelled = m_progress && m_progress->wasCanceled();
    m_progress.reset();
    if (cancelled) {
        statusBar()->showMessage(QStringLiteral("Сохранение прервано, файл не записан: ") + path,
                                 5000);
        return false;
    }
    if (!saved) {
        m_boxes.show(QStringLiteral("Не удалось сохранить %1 «%2»: %3").arg(what, path, error),
                     kErrorCaption, BoxIcon::Error);
        return false;
    }
    return true;
}

bool TeacherWindow::exportPdf(const QString& path)
{
    QString error;
    const bool saved = writeReportPdf(path, QDir::toNativeSeparators(m_path), m_report, m_summary,
                                      error, progressFor(QStringLiteral("Сохраняется отчёт…")));
    if (!finishExport(saved, QStringLiteral("отчёт"), path, error))
        return false;
    statusBar()->showMessage(QStringLiteral("Отчёт сохранён: ") + path, 5000);
    return true;
}

bool TeacherWindow::exportWorksheets(const QString& path, const WorksheetChoice& choice)
{
    // Without a known installation the pictures are looked for beside the open journal, which
    // lives in the installation folder.
    const QString pictures = !m_installDir.isEmpty() ? m_installDir
                             : !m_path.isEmpty()     ? QFileInfo(m_path).absolutePath()
                                                     : QString();
    QStringList missing;
    QString error;
    const bool saved =
        writeWorksheetsPdf(path, pictures, choice, missing, error,
                           progressFor(QStringLiteral("Сохраняются листы заданий…")));
    if (!finishExport(saved, QStringLiteral("листы заданий"), path, error))
        return false;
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

bool TeacherWindow::exportAnswers(const QString& path)
{
    QString error;
    if (!finishExport(writeAnswersPdf(path, error), QStringLiteral("ответы"), path, error))
        return false;
    statusBar()->showMessage(QStringLiteral("Ответы сохранены: ") + path, 5000);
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

void TeacherWindow::worksheetsClicked(const WorksheetChoice& choice)
{
    QString suggested = suggestedName("pdf");
    suggested.replace(QStringLiteral("Журнал "), QStringLiteral("Листы заданий "));
    const QString path = m_dialogs.saveFileName(this, QStringLiteral("Сохранить листы заданий"),
                                                suggested, QStringLiteral("Документ PDF (*.pdf)"));
    if (!path.isEmpty())
        exportWorksheets(withSuffix(path, QStringLiteral("pdf")), choice);
}

void TeacherWindow::answersClicked()
{
    QString suggested = suggestedName("pdf");
    suggested.replace(QStringLiteral("Журнал "), QStringLiteral("Ответы "));
    const QString path = m_dialogs.saveFileName(this, QStringLiteral("Сохранить ответы"), suggested,
                                                QStringLiteral("Документ PDF (*.pdf)"));
    if (!path.isEmpty())
        exportAnswers(withSuffix(path, QStringLiteral("pdf")));
}

QMenu* TeacherWindow::makeWorksheetsMenu()
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("worksheetsMenu"));
    const auto add = [this](QMenu* to, const char* name, const QString& text,
                            const WorksheetChoice& choice) {
        QAction* action = to->addAction(text);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, [this, choice] { worksheetsClicked(choice); });
        return action;
    };
    add(menu, "worksheetsAction", QStringLiteral("Все уровни, по листу на уровень…"), {});
    add(menu, "worksheetsPerVariantAction", QStringLiteral("Все уровни, по листу на вариант…"),
        {std::nullopt, 0, true});
    menu->addSeparator();
    for (Level level : kLevels) {
        QMenu* sub = menu->addMenu(QStringLiteral("Уровень «%1»").arg(levelName(level).toLower()));
        const QByteArray prefix = "worksheetsLevel" + QByteArray::number(levelIndex(level) + 1);
        add(sub, prefix + "Action", QStringLiteral("Все варианты на одном листе…"),
            {level, 0, false});
        add(sub, prefix + "PerVariantAction", QStringLiteral("По листу на вариант…"),
            {level, 0, true});
        sub->addSeparator();
        for (int variant = 1; variant <= 8; ++variant) {
            add(sub, prefix + "Variant" + QByteArray::number(variant) + "Action",
                QStringLiteral("Вариант %1…").arg(variant), {level, variant, true});
        }
    }
    return menu;
}
