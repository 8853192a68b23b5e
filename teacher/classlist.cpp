/*
 * Turns class list files into pupils and merges and back, and finds which pupil a typed surname
 * may mean. On loading, bytes go through decodeText and csvRows, then importClassCsv or
 * readMergesCsv builds the records; saving goes the other way through csvLine and writeFile.
 * matchSurname tries equal surnames first, then the teacher's merges, then small spelling
 * distances. Its results are indexes into ClassList::pupils, so they hold only while that list
 * keeps its order and size.
 */
#include "teacher/classlist.h"

#include "journal/windows1251.h"
#include "teacher/teacherfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>
#include <numeric>

namespace {

const QString kListName = QStringLiteral("classes.csv");
// 4 << 20 is 4,194,304 bytes; a file of exactly that size still passes, as readFile refuses only
// larger ones.
constexpr qint64 kMaxListBytes = qint64(4) << 20; // a school's classes fit many times over

QString decodeText(const QByteArray& bytes)
{
    // Marks are tested before any guessing: FF and FE never occur in valid UTF-8, so UTF-16 text
    // would otherwise end up read as Windows-1251.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE
                                                          : QStringDecoder::Utf16BE);
        return utf16(bytes.mid(2));
    }
    // Without a mark the bytes are tried as UTF-8, and one broken sequence sends the whole text to
    // Windows-1251. Plain ASCII gives the same text either way.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    return utf8.hasError() ? decodeWindows1251(bytes) : text;
}

// The rows of CSV text; a quoted field may hold the separator, quotes doubled and line ends.
QList<QStringList> csvRows(const QString& text)
{
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    bool wasQuoted = false;
    QChar separator;
    // Spaces around an unquoted field are dropped, those inside quotes are kept. The flag is reset
    // here so that it covers one field only.
    const auto endField = [&] {
        row << (wasQuoted ? field : field.trimmed());
        field.clear();
        wasQuoted = false;
    };
    // The loop takes one step past the end with a made-up line feed, which closes a last line that
    // has none. If the text already ends in a line feed, the extra step makes a blank row, dropped
    // below.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const QChar c = i < text.size() ? text[i] : QChar(u'\n');
        if (separator.isNull() && !quoted) {
            // Each file has one separator: the first of ';', tab or ',' on its first line.
            const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), i);
            // Rank decides, not position: "a,b;c" is split at ';' into "a,b" and "c", though the
            // comma comes earlier.
            const QString line = text.mid(i, lineEnd < 0 ? -1 : lineEnd - i);
            separator = line.contains(u';')    ? QChar(u';')
                        : line.contains(u'\t') ? QChar(u'\t')
                                               : QChar(u',');
        }
        if (quoted) {
            // A doubled quote inside quotes stands for one: "a""b" is read as a"b. The second is
            // skipped, or it would close the field.
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += c;
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else if (i < text.size()) {
                field += c;
            }
        } else if (c == u'"' && field.trimmed().isEmpty()) {
            // Quotes open a field only while nothing but blanks has been read for it, and those
            // blanks are thrown away. In Анна "Аня" the quotes are therefore ordinary characters.
            quoted = true;
            wasQuoted = true;
            field.clear();
        } else if (c == separator) {
            endField();
        } else if (c == u'\n') {
            // A line feed ends both field and row. A row of one empty field is a blank line and is
            // left out, while ";;" gives three empty fields and stays.
            endField();
            if (!(row.size() == 1 && row.first().isEmpty()))
                rows << row;
            row.clear();
        } else if (c != u'\r') {
            // Carriage returns outside quotes never get here, so CRLF and LF files give the same
            // rows.
            field += c;
        }
    }
    return rows;
}

// The list's own files are read back as written: no formula guard, which would change a name.
QByteArray csvLine(const QStringList& fields)
{
    QStringList quoted;
    // Each field is copied because replace edits it in place. Quoting them all lets separators,
    // quotes, line ends and outer spaces come back unchanged from csvRows.
    for (QString field : fields)
        quoted << QLatin1Char('"') + field.replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
                      QLatin1Char('"');
    return quoted.join(QLatin1Char(';')).toUtf8() + "\r\n";
}

bool readFile(const QString& path, QByteArray& bytes, QString& errorText)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        errorText = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    // The size is tested before readAll, so an oversized file is never loaded into memory.
    if (file.size() > kMaxListBytes) {
        errorText = QStringLiteral("%1: файл больше %2 МиБ — это не список класса")
                        .arg(path)
                        .arg(kMaxListBytes >> 20);
        return false;
    }
    bytes = file.readAll();
    return true;
}

