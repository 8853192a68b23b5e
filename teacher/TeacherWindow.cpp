#include "teacher/TeacherWindow.h"

#include "journal/journal.h"
#include "journal/messageboxes.h"
#include "journal/runlog.h"
#include "teacher/classroll.h"
#include "teacher/filedialogs.h"
#include "teacher/gradechart.h"
#include "teacher/journalloader.h"
#include "teacher/lessons.h"
#include "teacher/overviewsheet.h"
#include "teacher/pdfexport.h"
#include "teacher/pupiltable.h"
#include "teacher/teacherday.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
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

// The columns of a pupil's exercise table that are not plain text: the numbers stand right, a
// failing grade is red.
constexpr int kExerciseNumberColumn = 0;
constexpr int kExerciseVariantColumn = 5;
constexpr int kExerciseOutcomeColumn = 6;
constexpr int kExerciseLineColumn = 9;

constexpr int kSortRole = Qt::UserRole;
// Journals smaller than this are read before a bar could be seen.
constexpr qint64 kProgressShownFrom = 8 << 20;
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
      m_overviewPath(installedOverviewPath()), m_statusLabel(new QLabel(this)),
      m_watcher(new QFileSystemWatcher(this)), m_pollTimer(new QTimer(this)),
      m_reloadSoon(new QTimer(this)), m_loader(new JournalLoader(this))
{
    setObjectName(QStringLiteral("TeacherWindow"));
    setWindowTitle(kTitle);
    m_day = new TeacherDay(m_boxes, m_dialogs, m_installDir, this);
    connect(m_day, &TeacherDay::changed, this, [this] {
        m_lessons = m_day->lessonsOf(m_report.runs);
        showLessons();
        applyFilter();
    });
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
    toolBar->addAction(makeAction("overviewAction", QStringLiteral("Схемы заданий"),
                                  &TeacherWindow::overviewClicked));
    toolBar->addAction(m_day->menu()->menuAction());
    if (auto* button =
            qobject_cast<QToolButton*>(toolBar->widgetForAction(m_day->menu()->menuAction())))
        button->setPopupMode(QToolButton::InstantPopup);

    m_pupilTable = makeTable(this, "pupilTable", {});
    setUpPupilTable();
    toolBar->addSeparator();
    QAction* columns = m_columnsMenu->menuAction();
    columns->setObjectName(QStringLiteral("columnsAction"));
    toolBar->addAction(columns);
    if (auto* button = qobject_cast<QToolButton*>(toolBar->widgetForAction(columns)))
        button->setPopupMode(QToolButton::InstantPopup);
    setUpFilterBar();
    m_exerciseTable =
        makeTable(this, "exerciseTable",
                  {QStringLiteral("№"), QStringLiteral("Дата"), QStringLiteral("Вход в программу"),
                   QStringLiteral("Начато"), QStringLiteral("Уровень"), QStringLiteral("Вариант"),
                   QStringLiteral("Итог"), QStringLiteral("Окончено"), QStringLiteral("Компьютер"),
                   QStringLiteral("Строка журнала"), QStringLiteral("Примечание")});
    QStringList historyColumns{QStringLiteral("Урок"),      QStringLiteral("Начало"),
                               QStringLiteral("Запусков"),  QStringLiteral("Начато"),
                               QStringLiteral("С оценкой"), QStringLiteral("Под вопросом")};
    for (Level level : kLevels)
        historyColumns << levelName(level);
    m_historyTable = makeTable(this, "historyTable", historyColumns);
    QStringList missColumns{QStringLiteral("Уровень"), QStringLiteral("Вариант"),
                            QStringLiteral("Проверено")};
    for (int row = 1; row <= 8; ++row)
        missColumns << QStringLiteral("Строка %1").arg(row);
    m_missesTable = makeTable(this, "missesTable", missColumns);
    m_notesTable = makeTable(
        this, "notesTable",
        {QStringLiteral("Строка"), QStringLiteral("Что не так"), QStringLiteral("Текст строки")});
    // These two follow their content; the last column takes what is left.
    for (QTableWidget* table : {m_exerciseTable, m_notesTable, m_historyTable, m_missesTable}) {
        QHeaderView* header = table->horizontalHeader();
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(header->count() - 1, QHeaderView::Stretch);
    }
    // Its row columns are alike: none of them takes the rest of the width.
    m_missesTable->horizontalHeader()->setStretchLastSection(false);
    m_missesTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

    m_chart = new GradeChart(this);
    m_chart->setObjectName(QStringLiteral("gradeChart"));

    m_bottomTabs = new QTabWidget(this);
    m_bottomTabs->setObjectName(QStringLiteral("bottomTabs"));
    m_bottomTabs->addTab(m_exerciseTable, QStringLiteral("Задания ученика"));
    m_bottomTabs->addTab(m_notesTable, QString());
    m_bottomTabs->addTab(m_historyTable, QStringLiteral("История ученика по урокам"));
    m_bottomTabs->addTab(m_missesTable, QStringLiteral("Ошибки по строкам таблиц"));
    m_bottomTabs->addTab(m_day->rollTable(), QStringLiteral("Посещаемость"));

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
    m_readProgress = new QProgressBar(this);
    m_readProgress->setObjectName(QStringLiteral("readProgress"));
    m_readProgress->setFormat(QStringLiteral("Чтение журнала: %p %"));
    // Wide enough for its text at 100 %, which the style writes inside the bar.
    m_readProgress->setFixedWidth(
        m_readProgress->fontMetrics().horizontalAdvance(QStringLiteral("Чтение журнала: 100 %")) +
        4 * m_readProgress->fontMetrics().averageCharWidth());
    m_readProgress->hide();
    statusBar()->addPermanentWidget(m_readProgress);
    connect(m_loader, &JournalLoader::progress, this, [this](qint64 done, qint64 total) {
        // Only a reading long enough to notice shows it.
        if (total < kProgressShownFrom)
            return;
        m_readProgress->setRange(0, 1000);
        m_readProgress->setValue(static_cast<int>(1000 * std::min(done, total) / total));
        m_readProgress->show();
    });
    connect(m_loader, &JournalLoader::loaded, this, &TeacherWindow::loaded);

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
    return openJournals({path});
}

