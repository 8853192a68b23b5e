/*
 * Lets the teacher edit the pupils in one table and choose, in a second, which pupil an unlisted
 * journal surname stands for. Edits live in the cells of the first table until tablePupils reads
 * them back. The second table is built from m_list by fillSurnames, and its combo boxes hold
 * indexes into m_list.pupils, so whoever changes those pupils must rebuild it. accept joins both
 * tables into a new ClassList, which the caller fetches with classList(); nothing here writes a
 * file.
 */
#include "teacher/classlistdialog.h"

#include "journal/messageboxes.h"
#include "teacher/dialogparts.h"
#include "teacher/filedialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QString kCaption = QStringLiteral("Список классов");

QTableWidget* table(QWidget* parent, const char* name, const QString& accessible,
                    const QStringList& columns)
{
    // The column count comes from the headings, so the two cannot disagree. The parent owns the
    // table, which starts without rows.
    auto* t = new QTableWidget(0, static_cast<int>(columns.size()), parent);
    t->setObjectName(QLatin1String(name));
    t->setAccessibleName(accessible);
    t->setHorizontalHeaderLabels(columns);
    t->horizontalHeader()->setStretchLastSection(true);
    t->verticalHeader()->setDefaultSectionSize(t->fontMetrics().height() + 10);
    return t;
}

QString kindText(const SurnameMatch& match)
{
    switch (match.kind) {
    case SurnameMatch::Kind::Listed:
        return match.pupils.size() > 1 ? QStringLiteral("в списке несколько учеников")
                                       : QStringLiteral("есть в списке");
    case SurnameMatch::Kind::Merged:
        return QStringLiteral("объединена");
    case SurnameMatch::Kind::Unknown:
        return match.nearest.isEmpty() ? QStringLiteral("нет в списке")
                                       : QStringLiteral("нет в списке, похожие есть");
    }
    // Each kind returns above; this line serves a value outside the enumeration.
    return {};
}

} // namespace

// The tables start as children of the dialog and move to their pages when a page's layout takes
// them in. They are made in the initialiser list because the code below fills and connects them.
ClassListDialog::ClassListDialog(const ClassList& list, const QStringList& journalSurnames,
                                 MessageBoxes& boxes, FileDialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_boxes(boxes), m_dialogs(dialogs), m_list(list),
      m_journalSurnames(journalSurnames), m_tabs(new QTabWidget(this)),
      m_pupils(table(this, "pupilsTable", QStringLiteral("Ученики"),
                     {QStringLiteral("Класс"), QStringLiteral("Фамилия"), QStringLiteral("Имя")})),
      m_surnames(table(this, "surnamesTable", QStringLiteral("Фамилии из журнала"),
                       {QStringLiteral("Фамилия в журнале"), QStringLiteral("Что это"),
                        QStringLiteral("Ученик из списка")}))
{
    setObjectName(QStringLiteral("classListDialog"));
    setWindowTitle(kCaption);
    m_tabs->setObjectName(QStringLiteral("classListTabs"));

    auto* pupilsPage = new QWidget(m_tabs);
    auto* add = dialogButton(pupilsPage, "addPupilButton", QStringLiteral("&Добавить ученика"));
    auto* remove =
        dialogButton(pupilsPage, "removePupilButton", QStringLiteral("&Удалить ученика"));
    auto* import = dialogButton(pupilsPage, "importButton", QStringLiteral("&Загрузить из CSV…"));
    connect(add, &QPushButton::clicked, this, &ClassListDialog::addPupil);
    connect(remove, &QPushButton::clicked, this, [this] {
        // currentRow is -1 when no cell is current. Only the table row goes; m_list learns of it
        // when the second tab opens or the dialog is accepted.
        if (m_pupils->currentRow() >= 0)
            m_pupils->removeRow(m_pupils->currentRow());
    });
    connect(import, &QPushButton::clicked, this, &ClassListDialog::importClicked);
    auto* pupilButtons = new QHBoxLayout;
    pupilButtons->addWidget(add);
    pupilButtons->addWidget(remove);
    pupilButtons->addStretch();
    pupilButtons->addWidget(import);
    auto* pupilsLayout = new QVBoxLayout(pupilsPage);
    pupilsLayout->addWidget(m_pupils);
    pupilsLayout->addLayout(pupilButtons);
    m_tabs->addTab(pupilsPage, QStringLiteral("&Ученики"));

    auto* surnamesPage = new QWidget(m_tabs);
    auto* hint = new QLabel(QStringLiteral("Фамилия, которой нет в списке, объединяется с учеником "
                                           "из списка: выберите его. Похожие фамилии стоят "
                                           "первыми. Выбор сохраняется для следующих уроков."),
                            surnamesPage);
    hint->setWordWrap(true);
    hint->setBuddy(m_surnames);
    auto* surnamesLayout = new QVBoxLayout(surnamesPage);
    surnamesLayout->addWidget(hint);
    surnamesLayout->addWidget(m_surnames);
    m_tabs->addTab(surnamesPage, QStringLiteral("&Фамилии из журнала"));
    // Merges are offered against the list as it stands in the first tab.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int tab) {
        // Tab 1 is the surnames page because it is added second; reordering the addTab calls would
        // break this test. The pupils are refreshed before fillSurnames, which stores their
        // indexes in its boxes.
        if (tab == 1) {
            m_list.pupils = tablePupils();
            fillSurnames();
        }
    });

    QDialogButtonBox* buttons = saveCancelButtons(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(buttons);

    fillPupils(m_list.pupils);
    // currentChanged comes only when the tab changes, so the surnames need this first filling;
    // accept reads them even if that tab is never opened.
    fillSurnames();
    resize(760, 560);
}