bool writeFile(const QString& path, const QByteArray& bytes, QString& errorText)
{
    // QSaveFile does not create folders, so the path is made first; if that fails, open reports
    // it. Data goes to a temporary file that commit puts in place of the old one, so a failed
    // write leaves the previous list as it was.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) < 0 || !file.commit()) {
        errorText = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace

QString ClassPupil::fullName() const
{
    return firstName.isEmpty() ? surname : surname + QLatin1Char(' ') + firstName;
}

QStringList ClassList::classNames() const
{
    QStringList names;
    for (const ClassPupil& pupil : pupils) {
        if (!names.contains(pupil.className))
            names << pupil.className;
    }
    return names;
}

// Class, surname and first name must all be equal; the first match wins and -1 means none. A merge
// therefore loses its pupil as soon as one of the three is edited.
int ClassList::indexOf(const ClassPupil& pupil) const
{
    return static_cast<int>(pupils.indexOf(pupil));
}

// An index out of range gives an empty name, so the result has as many entries as indexes.
QStringList ClassList::fullNames(const QList<int>& indexes) const
{
    QStringList names;
    for (int index : indexes)
        names << pupils.value(index).fullName();
    return names;
}

QString surnameKey(const QString& surname)
{
    // Lower case comes before the replacement, so a capital Ё is caught too: " Сёмин " becomes
    // "семин". Inner runs of spaces shrink to one.
    QString key = surname.simplified().toLower();
    key.replace(QChar(u'ё'), QChar(u'е'));
    return key;
}

int editDistance(QStringView a, QStringView b)
{
    // Optimal string alignment: a swap of two neighbouring letters is one slip, as typing has it.
    const qsizetype n = a.size();
    const qsizetype m = b.size();
    // d[i][j] is the cost of turning the first i letters of a into the first j of b. The first
    // column and row are the cost against an empty text: i removals or j additions.
    QList<QList<int>> d(n + 1, QList<int>(m + 1, 0));
    for (qsizetype i = 0; i <= n; ++i)
        d[i][0] = static_cast<int>(i);
    for (qsizetype j = 0; j <= m; ++j)
        d[0][j] = static_cast<int>(j);
    for (qsizetype i = 1; i <= n; ++i) {
        for (qsizetype j = 1; j <= m; ++j) {
            const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            // The cheapest of removing a letter, adding one, and changing one, the last being free
            // when the letters are equal.
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // "Иавн" against "Иван" costs 1 by this step instead of 2 by two changes. Both indexes
            // must exceed 1, as the step looks two letters back.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[n][m];
}

// The first stage that finds someone ends the search, so a surname later added to the list takes
// precedence over an older merge of the same spelling.
SurnameMatch matchSurname(const ClassList& list, const QString& typed)
{
    SurnameMatch match;
    const QString key = surnameKey(typed);
    for (qsizetype i = 0; i < list.pupils.size(); ++i) {
        if (surnameKey(list.pupils[i].surname) == key)
            match.pupils << static_cast<int>(i);
    }
    if (!match.pupils.isEmpty()) {
        match.kind = SurnameMatch::Kind::Listed;
        return match;
    }
    for (const SurnameMerge& merge : list.merges) {
        // Merges whose pupil is no longer in the list are passed over, and a pupil reached by
        // several merges is named once.
        const int pupil = list.indexOf(merge.pupil);
        if (pupil >= 0 && surnameKey(merge.typed) == key && !match.pupils.contains(pupil))
            match.pupils << pupil;
    }
    if (!match.pupils.isEmpty()) {
        match.kind = SurnameMatch::Kind::Merged;
        return match;
    }
    // A slip or two in a long surname, one in a short one; never a different short name.
    const int allowed = key.size() >= 6 ? 2 : key.size() >= 3 ? 1 : 0;
    QList<std::pair<int, int>> near; // distance, pupil
    for (qsizetype i = 0; i < list.pupils.size(); ++i) {
        const int distance = editDistance(key, surnameKey(list.pupils[i].surname));
        if (distance <= allowed)
            near.append({distance, static_cast<int>(i)});
    }
    // Sorting by distance alone, and stably, keeps pupils at equal distance in the list's order.
    std::stable_sort(near.begin(), near.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    for (const auto& [distance, pupil] : near)
        match.nearest << pupil;
    return match;
}

bool importClassCsv(const QByteArray& bytes, QList<ClassPupil>& pupils, QString& errorText)
{
    QList<QStringList> rows = csvRows(decodeText(bytes));
    std::array<qsizetype, 3> column{0, 1, 2}; // class, surname, first name
    if (!rows.isEmpty()) {
        const QStringList header = rows.first();
        const auto find = [&header](const QString& word) {
            for (qsizetype i = 0; i < header.size(); ++i) {
                if (header[i].trimmed().toLower() == word)
                    return i;
            }
            return qsizetype(-1);
        };
        // Only "фамилия" decides whether the first row is a header. The other two columns may be
        // missing: "Имя;Фамилия" gives {-1, 1, 0}, and cell() reads -1 as empty.
        const qsizetype surname = find(QStringLiteral("фамилия"));
        if (surname >= 0) {
            column = {find(QStringLiteral("класс")), surname, find(QStringLiteral("имя"))};
            rows.removeFirst();
        }
    }
    QList<ClassPupil> read;
    QString className;
    for (const QStringList& row : rows) {
        const auto cell = [&row](qsizetype i) {
            return i >= 0 ? row.value(i).simplified() : QString();
        };
        // The class is taken even from a row without a surname, so a line holding just "8А" heads
        // the pupils below it. Such a row adds no pupil itself.
        if (!cell(column[0]).isEmpty())
            className = cell(column[0]);
        const ClassPupil pupil{className, cell(column[1]), cell(column[2])};
        if (!pupil.surname.isEmpty())
            read << pupil;
    }
    if (read.isEmpty()) {
        errorText = QStringLiteral("в файле нет ни одного ученика: ожидаются столбцы «Класс», "
                                   "«Фамилия», «Имя», разделённые «;»");
        return false;
    }
    // The caller's list is replaced only here, so a failed import leaves it untouched.
    pupils = read;
    return true;
}

QByteArray classListCsv(const QList<ClassPupil>& pupils)
{
    // The header holds the words importClassCsv searches for, and the mark makes decodeText choose
    // UTF-8 without guessing.
    QByteArray bytes = "\xEF\xBB\xBF" + csvLine({QStringLiteral("Класс"), QStringLiteral("Фамилия"),
                                                 QStringLiteral("Имя")});
    for (const ClassPupil& pupil : pupils)
        bytes += csvLine({pupil.className, pupil.surname, pupil.firstName});
    return bytes;
}

// There is no header row here, so the order of the four fields must stay the one readMergesCsv
// expects.
QByteArray mergesCsv(const QList<SurnameMerge>& merges)
{
    QByteArray bytes = "\xEF\xBB\xBF";
    for (const SurnameMerge& merge : merges)
        bytes += csvLine(
            {merge.typed, merge.pupil.className, merge.pupil.surname, merge.pupil.firstName});
    return bytes;
}

bool readMergesCsv(const QByteArray& bytes, QList<SurnameMerge>& merges, QString& errorText)
{
    QList<SurnameMerge> read;
    const QList<QStringList> rows = csvRows(decodeText(bytes));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QStringList& row = rows[i];
        // Class and first name may be empty, the typed surname and the pupil's may not. One bad
        // row rejects the whole file and leaves merges unchanged; the reported number counts from
        // 1 and skips blank lines.
        if (row.size() != 4 || row[0].isEmpty() || row[2].isEmpty()) {
            errorText = QStringLiteral("строка %1: ожидается «фамилия в журнале;класс;фамилия;имя»")
                            .arg(i + 1);
            return false;
        }
        read << SurnameMerge{row[0], {row[1], row[2], row[3]}};
    }
    merges = read;
    return true;
}

QString teacherClassListPath()
{
    return teacherFilePath(kListName);
}

QStringList classListPaths(const QString& installDir)
{
    return teacherFilePaths(kListName, installDir);
}

QString mergesPathFor(const QString& classListPath)
{
    // "classes.csv" gives "classes-merges.csv"; a path with another ending keeps it and gets the
    // suffix after it.
    QString path = classListPath;
    if (path.endsWith(QStringLiteral(".csv")))
        path.chop(4);
    return path + QStringLiteral("-merges.csv");
}

bool loadClassList(const QStringList& paths, ClassList& list, QString& errorText)
{
    // The list is cleared first, so nothing of an earlier load remains. If the merges file fails
    // later, the pupils already read stay in it.
    list = {};
    for (const QString& path : paths) {
        if (!QFileInfo(path).isFile())
            continue;
        QByteArray bytes;
        if (!readFile(path, bytes, errorText))
            return false;
        // An empty list file is a list without pupils yet, not a broken one.
        if (!decodeText(bytes).trimmed().isEmpty() &&
            !importClassCsv(bytes, list.pupils, errorText)) {
            errorText = QStringLiteral("%1: %2").arg(path, errorText);
            return false;
        }
        const QString mergesPath = mergesPathFor(path);
        // The first existing list settles the search, with or without merges beside it; later
        // paths are not looked at, even after an error.
        if (!QFileInfo(mergesPath).isFile())
            return true;
        if (!readFile(mergesPath, bytes, errorText))
            return false;
        if (!readMergesCsv(bytes, list.merges, errorText)) {
            errorText = QStringLiteral("%1: %2").arg(mergesPath, errorText);
            return false;
        }
        return true;
    }
    return true;
}

bool saveClassList(const QString& path, const ClassList& list, QString& errorText)
{
    // The merges are written only once the pupils have been, since they refer to pupils by their
    // full record.
    return writeFile(path, classListCsv(list.pupils), errorText) &&
           writeFile(mergesPathFor(path), mergesCsv(list.merges), errorText);
}
