/*
 * Lets the bells be edited as a two-column table of plain text and takes them over only when the
 * whole day is correct. The schedule given fills the table and is also kept as the result, so
 * cancelling leaves it unchanged. Adding, removing and restoring the defaults touch only the
 * table. On accepting, the rows are joined into the text format of the schedule file and go
 * through its parser, so that the dialog and the file obey the same rules.
 */
#include "teacher/bellscheduledialog.h"

#include "journal/messageboxes.h"
#include "teacher/dialogparts.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

BellScheduleDialog::BellScheduleDialog(const BellSchedule& bells, MessageBoxes& boxes,
                                       QWidget* parent)
    : QDialog(parent), m_boxes(boxes), m_schedule(bells), m_table(new QTableWidget(0, 2, this))
{
    setObjectName(QStringLiteral("bellScheduleDialog"));
    setWindowTitle(QStringLiteral("Расписание звонков"));
    auto* hint = new QLabel(QStringLiteral("Уроки дня по порядку: начало и конец, например 8:30 и "
                                           "9:15. Запуск относится к уроку, который ещё не "
                                           "кончился, когда ученик вошёл в программу."),
                            this);
    hint->setWordWrap(true);
    m_table->setObjectName(QStringLiteral("bellTable"));
    m_table->setAccessibleName(QStringLiteral("Уроки: начало и конец"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("Начало"), QStringLiteral("Конец")});
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    hint->setBuddy(m_table);
    fill(bells);

    auto* add = dialogButton(this, "addLessonButton", QStringLiteral("&Добавить урок"));
    auto* remove = dialogButton(this, "removeLessonButton", QStringLiteral("&Удалить урок"));
    auto* defaults = dialogButton(this, "defaultBellsButton", QStringLiteral("&По умолчанию"));
    connect(add, &QPushButton::clicked, this, &BellScheduleDialog::addLesson);
    // currentRow() is -1 when no cell is current, for example in an empty table; then nothing is
    // removed.
    connect(remove, &QPushButton::clicked, this, [this] {
        if (m_table->currentRow() >= 0)
            m_table->removeRow(m_table->currentRow());
    });
    // Replaces the rows on screen only; the stored schedule changes when the dialog is accepted.
    connect(defaults, &QPushButton::clicked, this, [this] { fill(defaultBellSchedule()); });
    QDialogButtonBox* buttons = saveCancelButtons(this);

    auto* row = new QHBoxLayout;
    row->addWidget(add);
    row->addWidget(remove);
    row->addStretch();
    row->addWidget(defaults);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    layout->addWidget(m_table);
    layout->addLayout(row);
    layout->addWidget(buttons);
    resize(420, 460);
}

void BellScheduleDialog::fill(const BellSchedule& bells)
{
    // Dropping all rows first deletes their items, which the table owns, so that a refill does not
    // add to the old lessons.
    m_table->setRowCount(0);
    for (const BellLesson& lesson : bells.lessons) {
        const int row = m_table->rowCount();
        m_table->insertRow(row);
        m_table->setItem(row, 0,
                         new QTableWidgetItem(lesson.start.toString(QStringLiteral("H:mm"))));
        m_table->setItem(row, 1, new QTableWidgetItem(lesson.end.toString(QStringLiteral("H:mm"))));
    }
}

// The new row goes last, and the parser wants the lessons in order: a lesson earlier than the row
// above it is refused on accepting.
void BellScheduleDialog::addLesson()
{
    const int row = m_table->rowCount();
    m_table->insertRow(row);
    // A freshly inserted row has no items, and item() would return null for it; the empty ones
    // give editItem() a cell to open, so that the start can be typed at once.
    m_table->setItem(row, 0, new QTableWidgetItem);
    m_table->setItem(row, 1, new QTableWidgetItem);
    m_table->setCurrentCell(row, 0);
    m_table->editItem(m_table->item(row, 0));
}

// Closes the dialog only through QDialog::accept() at the end; a refused schedule returns before
// that, with the typed rows and the stored schedule both untouched.
void BellScheduleDialog::accept()
{
    // The rows as the file's lines, so that a wrong one is named by its lesson's number.
    QStringList lines;
    for (int row = 0; row < m_table->rowCount(); ++row) {
        const auto text = [this, row](int column) {
            const QTableWidgetItem* cell = m_table->item(row, column);
            return cell ? cell->text().trimmed() : QString();
        };
        // Row 0 with 8:30 and 9:15 becomes the line "8:30-9:15". A row left blank becomes "-",
        // which is not an empty line to the parser, so it is reported and not skipped.
        lines << text(0) + QLatin1Char('-') + text(1);
    }
    BellSchedule read;
    QString error;
    // A table without rows gives an empty text, which the parser refuses as a day without lessons.
    if (!parseBellSchedule(lines.join(QLatin1Char('\n')), read, error)) {
        // The parser counts lines from 1 and here each line is one row, so its "строка 3" can be
        // shown as "урок 3" by changing the word alone.
        m_boxes.show(QStringLiteral("Расписание не сохранено: ") +
                         error.replace(QStringLiteral("строка"), QStringLiteral("урок")) +
                         QLatin1Char('.'),
                     QStringLiteral("Расписание звонков"), BoxIcon::Warning);
        return;
    }
    m_schedule = read;
    QDialog::accept();
}
