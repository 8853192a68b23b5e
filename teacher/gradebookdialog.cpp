#include "teacher/gradebookdialog.h"

#include "journal/messageboxes.h"
#include "teacher/dialogparts.h"
#include "teacher/filedialogs.h"
#include "teacher/pdfpages.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QString kCaption = QStringLiteral("Оценки для журнала");

QString legend()
{
    return QStringLiteral("«%1» — не был на уроке; «%2» — под фамилией работали двое, оценку "
                          "ставит учитель; пусто — был, но ни одного задания не сдал.")
        .arg(kAbsentMark, kUnsureMark);
}

} // namespace

GradebookDialog::GradebookDialog(const ClassList& list, const QList<RunRecord>& runs,
                                 const QList<Lesson>& lessons, MessageBoxes& boxes,
                                 FileDialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_list(list), m_runs(runs), m_lessons(lessons), m_boxes(boxes),
      m_dialogs(dialogs), m_classBox(new QComboBox(this)), m_ruleBox(new QComboBox(this)),
      m_table(new QTableWidget(this)), m_notes(new QLabel(this))
{
    setObjectName(QStringLiteral("gradebookDialog"));
    setWindowTitle(kCaption);
    m_classBox->setObjectName(QStringLiteral("classBox"));
    m_classBox->addItems(list.classNames());
    m_ruleBox->setObjectName(QStringLiteral("ruleBox"));
    for (MarkRule rule : kMarkRules)
        m_ruleBox->addItem(markRuleText(rule), static_cast<int>(rule));
    m_table->setObjectName(QStringLiteral("gradebookTable"));
    m_table->setAccessibleName(QStringLiteral("Оценки учеников по урокам"));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_notes->setObjectName(QStringLiteral("gradebookNotes"));
    m_notes->setWordWrap(true);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Класс:"), m_classBox);
    form->addRow(QStringLiteral("&Оценка за урок:"), m_ruleBox);
    auto* csv = dialogButton(this, "saveCsvButton", QStringLiteral("Сохранить &CSV…"));
    auto* pdf = dialogButton(this, "savePdfButton", QStringLiteral("Сохранить &PDF для печати…"));
    QDialogButtonBox* close = closeButton(this);
    connect(csv, &QPushButton::clicked, this, &GradebookDialog::saveCsvClicked);
    connect(pdf, &QPushButton::clicked, this, &GradebookDialog::savePdfClicked);
    connect(m_classBox, &QComboBox::currentIndexChanged, this, &GradebookDialog::showBook);
    connect(m_ruleBox, &QComboBox::currentIndexChanged, this, &GradebookDialog::showBook);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(csv);
    buttons->addWidget(pdf);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_table);
    layout->addWidget(m_notes);
    layout->addLayout(buttons);
    resize(900, 600);
    showBook();
}

void GradebookDialog::showBook()
{
    m_book = makeGradebook(m_list, m_runs, m_lessons, m_classBox->currentText(),
                           static_cast<MarkRule>(m_ruleBox->currentData().toInt()));
    m_table->clear();
    m_table->setColumnCount(static_cast<int>(m_book.columns.size()) + 1);
    m_table->setRowCount(static_cast<int>(m_book.pupils.size()));
    m_table->setHorizontalHeaderLabels(QStringList{QStringLiteral("Ученик")} + m_book.columns);
    for (int r = 0; r < m_book.pupils.size(); ++r) {
        m_table->setItem(r, 0, new QTableWidgetItem(m_list.pupils[m_book.pupils[r]].fullName()));
        for (int c = 0; c < m_book.marks[r].size(); ++c) {
            auto* cell = new QTableWidgetItem(m_book.marks[r][c]);
            cell->setTextAlignment(Qt::AlignCenter);
            m_table->setItem(r, c + 1, cell);
        }
    }
    m_table->resizeColumnsToContents();
    m_notes->setText((m_list.pupils.isEmpty()
                          ? QStringLiteral("Список классов пуст: заполните его (Класс → Список "
                                           "классов…).\n")
                          : QString()) +
                     legend() +
                     (m_book.notes.isEmpty()
                          ? QString()
                          : QLatin1Char('\n') + m_book.notes.join(QLatin1Char('\n'))));
}

void GradebookDialog::saveCsvClicked()
{
    const QString path = m_dialogs.saveFileName(
        this, QStringLiteral("Сохранить оценки"),
        QStringLiteral("оценки-%1.csv").arg(m_book.className), QStringLiteral("CSV (*.csv)"));
    if (path.isEmpty())
        return;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(gradebookCsv(m_book, m_list)) < 0 ||
        !file.commit())
        m_boxes.show(
            QStringLiteral("Оценки не сохранены в «%1»: %2.").arg(path, file.errorString()),
            kCaption, BoxIcon::Error);
}

void GradebookDialog::savePdfClicked()
{
    const QString path = m_dialogs.saveFileName(
        this, QStringLiteral("Сохранить оценки для печати"),
        QStringLiteral("оценки-%1.pdf").arg(m_book.className), QStringLiteral("PDF (*.pdf)"));
    QString error;
    if (!path.isEmpty() && !writeGradebookPdf(path, m_book, m_list, error))
        m_boxes.show(QStringLiteral("Оценки не сохранены в «%1»: %2.").arg(path, error), kCaption,
                     BoxIcon::Error);
}

QString gradebookHtml(const Gradebook& book, const ClassList& list)
{
    const auto esc = [](const QString& text) { return text.toHtmlEscaped(); };
    // The legend above the table and the notes in one paragraph below it: a line that followed a
    // full page would stand alone on the last one.
    QString h = QStringLiteral("<h2>Оценки за уроки: класс %1</h2><p>Оценка за урок: %2.<br>%3</p>")
                    .arg(esc(book.className), esc(markRuleText(book.rule)), esc(legend()));
    h += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"4\"><thead><tr>"
                        "<th>№</th><th>Ученик</th>");
    for (const QString& column : book.columns)
        h += QStringLiteral("<th>%1</th>").arg(esc(column));
    h += QStringLiteral("</tr></thead>");
    for (qsizetype r = 0; r < book.pupils.size(); ++r) {
        h += QStringLiteral("<tr><td align=\"right\">%1</td><td>%2</td>")
                 .arg(r + 1)
                 .arg(esc(list.pupils[book.pupils[r]].fullName()));
        for (const QString& mark : book.marks[r])
            h += QStringLiteral("<td align=\"center\">%1</td>").arg(esc(mark));
        h += QStringLiteral("</tr>");
    }
    h += QStringLiteral("</table>");
    QStringList notes;
    for (const QString& note : book.notes)
        notes << esc(note);
    if (!notes.isEmpty())
        h += QStringLiteral("<p>") + notes.join(QStringLiteral("<br>")) + QStringLiteral("</p>");
    return h;
}

bool writeGradebookPdf(const QString& path, const Gradebook& book, const ClassList& list,
                       QString& errorText)
{
    return writeHtmlPdf(path, QPageLayout::Portrait, kCaption, gradebookHtml(book, list),
                        errorText);
}