void ClassListDialog::fillPupils(const QList<ClassPupil>& pupils)
{
    // Dropping to zero rows deletes the old items, and the table owns the new ones. Since
    // everything is replaced, a caller that wants to keep the present rows must pass them in as
    // well.
    m_pupils->setRowCount(0);
    for (const ClassPupil& pupil : pupils) {
        const int row = m_pupils->rowCount();
        m_pupils->insertRow(row);
        m_pupils->setItem(row, 0, new QTableWidgetItem(pupil.className));
        m_pupils->setItem(row, 1, new QTableWidgetItem(pupil.surname));
        m_pupils->setItem(row, 2, new QTableWidgetItem(pupil.firstName));
    }
    m_pupils->resizeColumnsToContents();
}

QList<ClassPupil> ClassListDialog::tablePupils() const
{
    // Rows without a surname are left out, so a row number is not a list index: with Макаров, a
    // blank row and Петров, Петров is row 2 but index 1.
    QList<ClassPupil> pupils;
    for (int row = 0; row < m_pupils->rowCount(); ++row) {
        const auto text = [this, row](int column) {
            const QTableWidgetItem* cell = m_pupils->item(row, column);
            // A cell that was never given an item returns null and counts as empty. Spaces are
            // tidied as importClassCsv does, so typed and loaded pupils compare equal.
            return cell ? cell->text().simplified() : QString();
        };
        if (!text(1).isEmpty())
            pupils.append({text(0), text(1), text(2)});
    }
    return pupils;
}

void ClassListDialog::fillSurnames()
{
    // Rows are rebuilt from scratch, and listed surnames get none, so a row here does not
    // correspond to a position in m_journalSurnames.
    m_surnames->setRowCount(0);
    for (const QString& surname : m_journalSurnames) {
        const SurnameMatch match = matchSurname(m_list, surname);
        if (match.kind == SurnameMatch::Kind::Listed)
            continue; // nothing to decide
        const int row = m_surnames->rowCount();
        m_surnames->insertRow(row);
        auto* typed = new QTableWidgetItem(surname);
        // The surname must stay read-only: accept takes the text of this cell as the merge's typed
        // name.
        typed->setFlags(typed->flags() & ~Qt::ItemIsEditable);
        m_surnames->setItem(row, 0, typed);
        auto* kind = new QTableWidgetItem(kindText(match));
        kind->setFlags(kind->flags() & ~Qt::ItemIsEditable);
        m_surnames->setItem(row, 1, kind);
        auto* choice = new QComboBox(m_surnames);
        choice->setObjectName(QStringLiteral("mergeBox%1").arg(row));
        choice->setAccessibleName(QStringLiteral("Ученик для фамилии «%1»").arg(surname));
        // -1 is the stored value for no merge; accept skips such rows.
        choice->addItem(QStringLiteral("— не объединять —"), -1);
        // The likely pupils come first, then everyone else in list order, each once. With four
        // pupils and nearest {2} the order is 2, 0, 1, 3.
        QList<int> offered =
            match.kind == SurnameMatch::Kind::Merged ? match.pupils : match.nearest;
        for (qsizetype i = 0; i < m_list.pupils.size(); ++i) {
            if (!offered.contains(static_cast<int>(i)))
                offered << static_cast<int>(i);
        }
        for (int pupil : offered) {
            const ClassPupil& p = m_list.pupils[pupil];
            choice->addItem(QStringLiteral("%1, %2").arg(p.fullName(), p.className), pupil);
        }
        // Entry 0 is the line for not merging, so entry 1 is the first offered pupil, here the one
        // merged earlier.
        if (match.kind == SurnameMatch::Kind::Merged)
            choice->setCurrentIndex(1);
        m_surnames->setCellWidget(row, 2, choice);
    }
    m_surnames->resizeColumnsToContents();
}