bool TeacherWindow::openJournals(const QStringList& paths)
{
    if (paths.isEmpty())
        return false;
    for (const QString& path : paths) {
        // What can be told at once is told before the open journals are left; the rest (a file
        // too large, a read that fails) comes from the reading.
        const QFileInfo info(path);
        QString error;
        QFile file(path);
        if (info.isDir())
            error = QStringLiteral("это папка, а не файл журнала");
        else if (info.exists() && !file.open(QIODevice::ReadOnly))
            error = file.errorString();
        if (!error.isEmpty()) {
            m_boxes.show(QStringLiteral("Не удалось открыть журнал «%1»: %2")
                             .arg(QDir::toNativeSeparators(path), error),
                         kErrorCaption, BoxIcon::Error);
            return false;
        }
    }
    m_paths = paths;
    m_report = {};
    m_load = {};
    m_lessons.clear();
    m_shownRuns.clear();
    m_summary = {};
    m_pupilTable->clearSelection();
    m_stamps = stampsOf(m_paths);
    QStringList shown;
    for (const QString& path : paths)
        shown << QDir::toNativeSeparators(path);
    setWindowTitle(kTitle + QStringLiteral(" — ") + shown.join(QStringLiteral(", ")));
    m_loader->open(m_paths);
    showData();
    watch();
    m_pollTimer->start();
    return true;
}

void TeacherWindow::reloadIfChanged()
{
    if (m_paths.isEmpty())
        return;
    if (stampsOf(m_paths) == m_stamps) {
        watch(); // a file replaced under the same name drops out of the watch
        return;
    }
    reload();
}

void TeacherWindow::reload()
{
    if (m_paths.isEmpty())
        return;
    // Taken before the reading, so that what is written during it brings another.
    m_stamps = stampsOf(m_paths);
    m_loader->update();
}

void TeacherWindow::loaded(const JournalLoad& load)
{
    m_readProgress->hide();
    if (load.fresh) {
        // Told once, when the journals are opened; later readings say it in the status line.
        for (int i = 0; i < m_paths.size(); ++i) {
            const QString path = QDir::toNativeSeparators(m_paths[i]);
            if (!load.errors.value(i).isEmpty()) {
                m_boxes.show(
                    QStringLiteral("Не удалось открыть журнал «%1»: %2").arg(path, load.errors[i]),
                    kErrorCaption, BoxIcon::Error);
            } else if (load.notJournal.value(i)) {
                m_boxes.show(QStringLiteral("Файл «%1» — не журнал тренажёра: ни одна строка в нём "
                                            "не похожа на строку журнала.")
                                 .arg(path),
                             kErrorCaption, BoxIcon::Warning);
            }
        }
    }
    m_load = load;
    m_report = load.report;
    m_lessons = m_day->lessonsOf(m_report.runs);
    showLessons();
    applyFilter();
    watch();
    emit reloaded();
}

