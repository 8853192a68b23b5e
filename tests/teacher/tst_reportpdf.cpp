// The PDF report on a class as a printer and a screen reader take it: text that crosses a page
// once, a grade beside its word, headings clear of the tables above them.
#include "teacher/gradebookdialog.h"
#include "teacher/mistakesdialog.h"
#include "teacher/pdfexport.h"
#include "teachertesting.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A class large enough for the pupils' exercises to fill pages: every exercise line is told
// apart by its time, so that one printed twice is seen.
ClassSummary largeClass(int pupils, int exercises)
{
    ClassSummary summary;
    for (int p = 0; p < pupils; ++p) {
        PupilSummary pupil;
        pupil.surname = QStringLiteral("Ученик%1").arg(p, 2, 10, QLatin1Char('0'));
        for (int e = 0; e < exercises; ++e) {
            PupilExercise exercise;
            exercise.exercise.level = kLevels[e % 3];
            exercise.exercise.variant = (p + e) % 9;
            // Lines of every length: some not done, variants of one and two digits.
            exercise.exercise.outcome = (p * 7 + e) % 5 == 0 ? Outcome::NotDone : Outcome::Graded;
            exercise.exercise.grade = 2 + (p + e) % 4;
            exercise.exercise.startTime = QStringLiteral("%1:%2:%3")
                                              .arg(9 + p / 60)
                                              .arg(p % 60, 2, 10, QLatin1Char('0'))
                                              .arg(e, 2, 10, QLatin1Char('0'));
            pupil.exercises.append(exercise);
            if (exercise.exercise.outcome == Outcome::Graded) {
                pupil.grades[levelIndex(exercise.exercise.level)] << exercise.exercise.grade;
                ++pupil.graded;
            }
        }
        pupil.started = exercises;
        pupil.runs = 1;
        summary.pupils.append(pupil);
        summary.runs += 1;
        summary.started += pupil.started;
        summary.graded += pupil.graded;
    }
    return summary;
}

// The lines of each page, trimmed, without empty lines and the page number at the foot.
QList<QStringList> pageLines(const QString& path)
{
    QStringList pages = pdfText(path).split(QLatin1Char('\f'));
    pages.removeLast(); // after the last page's form feed
    QList<QStringList> lines(pages.size());
    for (int p = 0; p < pages.size(); ++p) {
        for (const QString& line : pages[p].split(QLatin1Char('\n'))) {
            const QString text = line.trimmed();
            if (!text.isEmpty() && !text.startsWith(QStringLiteral("Страница ")))
                lines[p] << text;
        }
    }
    return lines;
}

enum class Export
{
    Report,
    Gradebook,
    MistakeSheet,
    Worksheets,
    Answers,
};

// Each of the teacher's PDFs with a little of everything it sets: headings, bold, tables.
bool writeExport(Export kind, const QString& path, QString& error)
{
    switch (kind) {
    case Export::Report:
        return writeReportPdf(path, {QStringLiteral("brelion.log"), QStringLiteral("Урок: тест")},
                              {}, largeClass(3, 4), error);
    case Export::Gradebook: {
        ClassList list;
        list.pupils.append(
            {QStringLiteral("7А"), QStringLiteral("Макаров"), QStringLiteral("Иван")});
        Gradebook book;
        book.className = QStringLiteral("7А");
        book.columns = {QStringLiteral("21.12.2026")};
        book.pupils = {0};
        book.marks = {{QStringLiteral("5")}};
        return writeGradebookPdf(path, book, list, error);
    }
    case Export::MistakeSheet: {
        MistakeSheet sheet;
        sheet.surname = QStringLiteral("Орлова");
        sheet.variant = 2;
        sheet.grade = 4;
        sheet.when = QStringLiteral("21.12.2026 9:41");
        sheet.inputNames = {QStringLiteral("A"), QStringLiteral("B")};
        sheet.outputNames = {QStringLiteral("V")};
        sheet.rows.append(
            {QStringLiteral("01"), {QStringLiteral("1")}, {QStringLiteral("0")}, {true}});
        sheet.wrongCells = 1;
        return writeMistakeSheetPdf(path, sheet, QString(), error);
    }
    case Export::Worksheets: {
        QStringList missing;
        return writeWorksheetsPdf(path, QString(), {}, missing, error);
    }
    case Export::Answers:
        return writeAnswersPdf(path, error);
    }
    return false;
}

} // namespace

