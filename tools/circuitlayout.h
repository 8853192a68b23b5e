#pragma once

#include "tools/circuit.h"

#include <QFont>
#include <QLine>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

class QPainter;

// A circuit laid out on the exercise picture: gates in columns by depth, wires of horizontal and
// vertical segments on a 4-pixel grid, junction dots and the text. The checker reads only this
// geometry, so a test can hand it a deliberately bad layout.

inline constexpr int kPictureWidth = 257;
inline constexpr int kPictureHeight = 153;
inline constexpr int kPictureMargin = 3;
inline constexpr int kMinTextHeight = 9;
// Parallel wires of different signals closer than this read as one wire.
inline constexpr int kMinWireGap = 4;

enum class GateShapes
{
    Gost, // boxes with "&", "1", "=1" and a circle for inversion, as in school books here
    Ansi, // the American distinctive shapes
};

struct PlacedGate
{
    QString name;
    GateKind kind = GateKind::And;
    int depth = 1;
    QRect body;         // the box (or the outline of the shape)
    QRect footprint;    // body plus the room of the inversion circle; no foreign wire enters it
    QList<QPoint> pins; // input pins on the left edge, top to bottom
    QPoint output;      // output pin on the right edge of the footprint
};

enum class TextRole
{
    Input,
    Output,
    Symbol
};

struct PlacedText
{
    QString text;
    TextRole role = TextRole::Input;
    QPointF origin; // the base line start that QPainter::drawText takes
    QRectF ink;     // where the glyphs fall, from the font's tight bounds
};

// One signal: from its source (an input terminal or a gate output) to every place it feeds.
struct Net
{
    QString signal;
    QPoint source;
    QList<QPoint> sinks;
    QList<QLine> segments;
};

struct CircuitLayout
{
    GateShapes shapes = GateShapes::Gost;
    QList<PlacedGate> gates;
    QList<PlacedText> texts;
    QList<Net> nets;
    QList<QPoint> dots;
    int allowedCrossings = 0;
};

// Lays the circuit out, trying the orders of the gates in each column and keeping the layout
// with the shortest, straightest wires. Needs a QGuiApplication for the font metrics. Returns
// nothing, with the reason in error, when no order can be wired.
std::optional<CircuitLayout> layoutCircuit(const Circuit& circuit, Level level, GateShapes shapes,
                                           const QFont& font, QString* error);

// The legibility rules; one line per breach, empty when the picture may be written.
QStringList checkLayout(const CircuitLayout& layout);

// Draws the layout on a white 257 x 153 picture with the font the layout was measured with.
void paintLayout(const CircuitLayout& layout, const QFont& font, QPainter& painter);