QList<TeacherWindow::FileStamp> TeacherWindow::stampsOf(const QStringList& paths)
{
    QList<FileStamp> stamps;
    for (const QString& path : paths) {
        for (const QString& file : {path, runRecordPathFor(path)}) {
            const QFileInfo info(file);
            stamps.append({info.exists(), info.exists() ? info.size() : -1,
                           info.exists() ? info.lastModified() : QDateTime()});
        }
    }
    return stamps;
}

void TeacherWindow::watch()
{
    QStringList files;
    QStringList folders;
    for (const QString& path : m_paths) {
        // The folder tells when a journal that does not exist yet is created.
        folders << QFileInfo(path).absolutePath();
        for (const QString& file : {path, runRecordPathFor(path)}) {
            if (QFileInfo::exists(file))
                files << file;
        }
    }
    for (const QString& file : m_watcher->files()) {
        if (!files.contains(file))
            m_watcher->removePath(file);
    }
    for (const QString& dir : m_watcher->directories()) {
        if (!folders.contains(dir))
            m_watcher->removePath(dir);
    }
    for (const QString& dir : folders) {
        if (!m_watcher->directories().contains(dir) && QFileInfo(dir).isDir())
            m_watcher->addPath(dir);
    }
    for (const QString& file : files) {
        if (!m_watcher->files().contains(file))
            m_watcher->addPath(file);
    }
}

void TeacherWindow::showLessons()
{
    // The chosen lesson stays chosen while it grows: it is known by its day and number.
    const int chosen = m_lessonBox->currentData().toInt();
    QDate date;
    int number = -1;
    if (chosen >= 0 && chosen < m_shownLessons.size()) {
        date = m_shownLessons[chosen].date;
        number = m_shownLessons[chosen].number;
    }
    const QSignalBlocker blocker(m_lessonBox);
    m_lessonBox->clear();
    m_lessonBox->addItem(QStringLiteral("Все уроки"), -1);
    int current = 0;
    for (int i = static_cast<int>(m_lessons.size()) - 1; i >= 0; --i) {
        m_lessonBox->addItem(m_lessons[i].title(), i);
        if (m_lessons[i].date == date && m_lessons[i].number == number)
            current = m_lessonBox->count() - 1;
    }
    m_lessonBox->setCurrentIndex(current);
    m_lessonBox->setEnabled(!m_lessons.isEmpty());
    m_shownLessons = m_lessons;
}

void TeacherWindow::applyFilter()
{
    RunFilter filter;
    filter.bells = m_day->bells();
    const int lesson = m_lessonBox->currentData().toInt();
    if (lesson >= 0 && lesson < m_lessons.size())
        filter.lesson = &m_lessons[lesson];
    if (m_periodBox->isChecked()) {
        filter.from = m_fromEdit->date();
        filter.to = m_toEdit->date();
    }
    m_fromEdit->setEnabled(m_periodBox->isChecked());
    m_toEdit->setEnabled(m_periodBox->isChecked());
    m_shownRuns = filterRuns(m_report.runs, filter);
    m_summary = summarize(m_shownRuns);
    markNamesakes(m_summary, simultaneousNamesakes(runSpans(m_shownRuns)));
    m_day->showRoll(m_report.runs, m_lessons, filter);
    showData();
}

QString TeacherWindow::lessonText() const
{
    const int lesson = m_lessonBox->currentData().toInt();
    if (lesson >= 0 && lesson < m_lessons.size())
        return QStringLiteral("Урок: ") + m_lessons[lesson].title();
    const QList<Lesson> lessons = m_day->lessonsOf(m_shownRuns);
    QString text;
    if (lessons.isEmpty()) {
        text = QStringLiteral("Дата урока не записана: запуски восстановлены по журналу");
    } else if (lessons.size() == 1) {
        text = QStringLiteral("Урок: ") + lessons.first().title();
    } else {
        QStringList titles;
        for (const Lesson& l : lessons)
            titles << l.title();
        if (titles.size() > 6)
            titles =
                titles.mid(0, 3) + QStringList{QStringLiteral("…")} + titles.mid(titles.size() - 2);
        text =
            QStringLiteral("Уроки (%1): ").arg(lessons.size()) + titles.join(QStringLiteral("; "));
    }
    if (!lessons.isEmpty() && m_summary.rebuiltRuns > 0)
        text += QStringLiteral("; запусков без даты: %1").arg(m_summary.rebuiltRuns);
    return text;
}