void ClassListDialog::addPupil()
{
    const int row = m_pupils->rowCount();
    // A new pupil joins the class of the row above, as lists are typed class by class.
    const QTableWidgetItem* above = row > 0 ? m_pupils->item(row - 1, 0) : nullptr;
    m_pupils->insertRow(row);
    m_pupils->setItem(row, 0, new QTableWidgetItem(above ? above->text() : QString()));
    // Empty items are created because editItem below needs an existing item to open.
    m_pupils->setItem(row, 1, new QTableWidgetItem);
    m_pupils->setItem(row, 2, new QTableWidgetItem);
    // The surname cell is made current and opened at once, as the class is usually filled in
    // already and a row without a surname is not kept.
    m_pupils->setCurrentCell(row, 1);
    m_pupils->editItem(m_pupils->item(row, 1));
}

void ClassListDialog::importClicked()
{
    const QStringList paths =
        m_dialogs.openFileNames(this, QStringLiteral("Загрузить список класса"), QString(),
                                QStringLiteral("Таблица CSV (*.csv *.txt);;Все файлы (*)"));
    // An empty list of paths means the choice was cancelled, which calls for no message.
    if (paths.isEmpty())
        return;
    QFile file(paths.first());
    QList<ClassPupil> pupils;
    QString error;
    // Each failing branch leaves its reason in error and falls through to the one message at the
    // end; only success returns early. The size is checked before readAll and repeats the limit of
    // classlist.cpp, so the two should change together.
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
    } else if (file.size() > (qint64(4) << 20)) {
        error = QStringLiteral("файл слишком велик для списка класса");
    } else if (importClassCsv(file.readAll(), pupils, error)) {
        // Loaded pupils join those already typed, the way a second class's file is added.
        fillPupils(tablePupils() + pupils);
        return;
    }
    m_boxes.show(QStringLiteral("Список не загружен из «%1»: %2.").arg(paths.first(), error),
                 kCaption, BoxIcon::Warning);
}

void ClassListDialog::accept()
{
    // The result is built aside because the box values below still index the old m_list.pupils;
    // m_list is replaced only when all rows have been read.
    ClassList list;
    list.pupils = tablePupils();
    // Merges of surnames this journal does not hold stay as they were.
    for (const SurnameMerge& merge : m_list.merges) {
        // Surnames that the journal does hold are left to the rows below, so that choosing not to
        // merge really removes an old merge. A merge whose pupil was edited or deleted is dropped.
        if (!m_journalSurnames.contains(merge.typed) && list.indexOf(merge.pupil) >= 0)
            list.merges << merge;
    }
    const ClassList current{tablePupils(), {}};
    for (int row = 0; row < m_surnames->rowCount(); ++row) {
        const auto* choice = qobject_cast<QComboBox*>(m_surnames->cellWidget(row, 2));
        // A missing box counts as no choice, the same as the stored -1.
        const int pupil = choice ? choice->currentData().toInt() : -1;
        if (pupil < 0 || pupil >= m_list.pupils.size())
            continue;
        // The index belongs to m_list as it was when the boxes were filled, while the table may
        // have been edited since. The pupil is therefore looked up by value among the present
        // ones, and the choice lapses if it is gone.
        const ClassPupil& chosen = m_list.pupils[pupil];
        if (current.indexOf(chosen) >= 0)
            list.merges << SurnameMerge{m_surnames->item(row, 0)->text(), chosen};
    }
    m_list = list;
    QDialog::accept();
}
