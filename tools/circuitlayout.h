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

class QImage;
class QPainter;

// A circuit laid out on the exercise picture: gates in columns by depth, wires of horizontal and
// vertical segments on a 4-pixel grid, junction dots and the text. The checker reads only this
// geometry, so a test can hand it a deliberately bad layout.

inline constexpr int kPictureWidth = 257;
inline constexpr int kPictureHeight = 153;
inline constexpr int kPictureMargin = 3;
inline constexpr int kMinTextHeight = 12;
// Parallel wires of different signals closer than this read as one wire.
inline constexpr int kMinWireGap = 4;
// The inversion circle, measured across its outline: at least this, and at least half the distance
// between neighbouring input pins, so that it is seen at a glance.
inline constexpr int kMinBubble = 8;
// A junction dot is filled and this much smaller than an inversion circle, so the two never look
// alike.
inline constexpr int kDotDiameter = 5;
inline constexpr int kMinBubbleOverDot = 3;
// Free height between two gates of one column, so that neighbours read as separate symbols.
inline constexpr int kMinGateGap = 12;
// The straight stretch of wire into an input pin, so that a bend never sits at the pin.
inline constexpr int kMinPinStretch = 12;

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
    QRect footprint;    // body plus the room of the inversion circle; no foreign wire enters it;
                        // an inversion circle fills that room from the body to the output pin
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

// The share of the picture's height the drawing must span: the three-input levels have room for
// more than Easy's two inputs.
double minHeightShare(Level level);

struct CircuitLayout
{
    Level level = Level::Medium;
    GateShapes shapes = GateShapes::Gost;
    int fontPixels = 14; // the label font's pixel size, which the layout was measured with
    QList<PlacedGate> gates;
    QList<PlacedText> texts;
    QList<Net> nets;
    QList<QPoint> dots;
    int allowedCrossings = 0;
};

// Lays the circuit out at the largest size of gates, pins and labels whose layout passes
// checkLayout() without a wire crossing, trying the orders of the gates in each column and
// keeping the layout with the shortest, straightest wires at that size. The font gives the family;
// the layout chooses its pixel size. Needs a QGuiApplication for the font metrics. Returns
// nothing, with the reason in error, when no order can be wired at any size; at the smallest size
// a layout that breaks a rule is returned for checkLayout() to report.
std::optional<CircuitLayout> layoutCircuit(const Circuit& circuit, Level level, GateShapes shapes,
                                           const QFont& font, QString* error);

// The share of the picture's height from the top of the highest ink (gate, wire, dot or text) to
// the bottom of the lowest.
double heightShare(const CircuitLayout& layout);

// The legibility rules; one line per breach, empty when the picture may be written.
QStringList checkLayout(const CircuitLayout& layout);

// The rules only the drawn picture shows: inversion circles hollow, junction dots filled. The image
// is the layout painted at the given scale.
QStringList checkPainted(const CircuitLayout& layout, const QImage& image, int scale = 1);

// Two pictures of one level must differ in at least this share of their pixels, or a pupil sees
// one circuit twice with a circle or a symbol changed.
inline constexpr double kMinPictureDifference = 0.02;

// The share of pixels that are ink (darker than mid grey) in one picture and not in the other.
double inkDifference(const QImage& a, const QImage& b);

// Draws the layout on a white picture of 257 x 153 pixels times scale, in the family of the font
// the layout was measured with at the layout's size.
void paintLayout(const CircuitLayout& layout, const QFont& font, QPainter& painter, int scale = 1);
