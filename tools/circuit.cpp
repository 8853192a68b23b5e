#include "tools/circuit.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <functional>

namespace {

struct KindInfo
{
    const char* name;
    GateKind kind;
    int minInputs;
    int maxInputs;
};

constexpr KindInfo kKinds[] = {
    {"NOT", GateKind::Not, 1, 1},   {"AND", GateKind::And, 2, 3}, {"OR", GateKind::Or, 2, 3},
    {"NAND", GateKind::Nand, 2, 3}, {"NOR", GateKind::Nor, 2, 3}, {"XOR", GateKind::Xor, 2, 2},
};

const KindInfo* findKind(const QString& name)
{
    for (const KindInfo& info : kKinds) {
        if (name == QLatin1String(info.name))
            return &info;
    }
    return nullptr;
}

struct GateRange
{
    int min;
    int max;
};

GateRange gateRange(Level level)
{
    switch (level) {
    case Level::Easy:
        return {1, 3};
    case Level::Medium:
        return {2, 5};
    case Level::Hard:
        break;
    }
    return {3, 7};
}

QString lineError(int line, const QString& text)
{
    return QStringLiteral("line %1: %2").arg(line).arg(text);
}

// Finds loops among the gates of a circuit whose names all resolve.
bool hasLoop(const Circuit& circuit)
{
    QHash<QString, int> state; // 1 while on the path, 2 when done
    std::function<bool(const QString&)> visit = [&](const QString& name) {
        const int index = circuit.indexOf(name);
        if (index < 0)
            return false;
        const int seen = state.value(name);
        if (seen == 1)
            return true;
        if (seen == 2)
            return false;
        state[name] = 1;
        for (const QString& input : circuit.gates.at(index).inputs) {
            if (visit(input))
                return true;
        }
        state[name] = 2;
        return false;
    };
    for (const Gate& gate : circuit.gates) {
        if (visit(gate.name))
            return true;
    }
    return false;
}

void checkCircuit(const Circuit& circuit, Level level, QStringList& errors)
{
    const QStringList inputs = inputNames(level);
    bool namesResolve = true;
    for (const Gate& gate : circuit.gates) {
        for (const QString& input : gate.inputs) {
            if (!inputs.contains(input) && circuit.indexOf(input) < 0) {
                errors.append(
                    lineError(gate.line, QStringLiteral("unknown signal \"%1\"").arg(input)));
                namesResolve = false;
            }
        }
    }
    for (const QString& output : outputNames(level)) {
        if (circuit.indexOf(output) < 0) {
            errors.append(lineError(
                circuit.line,
                QStringLiteral("variant %1 has no gate %2").arg(circuit.variant).arg(output)));
        }
    }
    if (namesResolve && hasLoop(circuit)) {
        errors.append(
            lineError(circuit.line, QStringLiteral("variant %1 has a loop").arg(circuit.variant)));
    }
}

// The gates whose output reaches the named gate, the gate itself included.
QSet<QString> coneOf(const Circuit& circuit, const QString& gateName)
{
    QSet<QString> cone;
    QStringList pending{gateName};
    while (!pending.isEmpty()) {
        const QString name = pending.takeLast();
        if (circuit.indexOf(name) < 0 || cone.contains(name))
            continue;
        cone.insert(name);
        pending.append(circuit.gate(name).inputs);
    }
    return cone;
}

} // namespace

QString gateKindName(GateKind kind)
{
    for (const KindInfo& info : kKinds) {
        if (info.kind == kind)
            return QLatin1String(info.name);
    }
    return {};
}

bool isInverting(GateKind kind)
{
    return kind == GateKind::Not || kind == GateKind::Nand || kind == GateKind::Nor;
}

int Circuit::indexOf(const QString& gateName) const
{
    for (int i = 0; i < gates.size(); ++i) {
        if (gates.at(i).name == gateName)
            return i;
    }
    return -1;
}

QString levelFileName(Level level)
{
    return QLatin1String(levelFacts(level).name);
}