void TeacherWindow::setUpFilterBar()
{
    addToolBarBreak();
    auto* bar = addToolBar(QStringLiteral("Отбор"));
    bar->setObjectName(QStringLiteral("filterBar"));
    bar->setMovable(false);
    bar->addWidget(new QLabel(QStringLiteral(" Урок: "), bar));
    m_lessonBox = new QComboBox(bar);
    m_lessonBox->setObjectName(QStringLiteral("lessonBox"));
    m_lessonBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_lessonBox->setMinimumContentsLength(22);
    m_lessonBox->addItem(QStringLiteral("Все уроки"), -1);
    m_lessonBox->setEnabled(false);
    bar->addWidget(m_lessonBox);
    bar->addSeparator();
    m_periodBox = new QCheckBox(QStringLiteral("Период с"), bar);
    m_periodBox->setObjectName(QStringLiteral("periodBox"));
    bar->addWidget(m_periodBox);
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    const auto dateEdit = [bar, &russian](const char* name) {
        auto* edit = new QDateEdit(QDate::currentDate(), bar);
        edit->setObjectName(QLatin1String(name));
        edit->setLocale(russian);
        edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        edit->setCalendarPopup(true);
        edit->setEnabled(false);
        return edit;
    };
    m_fromEdit = dateEdit("fromEdit");
    m_fromEdit->setDate(QDate::currentDate().addMonths(-1));
    bar->addWidget(m_fromEdit);
    bar->addWidget(new QLabel(QStringLiteral(" по "), bar));
    m_toEdit = dateEdit("toEdit");
    bar->addWidget(m_toEdit);

    connect(m_lessonBox, &QComboBox::currentIndexChanged, this, &TeacherWindow::applyFilter);
    connect(m_periodBox, &QCheckBox::toggled, this, &TeacherWindow::applyFilter);
    connect(m_fromEdit, &QDateEdit::dateChanged, this, &TeacherWindow::applyFilter);
    connect(m_toEdit, &QDateEdit::dateChanged, this, &TeacherWindow::applyFilter);
}

QString TeacherWindow::journalLineText(int journal, int line) const
{
    if (line <= 0)
        return {};
    // With several journals open a line number says which journal it is in: "2: 15".
    return m_paths.size() > 1 ? QStringLiteral("%1: %2").arg(journal + 1).arg(line)
                              : QString::number(line);
}

void TeacherWindow::showHistory(const PupilSummary* pupil)
{
    const TableView view = viewOf(m_historyTable);
    m_historyTable->setRowCount(0);
    if (!pupil || !pupil->hasSurname)
        return;
    const QList<HistoryEntry> history = pupilHistory(m_report.runs, pupil->surname, m_day->bells());
    m_historyTable->setRowCount(static_cast<int>(history.size()));
    for (int r = 0; r < history.size(); ++r) {
        const HistoryEntry& entry = history[r];
        QStringList cells{entry.date.isValid() ? entry.date.toString(QStringLiteral("dd.MM.yyyy"))
                                               : QStringLiteral("без даты"),
                          entry.start.isValid() ? entry.start.toString(QStringLiteral("H:mm"))
                                                : QString(),
                          QString::number(entry.runs),
                          QString::number(entry.started),
                          QString::number(entry.graded),
                          entry.guessed ? QString::number(entry.guessed) : QString()};
        for (Level level : kLevels)
            cells << levelGradesText(entry.grades[levelIndex(level)]);
        for (int c = 0; c < cells.size(); ++c)
            m_historyTable->setItem(r, c, item(cells[c], c >= 2 && c <= 5));
    }
    restore(m_historyTable, view);
}

