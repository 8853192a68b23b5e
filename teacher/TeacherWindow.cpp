#include "teacher/TeacherWindow.h"

#include "journal/journal.h"
#include "journal/messageboxes.h"
#include "journal/runlog.h"
#include "teacher/classroll.h"
#include "teacher/datebox.h"
#include "teacher/filedialogs.h"
#include "teacher/gradechart.h"
#include "teacher/journalloader.h"
#include "teacher/lessons.h"
#include "teacher/overviewsheet.h"
#include "teacher/pdfexport.h"
#include "teacher/pupiltable.h"
#include "teacher/teacherday.h"
#include "teacher/teachertables.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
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
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {

// Journals smaller than this are read before a bar could be seen.
constexpr qint64 kProgressShownFrom = 8 << 20;

// Columns as wide as their cells and headers, with room for the sort mark beside every header
// (Qt's own fitting reserves a mark as wide as the header is high: too much for two lines).
void fitColumns(QTableView* table)
{
    QHeaderView* header = table->horizontalHeader();
    const QFontMetrics fm = header->fontMetrics();
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    const int mark = header->sizeHint().height() / 2 + 2 * margin;
    const QAbstractItemModel* model = table->model();
    for (int c = 0; c < model->columnCount(); ++c) {
        const QString title = model->headerData(c, Qt::Horizontal).toString();
        const int headerWidth = fm.size(0, title).width() + 2 * margin + mark;
        table->setColumnWidth(
            c, std::max(static_cast<QAbstractItemView*>(table)->sizeHintForColumn(c), headerWidth));
    }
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
    setWindowTitle(kTeacherTitle);
    m_day = new TeacherDay(m_boxes, m_dialogs, m_installDir, this);
    connect(m_day, &TeacherDay::changed, this, [this] {
        m_lessons = m_day->lessonsOf(m_report.runs);
        showLessons();
        applyFilter();
    });
    // The whole screen of a school computer, 1366 x 768 at the least, without covering the panel.
    const QSize available = screen() ? screen()->availableSize() : QSize(1366, 768);
    resize(available.boundedTo(QSize(1600, 900)));

    // In this order, which is the order of the keyboard's Tab as well.
    QToolBar* toolBar = setUpToolBar();
    m_pupils = makeTable("pupilTable", QStringLiteral("Ученики"), pupilTableColumns());
    setUpPupilTable();
    addColumnsButton(toolBar);
    setUpFilterBar();
    setUpLowerTables();
    setUpPanes();
    setUpStatusBar();
    setUpFollowing();
    showData();
}

QToolBar* TeacherWindow::setUpToolBar()
{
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
    return toolBar;
}

void TeacherWindow::addColumnsButton(QToolBar* toolBar)
{
    toolBar->addSeparator();
    QAction* columns = m_columnsMenu->menuAction();
    columns->setObjectName(QStringLiteral("columnsAction"));
    toolBar->addAction(columns);
    if (auto* button = qobject_cast<QToolButton*>(toolBar->widgetForAction(columns)))
        button->setPopupMode(QToolButton::InstantPopup);
    // The window has no menu bar: Tab is the keyboard's way to the tool bar's buttons.
    for (QToolButton* button : toolBar->findChildren<QToolButton*>())
        button->setFocusPolicy(Qt::TabFocus);
}

TeacherWindow::Table TeacherWindow::makeTable(const char* name, const QString& spoken,
                                              QList<TableColumn> columns)
{
    Table table;
    table.model = new RowTableModel(std::move(columns), this);
    table.sorted = new QSortFilterProxyModel(this);
    table.sorted->setSortRole(RowTableModel::kSortRole);
    table.sorted->setSourceModel(table.model);
    QTableView* view = table.view = new QTableView(this);
    view->setObjectName(QLatin1String(name));
    view->setAccessibleName(spoken);
    view->setModel(table.sorted);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->verticalHeader()->setVisible(false);
    // A row as high as its text needs: the style's default leaves room for a third fewer rows.
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 8);
    view->horizontalHeader()->setStretchLastSection(true);
    view->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // A selected row would draw every header bold, wider than its column was made for, and
    // says nothing a highlighted row does not.
    view->horizontalHeader()->setHighlightSections(false);
    return table;
}

