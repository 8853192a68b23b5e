// Build-time program: tells each circuit of the three levels in words, for the screen reader that
// reads the exercise picture, and writes the words as a C++ table the trainer compiles in.
//
// circuitdescriptions --circuits DIR --out FILE.inc
//
// The circuit files stay the one place of every circuit: the pictures, the overview sheet and these
// words are all made from them.

#include "tools/circuit.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <cstdio>
#include <cstring>

namespace {

void fail(const QString& message)
{
    std::fprintf(stderr, "circuitdescriptions: %s\n", qPrintable(message));
}

// A C++ string literal of the text, in UTF-8 like the rest of the sources.
QByteArray literal(const QString& text)
{
    QByteArray out = "\"";
    for (const char c : text.toUtf8()) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + '"';
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 5 || std::strcmp(argv[1], "--circuits") != 0 ||
        std::strcmp(argv[3], "--out") != 0) {
        fail(QStringLiteral("usage: circuitdescriptions --circuits DIR --out FILE.inc"));
        return 2;
    }
    const QDir circuits(QFile::decodeName(argv[2]));
    QByteArray table =
        "// Made by circuitdescriptions from the circuit files: each level's variants in "
        "order, the outputs joined by \"; \".\n";
    for (const Level level : kLevels) {
        const QString path = circuits.filePath(levelFileName(level) + QStringLiteral(".txt"));
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            fail(QStringLiteral("%1: %2").arg(path, file.errorString()));
            return 1;
        }
        const CircuitFile parsed = parseCircuitFile(QString::fromUtf8(file.readAll()), level);
        if (!parsed.errors.isEmpty()) {
            for (const QString& error : parsed.errors)
                fail(QStringLiteral("%1: %2").arg(path, error));
            return 1;
        }
        table += "{\n";
        for (const Circuit& circuit : parsed.circuits)
            table += "    " +
                     literal(circuitDescription(circuit, level).join(QStringLiteral("; "))) + ",\n";
        table += "},\n";
    }
    QFile out(QFile::decodeName(argv[4]));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(table) != table.size()) {
        fail(QStringLiteral("cannot write %1").arg(out.fileName()));
        return 1;
    }
    return 0;
}