void TeacherWindow::showMisses()
{
    const TableView view = viewOf(m_missesTable);
    const QList<VariantMisses> misses = variantMisses(m_shownRuns);
    m_missesTable->setRowCount(static_cast<int>(misses.size()));
    for (int r = 0; r < misses.size(); ++r) {
        const VariantMisses& m = misses[r];
        m_missesTable->setItem(r, 0, item(levelName(m.level)));
        m_missesTable->setItem(r, 1, item(QString::number(m.variant), true));
        m_missesTable->setItem(r, 2, item(QString::number(m.graded), true));
        const int inputs = inputCount(m.level);
        for (int row = 0; row < 8; ++row) {
            if (row >= m.rowMisses.size()) {
                m_missesTable->setItem(r, 3 + row, item(QString()));
                continue;
            }
            const int count = m.rowMisses[row];
            QTableWidgetItem* cell = item(QString::number(count), true);
            QString inputsText;
            for (int bit = inputs - 1; bit >= 0; --bit)
                inputsText += QLatin1Char((row >> bit) & 1 ? '1' : '0');
            cell->setToolTip(QStringLiteral("Входы %1: ошиблись %2 из %3")
                                 .arg(inputsText)
                                 .arg(count)
                                 .arg(m.graded));
            // The rows the class misses most stand out.
            if (count > 0 && m.graded > 0) {
                QColor tint(0xc6, 0x28, 0x28);
                tint.setAlpha(30 + 170 * count / m.graded);
                cell->setBackground(tint);
            }
            m_missesTable->setItem(r, 3 + row, cell);
        }
    }
    restore(m_missesTable, view);
}

