// The teacher's window: its exports and the commands of its toolbar.
#include "teacher/TeacherWindow.h"

#include "journal/journal.h"
#include "journal/messageboxes.h"
#include "teacher/filedialogs.h"
#include "teacher/overviewsheet.h"
#include "teacher/pdfexport.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QProgressDialog>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStatusBar>

namespace {

// Writes the bytes to a temporary file that commit() puts in place of the target, so a failed
// open, a short write or a failed commit leaves an earlier file at that path as it was. The checks
// run in this order and stop at the first failure, whose text goes to errorText.
bool saveBytes(const QString& path, const QByteArray& bytes, QString& errorText)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        errorText = file.errorString();
        return false;
    }
    return true;
}

// Adds the suffix only when the name has none: "marks" becomes "marks.csv", while "marks.txt"
// keeps the ending the teacher typed.
QString withSuffix(const QString& path, const QString& suffix)
{
    return QFileInfo(path).suffix().isEmpty() ? path + QLatin1Char('.') + suffix : path;
}

} // namespace

// Takes the suffix without its dot. The home folder steps in when the documents folder is unknown
// or does not exist. worksheetsClicked() and answersClicked() look for the first word of this name
// to put their own in its place, so a change to it must be made there too.
QString TeacherWindow::suggestedName(const QString& suffix) const
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    return folder + QLatin1Char('/') +
           QStringLiteral("Журнал %1.%2").arg(QDate::currentDate().toString(Qt::ISODate), suffix);
}

// Reports its own outcome, a box on failure and the status bar on success, so that callers may
// ignore the result.
bool TeacherWindow::exportCsv(const QString& path)
{
    QString error;
    if (!saveBytes(path, classCsv(m_summary), error)) {
        m_boxes.show(QStringLiteral("Не удалось сохранить таблицу «%1»: %2").arg(path, error),
                     kTeacherErrorCaption, BoxIcon::Error);
        return false;
    }
    statusBar()->showMessage(QStringLiteral("Таблица сохранена: ") + path, 5000);
    return true;
}

// Makes the dialog and returns the callback that the PDF writer calls for each page; a false
// result asks it to stop. The callback holds a bare pointer to the dialog, which m_progress owns,
// so it must not be called once finishExport() has run.
ExportProgress TeacherWindow::progressFor(const QString& text)
{
    // Shown only when the export takes a while; the teacher may stop it.
    m_progress = std::make_unique<QProgressDialog>(text, QStringLiteral("Прервать"), 0, 0, this);
    m_progress->setObjectName(QStringLiteral("exportProgress"));
    m_progress->setWindowTitle(kTeacherTitle);
    m_progress->setWindowModality(Qt::WindowModal);
    m_progress->setMinimumDuration(500);
    // Reaching the last page must not reset the dialog, as finishExport() still has to ask it
    // whether the teacher cancelled.
    m_progress->setAutoReset(false);
    QProgressDialog* dialog = m_progress.get();
    return [dialog, text](int done, int total) {
        dialog->setMaximum(total);
        dialog->setLabelText(
            QStringLiteral("%1\nСтраница %2 из %3").arg(text).arg(done).arg(total));
        // For a modal dialog setValue() also processes pending events, which lets a click on the
        // cancel button through while the export keeps this thread busy. That is why the cancelled
        // state is read after it.
        dialog->setValue(done);
        return !dialog->wasCanceled();
    };
}

