// The circuit files against the answer keys, the reading rules of a circuit, and the parser's
// and simulator's handling of every gate kind and of faulty files.

#include "journal/answerkeys.h"
#include "tools/circuit.h"

#include <QFile>
#include <QHash>
#include <QTest>

#include <algorithm>
#include <optional>

Q_DECLARE_METATYPE(Level)

namespace {

CircuitFile readLevelFile(Level level)
{
    QFile file(QStringLiteral(BRELION_CIRCUITS_DIR "/") + levelFileName(level) +
               QStringLiteral(".txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {{}, {file.errorString()}};
    return parseCircuitFile(QString::fromUtf8(file.readAll()), level);
}

// A circuit file of eight variants: the given body for variant 1, a plain valid one for the rest.
QString fileWithFirst(const QString& firstVariant, Level level)
{
    QString text = QStringLiteral("variant 1\n") + firstVariant + QLatin1Char('\n');
    const QString filler = level == Level::Hard     ? QStringLiteral("V = AND X Y Z\nK = NOT V\n")
                           : level == Level::Medium ? QStringLiteral("V = AND X Y Z\n")
                                                    : QStringLiteral("V = AND X Y\n");
    for (int variant = 2; variant <= 8; ++variant)
        text += QStringLiteral("variant %1\n").arg(variant) + filler;
    return text;
}

Circuit singleCircuit(const QString& body, Level level)
{
    const CircuitFile file = parseCircuitFile(fileWithFirst(body, level), level);
    if (!file.errors.isEmpty() || file.circuits.isEmpty())
        qFatal("fixture does not parse: %s", qPrintable(file.errors.join(QStringLiteral("; "))));
    return file.circuits.first();
}

// Reads a formula in words back, as a listener would, and works it out for one row. Operators of
// one level must all be the same word: "X И Y ИЛИ Z" could be heard two ways and is no answer.
class SpokenFormula
{
public:
    SpokenFormula(const QString& text, const QHash<QString, bool>& values) : m_values(values)
    {
        QString spaced = text;
        spaced.replace(QLatin1Char('('), QStringLiteral(" ( "))
            .replace(QLatin1Char(')'), QStringLiteral(" ) "));
        m_words = spaced.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }

    // The value, or nothing when the words are not a formula that reads one way.
    std::optional<bool> value()
    {
        const std::optional<bool> result = expression();
        return m_at == m_words.size() ? result : std::nullopt;
    }

private:
    QString next() { return m_words.value(m_at); }

    std::optional<bool> expression()
    {
        std::optional<bool> result = operand();
        QString word;
        while (result && (next() == u"И" || next() == u"ИЛИ" || next() == u"ИСКЛЮЧАЮЩЕЕ")) {
            QString op = m_words.at(m_at++);
            if (op == u"ИСКЛЮЧАЮЩЕЕ" && m_words.value(m_at++) != u"ИЛИ")
                return std::nullopt;
            if (!word.isEmpty() && op != word)
                return std::nullopt;
            word = op;
            const std::optional<bool> right = operand();
            if (!right)
                return std::nullopt;
            result = word == u"И"     ? (*result && *right)
                     : word == u"ИЛИ" ? (*result || *right)
                                      : (*result != *right);
        }
        return result;
    }

    std::optional<bool> operand()
    {
        const QString word = m_words.value(m_at++);
        if (word == u"НЕ") {
            const std::optional<bool> inner = operand();
            return inner ? std::optional(!*inner) : std::nullopt;
        }
        if (word == u"(") {
            const std::optional<bool> inner = expression();
            return m_words.value(m_at++) == u")" ? inner : std::nullopt;
        }
        const auto known = m_values.constFind(word);
        return known != m_values.constEnd() ? std::optional(*known) : std::nullopt;
    }

    QStringList m_words;
    qsizetype m_at = 0;
    QHash<QString, bool> m_values;
};

} // namespace

class TestCircuits final : public QObject
{
    Q_OBJECT

private slots:
    void filesParse_data();
    void filesParse();
    void circuitGivesItsKey_data();
    void circuitGivesItsKey();
    void descriptionTellsTheKey_data() { circuitGivesItsKey_data(); }
    void descriptionTellsTheKey();
    void gateKinds_data();
    void gateKinds();
    void parseFaults_data();
    void parseFaults();
    void readingRules_data();
    void readingRules();
    void twinCircuits_data();
    void twinCircuits();
    void threeInputLevelsHaveXor_data();
    void threeInputLevelsHaveXor();
};

void TestCircuits::filesParse_data()
{
    QTest::addColumn<Level>("level");
    QTest::newRow("easy") << Level::Easy;
    QTest::newRow("medium") << Level::Medium;
    QTest::newRow("hard") << Level::Hard;
}

// Each level's file reads cleanly, holds variants 1 to 8, and keeps every reading rule: all
// inputs used, the gate count of the level, a shared gate on Hard, no two circuits alike.
void TestCircuits::filesParse()
{
    QFETCH(Level, level);
    const CircuitFile file = readLevelFile(level);
    QVERIFY2(file.errors.isEmpty(), qPrintable(file.errors.join(QLatin1Char('\n'))));
    QCOMPARE(file.circuits.size(), 8);
    for (int i = 0; i < 8; ++i)
        QCOMPARE(file.circuits.at(i).variant, i + 1);
    const QStringList problems = levelProblems(file.circuits, level);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

void TestCircuits::circuitGivesItsKey_data()
{
    QTest::addColumn<Level>("level");
    QTest::addColumn<int>("variant");
    const char* names[] = {"easy", "medium", "hard"};
    for (const Level level : kLevels) {
        for (int variant = 1; variant <= 8; ++variant) {
            QTest::addRow("%s %d", names[levelIndex(level)], variant) << level << variant;
        }
    }
}

// The proof that no picture disagrees with its key: every row of every circuit, digit by digit.
void TestCircuits::circuitGivesItsKey()
{
    QFETCH(Level, level);
    QFETCH(int, variant);
    const CircuitFile file = readLevelFile(level);
    QVERIFY2(file.errors.isEmpty(), qPrintable(file.errors.join(QLatin1Char('\n'))));
    const Circuit& circuit = file.circuits.at(variant - 1);
    QCOMPARE(circuit.variant, variant);
    const QStringList digits = truthTableDigits(circuit, level);
    const std::optional<QStringList> key = FindAnswerKey(level, variant);
    QVERIFY(key);
    QCOMPARE(digits.size(), cellCount(level));
    QCOMPARE(key->size(), cellCount(level));
    const QStringList outputs = outputNames(level);
    for (int cell = 0; cell < cellCount(level); ++cell) {
        const int row = cell % rowCount(level);
        const QString where = QStringLiteral("output %1, row %2")
                                  .arg(outputs.at(cell / rowCount(level)))
                                  .arg(row, inputCount(level), 2, QLatin1Char('0'));
        QVERIFY2(digits.at(cell) == key->at(cell), qPrintable(where));
    }
}

// The words a screen reader reads for a picture say the circuit's function: read back, one
// output a line, they give the answer key in every row.
void TestCircuits::descriptionTellsTheKey()
{
    QFETCH(Level, level);
    QFETCH(int, variant);
    const CircuitFile file = readLevelFile(level);
    QVERIFY2(file.errors.isEmpty(), qPrintable(file.errors.join(QLatin1Char('\n'))));
    const QStringList lines = circuitDescription(file.circuits.at(variant - 1), level);
    const QStringList outputs = outputNames(level);
    QCOMPARE(lines.size(), outputs.size());
    const std::optional<QStringList> key = FindAnswerKey(level, variant);
    QVERIFY(key);
    const QStringList inputs = inputNames(level);
    for (int row = 0; row < rowCount(level); ++row) {
        QHash<QString, bool> values;
        for (int i = 0; i < inputs.size(); ++i)
            values.insert(inputs.at(i), (row >> (inputs.size() - 1 - i)) & 1);
        for (const QString& line : lines) {
            const QString output = line.section(QStringLiteral(" равно "), 0, 0);
            const int o = static_cast<int>(outputs.indexOf(output));
            QVERIFY2(o >= 0, qPrintable(line));
            const std::optional<bool> value =
                SpokenFormula(line.section(QStringLiteral(" равно "), 1), values).value();
            QVERIFY2(value, qPrintable(QStringLiteral("\"%1\" reads more than one way, names "
                                                      "what was not told yet, or is no formula")
                                           .arg(line)));
            // On Hard one output may name the other, told just before.
            values.insert(output, *value);
            const QString digit = *value ? QStringLiteral("1") : QStringLiteral("0");
            QVERIFY2(digit == key->at(o * rowCount(level) + row),
                     qPrintable(QStringLiteral("%1, row %2").arg(line).arg(row)));
        }
    }
}

void TestCircuits::gateKinds_data()
{
    QTest::addColumn<Level>("level");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("digits");
    // Easy rows XY = 00 01 10 11; Medium rows XYZ = 000 ... 111.
    QTest::newRow("NOT") << Level::Easy << "n = NOT X\nV = AND n Y"
                         << "0100";
    QTest::newRow("AND") << Level::Easy << "V = AND X Y"
                         << "0001";
    QTest::newRow("OR") << Level::Easy << "V = OR X Y"
                        << "0111";
    QTest::newRow("NAND") << Level::Easy << "V = NAND X Y"
                          << "1110";
    QTest::newRow("NOR") << Level::Easy << "V = NOR X Y"
                         << "1000";
    QTest::newRow("XOR") << Level::Easy << "V = XOR X Y"
                         << "0110";
    QTest::newRow("AND of three") << Level::Medium << "V = AND X Y Z"
                                  << "00000001";
    QTest::newRow("OR of three") << Level::Medium << "V = OR X Y Z"
                                 << "01111111";
    QTest::newRow("NAND of three") << Level::Medium << "V = NAND X Y Z"
                                   << "11111110";
    QTest::newRow("NOR of three") << Level::Medium << "V = NOR X Y Z"
                                  << "10000000";
    QTest::newRow("input order") << Level::Medium << "n = NOT Z\nV = AND X n"
                                 << "00001010";
    QTest::newRow("gate used before its line") << Level::Medium << "V = OR a Z\na = AND X Y"
                                               << "01010111";
    QTest::newRow("hard: V column, then K") << Level::Hard << "V = AND X Y\nK = NOR V Z"
                                            << "00000011"
                                               "10101000";
}

void TestCircuits::gateKinds()
{
    QFETCH(Level, level);
    QFETCH(QString, body);
    QFETCH(QString, digits);
    const Circuit circuit = singleCircuit(body, level);
    QCOMPARE(truthTableDigits(circuit, level).join(QString()), digits);
}

void TestCircuits::parseFaults_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    const QString rest =
        fileWithFirst(QStringLiteral("V = AND X Y"), Level::Easy).section(QLatin1Char('\n'), 2);
    const auto first = [&](const char* body) {
        return QStringLiteral("variant 1\n") + QLatin1String(body) + QLatin1Char('\n') + rest;
    };
    QTest::newRow("unknown kind") << first("V = IMP X Y") << "line 2: unknown gate kind \"IMP\"";
    QTest::newRow("NOT of two") << first("V = NOT X Y") << "line 2: NOT takes 1 inputs, not 2";
    QTest::newRow("AND of one") << first("V = AND X") << "line 2: AND takes 2 or 3 inputs, not 1";
    QTest::newRow("OR of four") << first("V = OR X Y X Y")
                                << "line 2: OR takes 2 or 3 inputs, not 4";
    QTest::newRow("XOR of three") << first("a = NOT X\nV = XOR X Y a")
                                  << "line 3: XOR takes 2 inputs, not 3";
    QTest::newRow("unknown signal") << first("V = AND X Z") << "line 2: unknown signal \"Z\"";
    QTest::newRow("signal twice") << first("V = AND X X")
                                  << "line 2: gate \"V\" takes a signal twice";
    QTest::newRow("gate twice") << first("a = NOT X\na = NOT Y\nV = AND a Y")
                                << "line 3: gate \"a\" again";
    QTest::newRow("gate named as an input")
        << first("X = NOT Y\nV = AND X Y") << "line 2: \"X\" cannot name a gate";
    QTest::newRow("no output") << first("a = AND X Y") << "line 1: variant 1 has no gate V";
    QTest::newRow("loop") << first("a = AND X b\nb = OR a Y\nV = NOT b")
                          << "line 1: variant 1 has a loop";
    QTest::newRow("gate before variant") << QStringLiteral("V = AND X Y\n") + first("V = OR X Y")
                                         << "line 1: gate before the first variant";
    QTest::newRow("variant out of range") << first("V = AND X Y") + QStringLiteral("variant 9\n")
                                          << "expected \"variant N\", N from 1 to 8";
    QTest::newRow("variant twice")
        << first("V = AND X Y") + QStringLiteral("variant 3\nV = OR X Y\n") << "variant 3 again";
    QTest::newRow("variant missing")
        << first("V = AND X Y").replace(QStringLiteral("variant 5\n"), QStringLiteral("# five\n"))
        << "variant 5 is missing";
    QTest::newRow("no equals sign")
        << first("V AND X Y") << "line 2: expected \"NAME = KIND INPUT ...\"";
}

// Faulty files are refused with a message that names the line; a comment or blank line never is.
void TestCircuits::parseFaults()
{
    QFETCH(QString, text);
    QFETCH(QString, error);
    const CircuitFile file = parseCircuitFile(text, Level::Easy);
    const bool found = std::any_of(file.errors.begin(), file.errors.end(),
                                   [&](const QString& e) { return e.endsWith(error); });
    QVERIFY2(found, qPrintable(file.errors.join(QLatin1Char('\n'))));
}

void TestCircuits::readingRules_data()
{
    QTest::addColumn<Level>("level");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("problem"); // empty: the circuit keeps every rule
    QTest::newRow("easy, one gate") << Level::Easy << "V = NOR X Y"
                                    << "";
    QTest::newRow("easy, input unused") << Level::Easy << "V = NOT X"
                                        << "variant 1: input Y is not used";
    QTest::newRow("easy, four gates")
        << Level::Easy << "a = NOT X\nb = NOT Y\nc = AND a b\nV = NOT c"
        << "variant 1: 4 gates, the level takes 1 to 3";
    QTest::newRow("medium, one gate") << Level::Medium << "V = AND X Y Z"
                                      << "variant 1: 1 gates, the level takes 2 to 5";
    QTest::newRow("medium, ignored input still drawn")
        << Level::Medium << "a = AND X Y Z\nV = NOR Z a"
        << "";
    QTest::newRow("medium, gate drives nothing")
        << Level::Medium << "a = AND X Y\nb = NOT Z\nV = OR a Z"
        << "variant 1: gate b drives no output";
    QTest::newRow("hard, outputs apart") << Level::Hard << "V = AND X Y\nn = NOT Z\nK = OR n Y"
                                         << "variant 1: no gate feeds both V and K";
    QTest::newRow("hard, V feeds K") << Level::Hard << "n = NOT Y\nV = AND X n\nK = NOR V Z"
                                     << "";
    QTest::newRow("hard, eight gates") << Level::Hard
                                       << "a = NOT X\nb = NOT Y\nc = NOT Z\nd = AND a b\ne = OR b "
                                          "c\nf = NOT d\nV = AND f e\nK = OR V c"
                                       << "variant 1: 8 gates, the level takes 3 to 7";
}

void TestCircuits::readingRules()
{
    QFETCH(Level, level);
    QFETCH(QString, body);
    QFETCH(QString, problem);
    const QStringList problems = circuitProblems(singleCircuit(body, level), level);
    if (problem.isEmpty())
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    else
        QVERIFY2(problems.contains(problem), qPrintable(problems.join(QLatin1Char('\n'))));
}

void TestCircuits::twinCircuits_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("alike");
    QTest::newRow("same gates, other names") << "a = NOT X\nV = OR a Y"
                                             << "n = NOT X\nV = OR n Y" << true;
    QTest::newRow("inputs swapped") << "a = NOT X\nV = OR a Y"
                                    << "a = NOT X\nV = OR Y a" << true;
    QTest::newRow("same function, other gates") << "a = AND X Y\nV = NOT a"
                                                << "V = NAND X Y" << false;
    QTest::newRow("inverter moved") << "a = NOT X\nV = OR a Y"
                                    << "a = NOT Y\nV = OR X a" << false;
}

// Variants with equal keys must still be different drawings.
void TestCircuits::twinCircuits()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, alike);
    QList<Circuit> circuits{singleCircuit(first, Level::Easy), singleCircuit(second, Level::Easy)};
    circuits[1].variant = 2;
    const QStringList problems = levelProblems(circuits, Level::Easy);
    QCOMPARE(problems.contains(QStringLiteral("variant 2: the same circuit as variant 1")), alike);
}