void TeacherWindow::showData()
{
    showPupilTable();
    showChart();
    showNotes();
    showSelectedPupil();
    showMisses();
    fitPanes();

    QStringList missing;
    QStringList errors;
    for (int i = 0; i < m_paths.size(); ++i) {
        const QString where = QDir::toNativeSeparators(m_paths[i]);
        if (!m_load.errors.value(i).isEmpty())
            errors << QStringLiteral("не удалось прочитать %1: %2").arg(where, m_load.errors[i]);
        else if (!m_load.exists.value(i, true))
            missing << where;
    }
    QString text;
    if (m_paths.isEmpty()) {
        text = QStringLiteral("Журнал не открыт.");
    } else if (m_loader->busy() && m_load.exists.isEmpty()) {
        text = QStringLiteral("Журнал читается…");
    } else if (missing.size() == m_paths.size()) {
        text = QStringLiteral("Журнал ещё не создан: %1. Он появится, когда первый ученик войдёт в "
                              "программу.")
                   .arg(missing.join(QStringLiteral(", ")));
    } else {
        text = QStringLiteral("%1 — строк: %2, запусков: %3, учеников: %4, заданий: %5")
                   .arg(m_paths.size() == 1 ? QDir::toNativeSeparators(m_paths.first())
                                            : QStringLiteral("журналов: %1").arg(m_paths.size()))
                   .arg(m_report.lineCount)
                   .arg(m_summary.runs)
                   .arg(m_summary.pupils.size())
                   .arg(m_summary.started);
        if (m_shownRuns.size() != m_report.runs.size())
            text += QStringLiteral(" (показано запусков %1 из %2)")
                        .arg(m_shownRuns.size())
                        .arg(m_report.runs.size());
        if (m_summary.guessedExercises > 0)
            text += QStringLiteral("; ученик под вопросом в заданиях: %1")
                        .arg(m_summary.guessedExercises);
        if (!missing.isEmpty())
            text += QStringLiteral("; ещё не созданы: ") + missing.join(QStringLiteral(", "));
    }
    if (!errors.isEmpty())
        text += QStringLiteral(" ") + errors.join(QStringLiteral("; "));
    m_statusLabel->setText(text);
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
        if (c == kSurnameColumn)
            continue; // without the surname the table says nothing
        QAction* action = m_columnsMenu->addAction(
            QString(columns[c].title).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        action->setObjectName(QStringLiteral("column%1Action").arg(c));
        action->setCheckable(true);
        connect(action, &QAction::toggled, this, [this, c](bool shown) {
            m_pupilTable->setColumnHidden(c, !shown);
            fitPanes();
        });
        // How many runs were rebuilt is told in the status line; the column is there for asking.
        action->setChecked(c != kRebuiltColumn);
        m_pupilTable->setColumnHidden(c, c == kRebuiltColumn);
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
    const QTableWidgetItem* first = m_pupilTable->item(items.first()->row(), kSurnameColumn);
    return first ? first->data(kPupilKeyRole).toString() : QString();
}

const PupilSummary* TeacherWindow::selectedPupil() const
{
    const QList<QTableWidgetItem*> items = m_pupilTable->selectedItems();
    if (items.isEmpty())
        return nullptr;
    const QTableWidgetItem* first = m_pupilTable->item(items.first()->row(), kSurnameColumn);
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
            if (c == kSurnameColumn) {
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
        if (m_pupilTable->item(r, kSurnameColumn)->data(kPupilKeyRole).toString() == selected)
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
        m_notesTable->setItem(r, 0, item(journalLineText(note.journal, note.line), true));
        m_notesTable->setItem(r, 1, item(noteKindText(note.kind)));
        m_notesTable->setItem(r, 2, item(note.text));
    }
    restore(m_notesTable, view);
    m_bottomTabs->setTabText(1, QStringLiteral("Непонятные строки (%1)").arg(m_report.noteCount));
    if (m_report.noteCount > m_report.notes.size()) {
        const int last = m_notesTable->rowCount();
        m_notesTable->setRowCount(last + 1);
        m_notesTable->setItem(last, 2,
                              item(QStringLiteral("… и ещё %1, не показаны")
                                       .arg(m_report.noteCount - m_report.notes.size())));
    }
}

void TeacherWindow::showSelectedPupil()
{
    const PupilSummary* pupil = selectedPupil();
    const QString key = pupil ? pupilKey(*pupil) : QString();
    // The same pupil after a new reading keeps the place the teacher scrolled to.
    const TableView view = key == m_shownPupil ? viewOf(m_exerciseTable) : TableView{};
    m_shownPupil = key;
    m_exerciseTable->setRowCount(0);
    showHistory(pupil);
    if (!pupil)
        return;
    m_exerciseTable->setRowCount(static_cast<int>(pupil->exercises.size()));
    for (int r = 0; r < pupil->exercises.size(); ++r) {
        const PupilExercise& e = pupil->exercises[r];
        QString note;
        if (e.guessed) {
            note = guessedMark() + QLatin1Char(' ') +
                   (e.interleaved ? QStringLiteral("записи двух компьютеров перемешаны, ученик "
                                                   "мог быть указан неверно")
                                  : QStringLiteral("запуск восстановлен по журналу, задание могло "
                                                   "быть другого ученика"));
        }
        const QStringList cells{
            QString::number(r + 1),
            e.runStartedAt.isValid() ? e.runStartedAt.date().toString(QStringLiteral("dd.MM.yyyy"))
                                     : QString(),
            e.runTime,
            e.exercise.startTime,
            levelName(e.exercise.level),
            e.exercise.variant ? QString::number(e.exercise.variant) : QStringLiteral("?"),
            outcomeText(e.exercise),
            e.exercise.endTime,
            e.computer,
            journalLineText(e.journal, e.exercise.line),
            note};
        for (int c = 0; c < cells.size(); ++c) {
            const bool number = c == kExerciseNumberColumn || c == kExerciseVariantColumn ||
                                c == kExerciseLineColumn;
            QTableWidgetItem* cell = item(cells[c], number);
            if (c == kExerciseOutcomeColumn && e.exercise.outcome == Outcome::Graded &&
                e.exercise.grade == 2)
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
    const int chartWidth = std::max(
        {width - tableWidth, std::min(width / 3, 320), m_chart->minimumSizeHint().width()});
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
    QStringList journals;
    for (const QString& journal : m_paths)
        journals << QDir::toNativeSeparators(journal);
    const ReportHeading heading{journals.join(QStringLiteral("; ")), lessonText()};
    const bool saved = writeReportPdf(path, heading, m_report, m_summary, error,
                                      progressFor(QStringLiteral("Сохраняется отчёт…")));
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
                             : !m_paths.isEmpty()    ? QFileInfo(m_paths.first()).absolutePath()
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
    const QString folder =
        m_paths.isEmpty() ? m_installDir : QFileInfo(m_paths.first()).absolutePath();
    // Several can be chosen: one journal per computer or per lab, read as one class.
    const QStringList paths =
        m_dialogs.openFileNames(this, QStringLiteral("Открыть журналы"), folder,
                                QStringLiteral("Журнал (*.log);;Все файлы (*)"));
    if (!paths.isEmpty())
        openJournals(paths);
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
        for (int variant = 1; variant <= kVariantCount; ++variant) {
            add(sub, prefix + "Variant" + QByteArray::number(variant) + "Action",
                QStringLiteral("Вариант %1…").arg(variant), {level, variant, true});
        }
    }
    return menu;
}

void TeacherWindow::overviewClicked()
{
    const QImage sheet(m_overviewPath, "PNG");
    if (sheet.isNull()) {
        m_boxes.show(QStringLiteral("Не удалось открыть лист со схемами заданий «%1».")
                         .arg(QDir::toNativeSeparators(m_overviewPath)),
                     kErrorCaption, BoxIcon::Error);
        return;
    }
    auto* window = new OverviewSheet(sheet, this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
}