namespace {

// "variant N" opens the next circuit; an error for anything else after "variant".
void readVariantLine(const QStringList& words, int lineNumber, CircuitFile& file)
{
    bool ok = false;
    const int variant = words.size() == 2 ? words.at(1).toInt(&ok) : 0;
    if (!ok || !isVariant(variant)) {
        file.errors.append(
            lineError(lineNumber,
                      QStringLiteral("expected \"variant N\", N from 1 to %1").arg(kVariantCount)));
        return;
    }
    for (const Circuit& earlier : std::as_const(file.circuits)) {
        if (earlier.variant == variant)
            file.errors.append(
                lineError(lineNumber, QStringLiteral("variant %1 again").arg(variant)));
    }
    Circuit circuit;
    circuit.variant = variant;
    circuit.line = lineNumber;
    file.circuits.append(circuit);
}

// "NAME = KIND INPUT ..." of the circuit: the gate in gate, or why the line is not one.
QString readGate(const QStringList& words, const Circuit& circuit, Level level, Gate& gate)
{
    static const QRegularExpression namePattern(QStringLiteral("^[A-Za-z][A-Za-z0-9_]*$"));
    gate.name = words.at(0);
    gate.inputs = words.mid(3);
    if (!namePattern.match(gate.name).hasMatch() || inputNames(level).contains(gate.name) ||
        findKind(gate.name) || gate.name == QLatin1String("variant") ||
        (gate.name.size() == 1 && gate.name.at(0).isUpper() &&
         !outputNames(level).contains(gate.name)))
        return QStringLiteral("\"%1\" cannot name a gate").arg(gate.name);
    if (circuit.indexOf(gate.name) >= 0)
        return QStringLiteral("gate \"%1\" again").arg(gate.name);
    const KindInfo* kind = findKind(words.at(2));
    if (!kind)
        return QStringLiteral("unknown gate kind \"%1\"").arg(words.at(2));
    gate.kind = kind->kind;
    const int count = static_cast<int>(gate.inputs.size());
    if (count < kind->minInputs || count > kind->maxInputs) {
        return QStringLiteral("%1 takes %2 inputs, not %3")
            .arg(words.at(2))
            .arg(kind->minInputs == kind->maxInputs
                     ? QString::number(kind->minInputs)
                     : QStringLiteral("%1 or %2").arg(kind->minInputs).arg(kind->maxInputs))
            .arg(count);
    }
    if (QSet<QString>(gate.inputs.begin(), gate.inputs.end()).size() != count)
        return QStringLiteral("gate \"%1\" takes a signal twice").arg(gate.name);
    return {};
}

} // namespace

CircuitFile parseCircuitFile(const QString& text, Level level)
{
    CircuitFile file;
    QStringList& errors = file.errors;
    static const QRegularExpression space(QStringLiteral("\\s+"));

    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const int lineNumber = i + 1;
        QString line = lines.at(i);
        const qsizetype hash = line.indexOf(QLatin1Char('#'));
        if (hash >= 0)
            line.truncate(hash);
        const QStringList words = line.split(space, Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        if (words.first() == QLatin1String("variant")) {
            readVariantLine(words, lineNumber, file);
            continue;
        }
        if (words.size() < 3 || words.at(1) != QLatin1String("=")) {
            errors.append(
                lineError(lineNumber, QStringLiteral("expected \"NAME = KIND INPUT ...\"")));
            continue;
        }
        if (file.circuits.isEmpty()) {
            errors.append(lineError(lineNumber, QStringLiteral("gate before the first variant")));
            continue;
        }
        Circuit& circuit = file.circuits.last();
        Gate gate;
        gate.line = lineNumber;
        const QString error = readGate(words, circuit, level, gate);
        if (!error.isEmpty())
            errors.append(lineError(lineNumber, error));
        else
            circuit.gates.append(gate);
    }

    for (const Circuit& circuit : std::as_const(file.circuits))
        checkCircuit(circuit, level, errors);
    for (int variant = 1; variant <= kVariantCount; ++variant) {
        const bool present = std::any_of(file.circuits.begin(), file.circuits.end(),
                                         [&](const Circuit& c) { return c.variant == variant; });
        if (!present)
            errors.append(QStringLiteral("variant %1 is missing").arg(variant));
    }
    if (errors.isEmpty()) {
        std::sort(file.circuits.begin(), file.circuits.end(),
                  [](const Circuit& a, const Circuit& b) { return a.variant < b.variant; });
    }
    return file;
}

