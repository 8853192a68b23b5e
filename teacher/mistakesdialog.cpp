#include "teacher/mistakesdialog.h"

#include "exercise/picturepath.h"
#include "journal/answerkeys.h"
#include "journal/messageboxes.h"
#include "teacher/dialogparts.h"
#include "teacher/filedialogs.h"
#include "teacher/lessons.h"
#include "teacher/pdfpages.h"

#include <QCheckBox>
#include <QCollator>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

const QString kCaption = QStringLiteral("Работа над ошибками");

} // namespace

MistakesDialog::MistakesDialog(const QList<RunRecord>& runs, const QString& installDir,
                               MessageBoxes& boxes, FileDialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_runs(runs), m_installDir(installDir), m_boxes(boxes), m_dialogs(dialogs),
      m_pupilBox(new QComboBox(this)), m_exerciseBox(new QComboBox(this)),
      m_view(new QTextBrowser(this)), m_firstOnly(new QCheckBox(this)),
      m_classMisses(new QTableWidget(this))
{
    setObjectName(QStringLiteral("mistakesDialog"));
    setWindowTitle(kCaption);
    m_pupilBox->setObjectName(QStringLiteral("pupilBox"));
    m_exerciseBox->setObjectName(QStringLiteral("exerciseBox"));
    m_view->setObjectName(QStringLiteral("sheetView"));
    m_view->setAccessibleName(QStringLiteral("Лист ученика"));
    QStringList surnames;
    for (const RunRecord& run : runs) {
        if (run.hasSurname && !surnames.contains(run.surname))
            surnames << run.surname;
    }
    QCollator collator{QLocale(QLocale::Russian, QLocale::Russia)};
    std::sort(surnames.begin(), surnames.end(), collator);
    m_pupilBox->addItems(surnames);

    auto* tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("mistakesTabs"));
    auto* own = new QWidget(tabs);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Ученик:"), m_pupilBox);
    form->addRow(QStringLiteral("&Задание:"), m_exerciseBox);
    auto* pdf = dialogButton(own, "savePdfButton", QStringLiteral("Сохранить лист &PDF…"));
    connect(pdf, &QPushButton::clicked, this, &MistakesDialog::savePdfClicked);
    auto* ownLayout = new QVBoxLayout(own);
    ownLayout->addLayout(form);
    ownLayout->addWidget(m_view);
    ownLayout->addWidget(pdf, 0, Qt::AlignLeft);
    tabs->addTab(own, QStringLiteral("&Лист ученика"));

    auto* all = new QWidget(tabs);
    m_firstOnly->setObjectName(QStringLiteral("firstAttemptsBox"));
    m_firstOnly->setText(QStringLiteral("Только &первые попытки каждого варианта"));
    m_classMisses->setObjectName(QStringLiteral("classMissesTable"));
    m_classMisses->setAccessibleName(QStringLiteral("Сколько учеников ошиблись в строке"));
    m_classMisses->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_classMisses->verticalHeader()->setVisible(false);
    m_classMisses->setColumnCount(6);
    m_classMisses->setHorizontalHeaderLabels(
        {QStringLiteral("Уровень"), QStringLiteral("Вариант"), QStringLiteral("Учеников"),
         QStringLiteral("Входы строки"), QStringLiteral("Ошиблись в V"),
         QStringLiteral("Ошиблись в K")});
    auto* allLayout = new QVBoxLayout(all);
    allLayout->addWidget(m_firstOnly);
    allLayout->addWidget(m_classMisses);
    tabs->addTab(all, QStringLiteral("Ошибки &класса"));

    QDialogButtonBox* close = closeButton(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addWidget(close);

    connect(m_pupilBox, &QComboBox::currentIndexChanged, this, &MistakesDialog::showExercises);
    connect(m_exerciseBox, &QComboBox::currentIndexChanged, this, &MistakesDialog::showSheet);
    connect(m_firstOnly, &QCheckBox::toggled, this, &MistakesDialog::showClassMisses);
    resize(900, 680);
    showExercises();
    showClassMisses();
}

void MistakesDialog::showExercises()
{
    const QSignalBlocker blocker(m_exerciseBox);
    m_exerciseBox->clear();
    m_sheets.clear();
    for (int r = 0; r < m_runs.size(); ++r) {
        const RunRecord& run = m_runs[r];
        if (!run.hasSurname || run.surname != m_pupilBox->currentText())
            continue;
        for (int e = 0; e < run.exercises.size(); ++e) {
            const std::optional<MistakeSheet> sheet = mistakeSheet(run, run.exercises[e]);
            if (!sheet)
                continue;
            m_sheets.append({r, e});
            m_exerciseBox->addItem(QStringLiteral("%1 — %2, вариант %3: оценка %4, ошибок %5")
                                       .arg(sheet->when, levelName(sheet->level))
                                       .arg(sheet->variant)
                                       .arg(sheet->grade)
                                       .arg(sheet->wrongCells));
        }
    }
    // The latest sheet first in view: the one the pupil has just handed in.
    m_exerciseBox->setCurrentIndex(m_exerciseBox->count() - 1);
    showSheet();
}

void MistakesDialog::showSheet()
{
    const int index = m_exerciseBox->currentIndex();
    m_sheet.reset();
    if (index >= 0 && index < m_sheets.size()) {
        const RunRecord& run = m_runs[m_sheets[index].run];
        m_sheet = mistakeSheet(run, run.exercises[m_sheets[index].exercise]);
    }
    if (!m_sheet) {
        m_view->setPlainText(QStringLiteral("У ученика нет проверенных заданий с ответами: они "
                                            "есть только в записи о запусках."));
        return;
    }
    m_view->setHtml(mistakeSheetHtml(
        *m_sheet, picturePath(m_installDir, m_sheet->level, m_sheet->variant), 386));
}

void MistakesDialog::showClassMisses()
{
    m_classMisses->setRowCount(0);
    for (const VariantMisses& m : variantMisses(m_runs, m_firstOnly->isChecked())) {
        const int rows = rowCount(m.level);
        const int inputs = inputCount(m.level);
        for (int r = 0; r < rows; ++r) {
            if (m.rowMisses.value(r) == 0)
                continue;
            QString bits;
            for (int bit = inputs - 1; bit >= 0; --bit)
                bits += QLatin1Char((r >> bit) & 1 ? '1' : '0');
            const int hasK = outputCount(m.level) > 1;
            const QStringList cells{levelName(m.level),
                                    QString::number(m.variant),
                                    QString::number(m.graded),
                                    bits,
                                    QString::number(m.cellMisses.value(r)),
                                    hasK ? QString::number(m.cellMisses.value(rows + r))
                                         : QString()};
            const int row = m_classMisses->rowCount();
            m_classMisses->insertRow(row);
            for (int c = 0; c < cells.size(); ++c)
                m_classMisses->setItem(row, c, new QTableWidgetItem(cells[c]));
        }
    }
    m_classMisses->resizeColumnsToContents();
}

void MistakesDialog::savePdfClicked()
{
    if (!m_sheet)
        return;
    const QString path = m_dialogs.saveFileName(
        this, QStringLiteral("Сохранить работу над ошибками"),
        QStringLiteral("ошибки-%1.pdf").arg(m_sheet->surname), QStringLiteral("PDF (*.pdf)"));
    QString error;
    if (!path.isEmpty() &&
        !writeMistakeSheetPdf(path, *m_sheet,
                              picturePath(m_installDir, m_sheet->level, m_sheet->variant), error))
        m_boxes.show(QStringLiteral("Лист не сохранён в «%1»: %2.").arg(path, error), kCaption,
                     BoxIcon::Error);
}

bool writeMistakeSheetPdf(const QString& path, const MistakeSheet& sheet,
                          const QString& picturePath, QString& errorText)
{
    // 100 mm wide beside the table: the gates' labels as easy to read as on a worksheet.
    return writeHtmlPdf(path, QPageLayout::Portrait, kCaption,
                        mistakeSheetHtml(sheet, picturePath, qRound(pdfMm(100))), errorText);
}