// The tabs below the pupil table. A new tab is one more table here and a line in setUpPanes.
void TeacherWindow::setUpLowerTables()
{
    m_exercises = makeTable("exerciseTable", QStringLiteral("Задания ученика"), exerciseColumns());
    m_history =
        makeTable("historyTable", QStringLiteral("История ученика по урокам"), historyColumns());
    m_misses = makeTable("missesTable", QStringLiteral("Ошибки по строкам таблиц"), missColumns());
    m_notes = makeTable("notesTable", QStringLiteral("Непонятные строки журнала"), noteColumns());
    m_roll =
        makeTable("rollTable", QStringLiteral("Посещаемость по урокам"), TeacherDay::rollColumns());
    // These follow their content, measured on the rows in view and 100 more (a term's exercises
    // run to thousands of rows); the last column takes what is left.
    for (const Table& table : {m_exercises, m_notes, m_history, m_misses, m_roll}) {
        QHeaderView* header = table.view->horizontalHeader();
        header->setResizeContentsPrecision(100);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(header->count() - 1, QHeaderView::Stretch);
    }
    // Its row columns are alike: none of them takes the rest of the width.
    m_misses.view->horizontalHeader()->setStretchLastSection(false);
    m_misses.view->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
}

void TeacherWindow::setUpPanes()
{
    m_chart = new GradeChart(this);
    m_chart->setObjectName(QStringLiteral("gradeChart"));

    m_bottomTabs = new QTabWidget(this);
    m_bottomTabs->setObjectName(QStringLiteral("bottomTabs"));
    m_bottomTabs->addTab(m_exercises.view, QStringLiteral("Задания ученика"));
    m_bottomTabs->addTab(m_notes.view, QString());
    m_bottomTabs->addTab(m_history.view, QStringLiteral("История ученика по урокам"));
    m_bottomTabs->addTab(m_misses.view, QStringLiteral("Ошибки по строкам таблиц"));
    m_bottomTabs->addTab(m_roll.view, QStringLiteral("Посещаемость"));

    m_topSplitter = new QSplitter(Qt::Horizontal, this);
    m_topSplitter->setObjectName(QStringLiteral("topSplitter"));
    m_topSplitter->addWidget(m_pupils.view);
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
}

void TeacherWindow::setUpStatusBar()
{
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
}

void TeacherWindow::setUpFollowing()
{
    connect(m_loader, &JournalLoader::progress, this, [this](qint64 done, qint64 total) {
        // Only a reading long enough to notice shows it.
        if (total < kProgressShownFrom)
            return;
        m_readProgress->setRange(0, 1000);
        m_readProgress->setValue(static_cast<int>(1000 * std::min(done, total) / total));
        m_readProgress->show();
    });
    connect(m_loader, &JournalLoader::loaded, this, &TeacherWindow::loaded);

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
    m_shownRuns = runsByListedNames(m_day->classList(), filterRuns(m_report.runs, filter));
    m_summary = summarize(m_shownRuns);
    markNamesakes(m_summary, simultaneousNamesakes(runSpans(m_shownRuns)));
    m_day->setShown(m_report.runs, m_lessons, filter);
    m_roll.model->updateRows(m_day->rollRows());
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
    const auto dateEdit = [bar](const char* name) {
        auto* edit = new DateBox(QDate::currentDate(), bar);
        edit->setObjectName(QLatin1String(name));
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

void TeacherWindow::showHistory(const PupilSummary* pupil)
{
    if (!pupil || !pupil->hasSurname) {
        m_history.model->updateRows({});
        return;
    }
    m_history.model->updateRows(
        historyRows(pupilHistory(m_report.runs, pupil->surname, m_day->bells())));
}

void TeacherWindow::showMisses()
{
    m_misses.model->updateRows(missRows(variantMisses(m_shownRuns)));
}

void TeacherWindow::showData()
{
    showPupilTable();
    showChart();
    showNotes();
    showSelectedPupil();
    showMisses();
    fitPanes();
    m_statusLabel->setText(statusText());
}

QString TeacherWindow::statusText() const
{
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
        if (m_summary.doubtfulRuns > 0)
            text += QStringLiteral("; запусков под сомнением (%1): %2")
                        .arg(doubtMark())
                        .arg(m_summary.doubtfulRuns);
        if (m_report.recordRunsMissing > 0)
            text += QStringLiteral("; запусков из записи о запусках нет в журнале: %1")
                        .arg(m_report.recordRunsMissing);
        if (!missing.isEmpty())
            text += QStringLiteral("; ещё не созданы: ") + missing.join(QStringLiteral(", "));
    }
    if (!errors.isEmpty())
        text += QStringLiteral(" ") + errors.join(QStringLiteral("; "));
    return text;
}

void TeacherWindow::setUpPupilTable()
{
    // Sorting first: the first sort, of a table still empty, would upset the widths of columns
    // already hidden.
    QHeaderView* header = m_pupils.view->horizontalHeader();
    header->setStretchLastSection(false);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(0, Qt::AscendingOrder);
    m_pupils.view->setSortingEnabled(true);
    const QList<TableColumn>& columns = m_pupils.model->columns();
    m_columnsMenu = new QMenu(QStringLiteral("Столбцы"), this);
    m_columnsMenu->setObjectName(QStringLiteral("columnsMenu"));
    for (int c = 0; c < columns.size(); ++c) {
        if (c == kSurnameColumn)
            continue; // without the surname the table says nothing
        QAction* action = m_columnsMenu->addAction(
            QString(columns[c].title).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        action->setObjectName(QStringLiteral("column%1Action").arg(c));
        action->setCheckable(true);
        connect(action, &QAction::toggled, this, [this, c](bool shown) {
            m_pupils.view->setColumnHidden(c, !shown);
            fitPanes();
        });
        // How many runs were rebuilt is told in the status line; the column is there for asking.
        action->setChecked(c != kRebuiltColumn);
        m_pupils.view->setColumnHidden(c, c == kRebuiltColumn);
    }
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QHeaderView::customContextMenuRequested, this,
            [this, header](const QPoint& at) { m_columnsMenu->popup(header->mapToGlobal(at)); });
    connect(m_pupils.view->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (m_showingPupils)
            return;
        showSelectedPupil();
        m_bottomTabs->setCurrentWidget(m_exercises.view);
    });
}