QList<bool> simulate(const Circuit& circuit, Level level, const QList<bool>& inputs)
{
    const QStringList names = inputNames(level);
    QHash<QString, bool> values;
    for (int i = 0; i < names.size(); ++i)
        values.insert(names.at(i), inputs.value(i));

    std::function<bool(const QString&)> valueOf = [&](const QString& name) {
        const auto known = values.constFind(name);
        if (known != values.constEnd())
            return *known;
        const Gate& gate = circuit.gate(name);
        int ones = 0;
        for (const QString& input : gate.inputs)
            ones += valueOf(input) ? 1 : 0;
        const int count = static_cast<int>(gate.inputs.size());
        bool result = false;
        switch (gate.kind) {
        case GateKind::Not:
            result = ones == 0;
            break;
        case GateKind::And:
            result = ones == count;
            break;
        case GateKind::Or:
            result = ones > 0;
            break;
        case GateKind::Nand:
            result = ones != count;
            break;
        case GateKind::Nor:
            result = ones == 0;
            break;
        case GateKind::Xor:
            result = ones % 2 == 1;
            break;
        }
        values.insert(name, result);
        return result;
    };

    QList<bool> outputs;
    for (const QString& output : outputNames(level))
        outputs.append(valueOf(output));
    return outputs;
}

namespace {

// One gate's formula in words: its operands with the kind's word between them, "НЕ" before.
// An operand that is itself a formula of two or more operands stands in parentheses; an input,
// an output and a negation do not. The other output is named, not written out again.
QString formulaOf(const Circuit& circuit, Level level, const QString& name, bool operand)
{
    if (inputNames(level).contains(name) || (operand && outputNames(level).contains(name)))
        return name;
    const Gate& gate = circuit.gate(name);
    QStringList operands;
    for (const QString& input : gate.inputs)
        operands.append(formulaOf(circuit, level, input, true));
    const auto joined = [&](const char* word) {
        return operands.join(QLatin1Char(' ') + QString::fromUtf8(word) + QLatin1Char(' '));
    };
    switch (gate.kind) {
    case GateKind::Not:
        return QStringLiteral("НЕ ") + operands.value(0);
    case GateKind::Nand:
        return QStringLiteral("НЕ (%1)").arg(joined("И"));
    case GateKind::Nor:
        return QStringLiteral("НЕ (%1)").arg(joined("ИЛИ"));
    case GateKind::And:
    case GateKind::Or:
    case GateKind::Xor:
        break;
    }
    const char* word = gate.kind == GateKind::And  ? "И"
                       : gate.kind == GateKind::Or ? "ИЛИ"
                                                   : "ИСКЛЮЧАЮЩЕЕ ИЛИ";
    return operand ? QStringLiteral("(%1)").arg(joined(word)) : joined(word);
}

} // namespace

QStringList circuitDescription(const Circuit& circuit, Level level)
{
    QStringList lines;
    for (const QString& output : outputNames(level)) {
        const QString line =
            output + QStringLiteral(" равно ") + formulaOf(circuit, level, output, false);
        // An output told already that names this one (V = ... K) comes after it, so that the
        // listener has heard what a formula names before it is named.
        const auto namesThis = [&output](const QString& told) {
            QString words = told.section(QStringLiteral(" равно "), 1);
            words.replace(QLatin1Char('('), QLatin1Char(' '))
                .replace(QLatin1Char(')'), QLatin1Char(' '));
            return words.split(QLatin1Char(' '), Qt::SkipEmptyParts).contains(output);
        };
        if (std::any_of(lines.cbegin(), lines.cend(), namesThis))
            lines.prepend(line);
        else
            lines.append(line);
    }
    return lines;
}

