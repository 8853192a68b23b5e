#pragma once

#include "journal/answerkeys.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The circuits behind the exercise pictures: read from the per-level text files, simulated for
// the proof against the answer keys and handed to the layout. Qt Core only.

enum class GateKind
{
    Not,
    And,
    Or,
    Nand,
    Nor,
    Xor
};

QString gateKindName(GateKind kind);
bool isInverting(GateKind kind);

struct Gate
{
    QString name;
    GateKind kind = GateKind::And;
    QStringList inputs; // input names (X, Y, Z) or names of other gates of the circuit
    int line = 0;       // line of the circuit file, for messages
};

struct Circuit
{
    int variant = 0;
    QList<Gate> gates; // in file order; the gates named V (and K) drive the outputs
    int line = 0;

    int indexOf(const QString& gateName) const;
    const Gate& gate(const QString& gateName) const { return gates.at(indexOf(gateName)); }
};

// "easy", "medium" or "hard": the name of the level's circuit file without ".txt".
QString levelFileName(Level level);

struct CircuitFile
{
    QList<Circuit> circuits; // variants 1 to kVariantCount in order when errors is empty
    QStringList errors;      // "line N: ..." for each fault; the circuits are unusable then
};

// Reads a level's circuit file. Finds faults in the text, unknown kinds and names, wrong input
// counts, loops, missing outputs and missing or repeated variants.
CircuitFile parseCircuitFile(const QString& text, Level level);

// The output values for one row; inputs holds the level's inputs in order X, Y, Z.
// The circuit must come from a parse without errors.
QList<bool> simulate(const Circuit& circuit, Level level, const QList<bool>& inputs);

// The digits "1" and "0" the circuit produces in the truth table's cell order: V for every row,
// rows in ascending order with X the most significant input, then K for Hard.
QStringList truthTableDigits(const Circuit& circuit, Level level);

// The circuit told in words, as a screen reader reads it out: one line an output, each its formula
// with the gates written out ("V равно НЕ (X ИЛИ Y)"). On Hard an output that feeds the other is
// named there, not written out again, and told first: V then K, unless V is made from K.
QStringList circuitDescription(const Circuit& circuit, Level level);

// The column of a gate in the picture: 1 + the longest path from an input to it.
int gateDepth(const Circuit& circuit, const QString& gateName);

// The rules that make a circuit worth reading: every input used, every gate used, a gate count
// in the level's range and, on Hard, a gate that feeds both outputs.
QStringList circuitProblems(const Circuit& circuit, Level level);

// A text that two circuits share exactly when they are the same drawing up to the order of a
// gate's inputs and the names of the inner gates.
QString canonicalForm(const Circuit& circuit, Level level);

// The rules for a whole level: each circuit's problems, no two circuits alike and, on Medium and
// Hard, at least one XOR gate.
QStringList levelProblems(const QList<Circuit>& circuits, Level level);