class TestReportPdf final : public QObject
{
    Q_OBJECT

private slots:
    void printsEveryExerciseOnce_data();
    void printsEveryExerciseOnce();
    void setInTheShippedFontOnly_data();
    void setInTheShippedFontOnly();
    void endsWithMoreThanALine_data();
    void endsWithMoreThanALine();
    void gradebookEndsWithMoreThanALine_data();
    void gradebookEndsWithMoreThanALine();
};

void TestReportPdf::printsEveryExerciseOnce_data()
{
    QTest::addColumn<int>("pupils");
    // Classes whose exercise lists cross pages at different places in their paragraphs.
    for (int pupils : {4, 13, 22, 30})
        QTest::addRow("%d pupils", pupils) << pupils;
}

void TestReportPdf::printsEveryExerciseOnce()
{
    QFETCH(int, pupils);
    const int exercises = 40;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.pdf"));
    QString error;
    QVERIFY2(writeReportPdf(path, {QStringLiteral("brelion.log"), QStringLiteral("Урок: тест")}, {},
                            largeClass(pupils, exercises), error),
             qPrintable(error));
    READ_PDF_OR_SKIP(path);
    QVERIFY(pdfPages(path) > 1);
    const QString text = pdfText(path);

    // Each exercise once, though its line stands at the foot of a page.
    const QRegularExpression time(QStringLiteral("\\b(\\d{1,2}:\\d\\d:\\d\\d)\\b"));
    QHash<QString, int> seen;
    for (auto it = time.globalMatch(text); it.hasNext();)
        ++seen[it.next().captured(1)];
    QCOMPARE(seen.size(), pupils * exercises);
    for (auto it = seen.cbegin(); it != seen.cend(); ++it)
        QVERIFY2(it.value() == 1, qPrintable(it.key() + QStringLiteral(" printed twice")));

    // A line, and so a page, never ends between a grade and its word or a variant and its number.
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QString end = line.trimmed().section(QLatin1Char(' '), -1);
        QVERIFY2(end != QStringLiteral("оценка") && end != QStringLiteral("вариант") &&
                     end != QStringLiteral("не"),
                 qPrintable(line));
    }
}

void TestReportPdf::setInTheShippedFontOnly_data()
{
    QTest::addColumn<Export>("kind");
    QTest::newRow("report") << Export::Report;
    QTest::newRow("gradebook") << Export::Gradebook;
    QTest::newRow("mistake sheet") << Export::MistakeSheet;
    QTest::newRow("worksheets") << Export::Worksheets;
    QTest::newRow("answers") << Export::Answers;
}

// Every PDF in the one family the program ships, on Linux and Windows alike, so that its lines
// and pages break in the same places: never a family the system put in its place (C059 and
// DejaVu Serif under Wine, Arial or Segoe UI on Windows), not even for one glyph.
void TestReportPdf::setInTheShippedFontOnly()
{
    QFETCH(Export, kind);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("export.pdf"));
    QString error;
    QVERIFY2(writeExport(kind, path, error), qPrintable(error));
    const QStringList fonts = pdfFontNames(path);
    QVERIFY2(fonts == (QStringList{"LiberationSans", "LiberationSans-Bold"}),
             qPrintable(fonts.join(QStringLiteral(", "))));
    if (havePdfTools()) {
        // poppler finds the fonts the bytes name, so that the check above reads them right.
        QStringList listed = runTool("pdffonts", {path}).split(QLatin1Char('\n')).mid(2);
        for (QString& line : listed)
            line = line.section(QLatin1Char(' '), 0, 0).section(QLatin1Char('+'), -1);
        listed.removeAll(QString());
        listed.removeDuplicates();
        listed.sort();
        QCOMPARE(listed, fonts);
    }
}

void TestReportPdf::endsWithMoreThanALine_data()
{
    QTest::addColumn<int>("pupils");
    QTest::addColumn<int>("exercises");
    QTest::addColumn<bool>("longNames");
    QTest::addColumn<int>("notes");
    // Every class size, so that the last paragraph crosses a page at each of its lines somewhere.
    for (int pupils = 1; pupils <= 40; ++pupils) {
        QTest::addRow("%d pupils, one exercise each", pupils) << pupils << 1 << false << 0;
        QTest::addRow("%d pupils, long names", pupils) << pupils << 3 << true << 0;
        QTest::addRow("%d pupils, lines not understood", pupils) << pupils << 1 << true << 7;
    }
}