QString TeacherWindow::selectedPupilKey() const
{
    const QModelIndexList rows = m_pupils.view->selectionModel()->selectedRows();
    return rows.isEmpty() ? QString() : rows.first().data(RowTableModel::kKeyRole).toString();
}

const PupilSummary* TeacherWindow::selectedPupil() const
{
    const QString key = selectedPupilKey();
    if (key.isEmpty())
        return nullptr;
    for (const PupilSummary& pupil : m_summary.pupils) {
        if (pupilKey(pupil) == key)
            return &pupil;
    }
    return nullptr;
}

void TeacherWindow::showPupilTable()
{
    // Rows that stay are updated where they are: the selection, the sort and the scroll stay
    // with them. A selected pupil who is gone takes the selection along.
    m_showingPupils = true;
    m_pupils.model->updateRows(pupilTableRows(m_summary));
    m_showingPupils = false;
    fitColumns(m_pupils.view);
}

void TeacherWindow::showChart()
{
    m_chart->setCounts(m_summary.distribution);
    m_chart->setNote(m_summary.guessedRuns > 0
                         ? QStringLiteral("в том числе запуски, чей ученик под вопросом (%1): %2")
                               .arg(guessedMark())
                               .arg(m_summary.guessedRuns)
                         : QString());
}

void TeacherWindow::showNotes()
{
    m_notes.model->updateRows(noteRows(m_report, m_paths.size() > 1));
    m_bottomTabs->setTabText(1, QStringLiteral("Непонятные строки (%1)").arg(m_report.noteCount));
}

void TeacherWindow::showSelectedPupil()
{
    const PupilSummary* pupil = selectedPupil();
    const QString key = pupil ? pupilKey(*pupil) : QString();
    showHistory(pupil);
    const QList<TableRow> rows =
        pupil ? exerciseRows(*pupil, m_paths.size() > 1) : QList<TableRow>();
    // The same pupil after a new reading keeps the place the teacher scrolled to; another one is
    // shown from the top.
    if (key == m_shownPupil) {
        m_exercises.model->updateRows(rows);
        return;
    }
    m_shownPupil = key;
    m_exercises.model->resetRows(rows);
    m_exercises.view->scrollToTop();
    m_exercises.view->horizontalScrollBar()->setValue(0);
}

void TeacherWindow::fitPanes()
{
    if (m_sizedByHand || !isVisible())
        return;
    // The pupil table as wide as its columns, the chart the rest; the table as high as its rows
    // up to three fifths of the window, the pupil's exercises below in what remains.
    const QTableView* pupils = m_pupils.view;
    const int tableWidth = pupils->horizontalHeader()->length() + 2 * pupils->frameWidth() +
                           pupils->verticalScrollBar()->sizeHint().width() + 2;
    const int width = m_topSplitter->width() - m_topSplitter->handleWidth();
    const int chartWidth = std::max(
        {width - tableWidth, std::min(width / 3, 320), m_chart->minimumSizeHint().width()});
    m_topSplitter->setSizes({width - chartWidth, chartWidth});

    const int height = m_mainSplitter->height() - m_mainSplitter->handleWidth();
    // At least room for a few rows, however few pupils there are.
    const int rows = std::max(m_pupils.model->rowCount(), 8);
    const int tableHeight = 2 * pupils->frameWidth() +
                            pupils->horizontalHeader()->sizeHint().height() +
                            rows * pupils->verticalHeader()->defaultSectionSize() +
                            pupils->horizontalScrollBar()->sizeHint().height();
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