QStringList truthTableDigits(const Circuit& circuit, Level level)
{
    const int inputs = inputCount(level);
    QList<QStringList> columns(outputCount(level));
    for (int row = 0; row < rowCount(level); ++row) {
        QList<bool> values;
        for (int i = 0; i < inputs; ++i)
            values.append((row >> (inputs - 1 - i)) & 1);
        const QList<bool> outputs = simulate(circuit, level, values);
        for (int o = 0; o < outputs.size(); ++o)
            columns[o].append(outputs.at(o) ? QStringLiteral("1") : QStringLiteral("0"));
    }
    QStringList digits;
    for (const QStringList& column : columns)
        digits.append(column);
    return digits;
}

int gateDepth(const Circuit& circuit, const QString& gateName)
{
    const int index = circuit.indexOf(gateName);
    if (index < 0)
        return 0;
    int deepest = 0;
    for (const QString& input : circuit.gates.at(index).inputs)
        deepest = std::max(deepest, gateDepth(circuit, input));
    return deepest + 1;
}

QStringList circuitProblems(const Circuit& circuit, Level level)
{
    QStringList problems;
    const QString prefix = QStringLiteral("variant %1: ").arg(circuit.variant);
    const GateRange range = gateRange(level);
    const int count = static_cast<int>(circuit.gates.size());
    if (count < range.min || count > range.max) {
        problems.append(prefix + QStringLiteral("%1 gates, the level takes %2 to %3")
                                     .arg(count)
                                     .arg(range.min)
                                     .arg(range.max));
    }

    QSet<QString> used;
    for (const Gate& gate : circuit.gates) {
        for (const QString& input : gate.inputs)
            used.insert(input);
    }
    for (const QString& input : inputNames(level)) {
        if (!used.contains(input))
            problems.append(prefix + QStringLiteral("input %1 is not used").arg(input));
    }

    QSet<QString> reached;
    QList<QSet<QString>> cones;
    for (const QString& output : outputNames(level)) {
        cones.append(coneOf(circuit, output));
        reached.unite(cones.last());
    }
    for (const Gate& gate : circuit.gates) {
        if (!reached.contains(gate.name))
            problems.append(prefix + QStringLiteral("gate %1 drives no output").arg(gate.name));
    }
    if (cones.size() == 2 && !cones.at(0).intersects(cones.at(1)))
        problems.append(prefix + QStringLiteral("no gate feeds both V and K"));
    return problems;
}

QString canonicalForm(const Circuit& circuit, Level level)
{
    std::function<QString(const QString&)> form = [&](const QString& name) {
        if (circuit.indexOf(name) < 0)
            return name;
        const Gate& gate = circuit.gate(name);
        QStringList parts;
        for (const QString& input : gate.inputs)
            parts.append(form(input));
        parts.sort();
        return gateKindName(gate.kind) + QLatin1Char('(') + parts.join(QLatin1Char(',')) +
               QLatin1Char(')');
    };
    QStringList outputs;
    for (const QString& output : outputNames(level))
        outputs.append(output + QLatin1Char('=') + form(output));
    return outputs.join(QLatin1Char(';'));
}

QStringList levelProblems(const QList<Circuit>& circuits, Level level)
{
    QStringList problems;
    // The three-input levels teach the exclusive OR too.
    if (level != Level::Easy) {
        const bool hasXor = std::any_of(circuits.begin(), circuits.end(), [](const Circuit& c) {
            return std::any_of(c.gates.begin(), c.gates.end(),
                               [](const Gate& g) { return g.kind == GateKind::Xor; });
        });
        if (!hasXor)
            problems.append(QStringLiteral("no circuit of the level has an XOR gate"));
    }
    QHash<QString, int> seen;
    for (const Circuit& circuit : circuits) {
        problems.append(circuitProblems(circuit, level));
        const QString form = canonicalForm(circuit, level);
        const auto earlier = seen.constFind(form);
        if (earlier != seen.constEnd()) {
            problems.append(QStringLiteral("variant %1: the same circuit as variant %2")
                                .arg(circuit.variant)
                                .arg(*earlier));
        } else {
            seen.insert(form, circuit.variant);
        }
    }
    return problems;
}