// No page of the report holds a line's tail alone: the last page holds at least two lines, a
// heading stands above what it heads, and a pupil's name above the pupil's exercises.
void TestReportPdf::endsWithMoreThanALine()
{
    QFETCH(int, pupils);
    QFETCH(int, exercises);
    QFETCH(bool, longNames);
    QFETCH(int, notes);
    ClassSummary summary = largeClass(pupils, exercises);
    if (longNames) {
        for (PupilSummary& pupil : summary.pupils)
            pupil.surname.prepend(QStringLiteral("Константинопольская-Преображенская Александра "));
    }
    JournalReport report;
    for (int n = 0; n < notes; ++n) {
        JournalNote note;
        note.line = 100 + n;
        note.text = QStringLiteral("Оценка: 4 ").repeated(1 + n * 3); // one to two lines long
        report.notes << note;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.pdf"));
    QString error;
    QVERIFY2(writeReportPdf(path, {QStringLiteral("brelion.log"), QStringLiteral("Урок: тест")},
                            report, summary, error),
             qPrintable(error));
    READ_PDF_OR_SKIP(path);

    const QStringList headings{"Ученики", "Оценки по уровням", "Задания учеников",
                               "Строки журнала, которые не удалось разобрать"};
    QStringList surnames;
    for (const PupilSummary& pupil : summary.pupils)
        surnames << pupil.surname;
    const QList<QStringList> pages = pageLines(path);
    QCOMPARE(pages.size(), pdfPages(path));
    for (int p = 0; p < pages.size(); ++p) {
        const QStringList& lines = pages[p];
        const QString where = QStringLiteral("page %1 of %2: ").arg(p + 1).arg(pages.size()) +
                              lines.join(QStringLiteral(" | ")).right(300);
        if (p == pages.size() - 1)
            QVERIFY2(lines.size() >= 2, qPrintable(where));
        QVERIFY2(!lines.isEmpty(), qPrintable(where));
        QVERIFY2(!headings.contains(lines.last()), qPrintable(where));
        QVERIFY2(!surnames.contains(lines.last()), qPrintable(where));
    }
}

void TestReportPdf::gradebookEndsWithMoreThanALine_data()
{
    QTest::addColumn<int>("pupils");
    QTest::addColumn<int>("notes");
    for (int pupils = 1; pupils <= 40; ++pupils) {
        QTest::addRow("%d pupils", pupils) << pupils << 0;
        QTest::addRow("%d pupils, notes", pupils) << pupils << 3;
    }
}

// The gradebook's table fills a page at about 38 pupils: its legend, a note or the last pupil's
// row never stands alone on the page after it.
void TestReportPdf::gradebookEndsWithMoreThanALine()
{
    QFETCH(int, pupils);
    QFETCH(int, notes);
    ClassList list;
    Gradebook book;
    book.className = QStringLiteral("7А");
    book.columns = {QStringLiteral("21.12.2026"), QStringLiteral("22.12.2026")};
    for (int p = 0; p < pupils; ++p) {
        list.pupils.append(
            {QStringLiteral("7А"), QStringLiteral("Макаров%1").arg(p), QStringLiteral("Иван")});
        book.pupils << p;
        book.marks << QStringList{QStringLiteral("5"), kAbsentMark};
    }
    for (int n = 0; n < notes; ++n)
        book.notes << QStringLiteral("Под фамилией Макаров%1 работали двое.").arg(n);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("gradebook.pdf"));
    QString error;
    QVERIFY2(writeGradebookPdf(path, book, list, error), qPrintable(error));
    READ_PDF_OR_SKIP(path);

    QStringList last = pageLines(path).last();
    const QString where = last.join(QStringLiteral(" | "));
    // The header Qt repeats above the rows of each page is not content of the page.
    if (pdfPages(path) > 1 && !last.isEmpty() && last.first().startsWith(QStringLiteral("№")))
        last.removeFirst();
    QVERIFY2(last.size() >= 2, qPrintable(where));
}

QTEST_MAIN(TestReportPdf)
#include "tst_reportpdf.moc"