// The common end of the PDF exports: true means that the caller may report success. A cancelled
// export is told apart first, so that the teacher's own choice gets a short status message and not
// an error box.
bool TeacherWindow::finishExport(bool saved, const QString& what, const QString& path,
                                 const QString& error)
{
    // Read before the reset below destroys the dialog. An export that made no dialog, such as
    // exportAnswers(), finds m_progress empty and counts as not cancelled.
    const bool cancelled = m_progress && m_progress->wasCanceled();
    m_progress.reset();
    if (cancelled) {
        statusBar()->showMessage(QStringLiteral("Сохранение прервано, файл не записан: ") + path,
                                 5000);
        return false;
    }
    if (!saved) {
        m_boxes.show(QStringLiteral("Не удалось сохранить %1 «%2»: %3").arg(what, path, error),
                     kTeacherErrorCaption, BoxIcon::Error);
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
    // The heading names every open journal, so that a report on several of them shows where its
    // figures come from.
    const ReportHeading heading{journals.join(QStringLiteral("; ")), lessonText()};
    const bool saved = writeReportPdf(path, heading, m_report, m_summary, error,
                                      progressFor(QStringLiteral("Сохраняется отчёт…")));
    if (!finishExport(saved, QStringLiteral("отчёт"), path, error))
        return false;
    statusBar()->showMessage(QStringLiteral("Отчёт сохранён: ") + path, 5000);
    return true;
}

// Missing pictures do not fail the export: the sheets are written, the result is true, and a
// warning lists what could not be drawn.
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
        // Keeps the box short: with 11 pictures missing it lists 8 and adds a line for the other
        // 3, while exactly 8 get no extra line.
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
    // finishExport() takes error by reference, so it sees the text that writeAnswersPdf() puts
    // there, even though both stand in one call.
    if (!finishExport(writeAnswersPdf(path, error), QStringLiteral("ответы"), path, error))
        return false;
    statusBar()->showMessage(QStringLiteral("Ответы сохранены: ") + path, 5000);
    return true;
}

void TeacherWindow::openFileClicked()
{
    // Starts beside the first open journal, or in the installation folder when none is open.
    const QString folder =
        m_paths.isEmpty() ? m_installDir : QFileInfo(m_paths.first()).absolutePath();
    // Several can be chosen: one journal per computer or per lab, read as one class.
    const QStringList paths =
        m_dialogs.openFileNames(this, QStringLiteral("Открыть журналы"), folder,
                                QStringLiteral("Журнал (*.log);;Все файлы (*)"));
    // An empty list means that the dialog was cancelled, and the journals already open stay.
    if (!paths.isEmpty())
        openJournals(paths);
}

void TeacherWindow::openInstallationClicked()
{
    if (m_installDir.isEmpty()) {
        m_boxes.show(QStringLiteral("Папка установки не найдена: программа установлена "
                                    "некорректно. Откройте файл журнала сами."),
                     kTeacherErrorCaption, BoxIcon::Error);
        return;
    }
    openJournal(Journal::pathFor(m_installDir));
}

void TeacherWindow::exportCsvClicked()
{
    const QString path =
        m_dialogs.saveFileName(this, QStringLiteral("Сохранить таблицу"), suggestedName("csv"),
                               QStringLiteral("Таблица CSV (*.csv)"));
    // An empty path is a cancelled dialog. It has to be caught before withSuffix(), which would
    // make a file name of it.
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

// Builds the menu of worksheet exports, where each action carries its own choice to
// worksheetsClicked(). In a choice, no level stands for all levels, variant 0 for all variants,
// and true for a sheet per variant. The menu belongs to the window.
QMenu* TeacherWindow::makeWorksheetsMenu()
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("worksheetsMenu"));
    const auto add = [this](QMenu* to, const char* name, const QString& text,
                            const WorksheetChoice& choice) {
        // The name is copied into the action during this call, so the temporary byte arrays passed
        // below need not outlive it.
        QAction* action = to->addAction(text);
        action->setObjectName(QLatin1String(name));
        // The choice is captured by value, since the one passed in is gone by the time the action
        // is triggered.
        connect(action, &QAction::triggered, this, [this, choice] { worksheetsClicked(choice); });
        return action;
    };
    add(menu, "worksheetsAction", QStringLiteral("Все уровни, по листу на уровень…"), {});
    add(menu, "worksheetsPerVariantAction", QStringLiteral("Все уровни, по листу на вариант…"),
        {std::nullopt, 0, true});
    menu->addSeparator();
    for (Level level : kLevels) {
        QMenu* sub = menu->addMenu(QStringLiteral("Уровень «%1»").arg(levelName(level).toLower()));
        // Keeps the object names distinct across levels: level index 0 with variant 2 gives
        // "worksheetsLevel1Variant2Action".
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
    // The image is null both when the file is missing and when it cannot be read as PNG, so one
    // message covers the two.
    const QImage sheet(m_overviewPath, "PNG");
    if (sheet.isNull()) {
        m_boxes.show(QStringLiteral("Не удалось открыть лист со схемами заданий «%1».")
                         .arg(QDir::toNativeSeparators(m_overviewPath)),
                     kTeacherErrorCaption, BoxIcon::Error);
        return;
    }
    // Each click opens a new window, which deletes itself when closed; the parent covers the case
    // where the main window goes first.
    auto* window = new OverviewSheet(sheet, this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
}