void TestCircuits::threeInputLevelsHaveXor_data()
{
    QTest::addColumn<Level>("level");
    QTest::newRow("medium") << Level::Medium;
    QTest::newRow("hard") << Level::Hard;
}

// The level files carry an exclusive OR, and a level without one is refused.
void TestCircuits::threeInputLevelsHaveXor()
{
    QFETCH(Level, level);
    QList<Circuit> circuits = readLevelFile(level).circuits;
    QVERIFY(!levelProblems(circuits, level)
                 .contains(QStringLiteral("no circuit of the level has an XOR gate")));
    int replaced = 0;
    for (Circuit& circuit : circuits) {
        for (Gate& gate : circuit.gates) {
            if (gate.kind == GateKind::Xor) {
                gate.kind = GateKind::Or;
                ++replaced;
            }
        }
    }
    QVERIFY(replaced > 0);
    QVERIFY(levelProblems(circuits, level)
                .contains(QStringLiteral("no circuit of the level has an XOR gate")));
    // Easy may do without.
    QVERIFY(
        !levelProblems({singleCircuit(QStringLiteral("V = NAND X Y"), Level::Easy)}, Level::Easy)
             .contains(QStringLiteral("no circuit of the level has an XOR gate")));
}

QTEST_APPLESS_MAIN(TestCircuits)
#include "tst_circuits.moc"
