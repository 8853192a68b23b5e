#include "app/startoptions.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <array>

namespace {

const QString kLevelOption = QStringLiteral("level");
const QString kVariantOption = QStringLiteral("variant");

// Qt reads these itself when the application object is made; they are no error here.
constexpr std::array kQtValueOptions{"platform",        "platformpluginpath",
                                     "platformtheme",   "plugin",
                                     "display",         "style",
                                     "stylesheet",      "session",
                                     "qwindowgeometry", "qwindowicon",
                                     "qwindowtitle",    "name"};
constexpr std::array kQtFlagOptions{"reverse", "widgetcount", "nograb", "dograb", "sync"};

QString quoted(const QString& text)
{
    return QStringLiteral("«%1»").arg(text);
}

std::optional<Level> levelNamed(const QString& name)
{
    for (const LevelFacts& facts : kLevelFacts) {
        if (name == QLatin1String(facts.name))
            return facts.level;
    }
    return std::nullopt;
}

QStringList levelNameList()
{
    QStringList names;
    for (const LevelFacts& facts : kLevelFacts)
        names.append(QLatin1String(facts.name));
    return names;
}

// "easy, medium или hard".
QString levelNames()
{
    QStringList names = levelNameList();
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) + QStringLiteral(" или ") + last;
}

// Plain decimal digits only: a classroom tool's typing slip must not open another variant.
std::optional<qint32> variantNamed(const QString& text)
{
    if (text.size() != 1 || text.at(0) < QLatin1Char('1') || text.at(0) > QLatin1Char('8'))
        return std::nullopt;
    return text.at(0).unicode() - u'0';
}

QString parseFailure(const QCommandLineParser& parser, const QStringList& arguments)
{
    if (!parser.unknownOptionNames().isEmpty())
        return QStringLiteral("неизвестный параметр ") +
               quoted(parser.unknownOptionNames().first());
    // The only other failure: an option that needs a value ends the command line.
    return QStringLiteral("у параметра %1 нет значения").arg(quoted(arguments.last()));
}

} // namespace

StartCommandLine parseStartCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption level(kLevelOption, QString(), QStringLiteral("level"));
    const QCommandLineOption variant(kVariantOption, QString(), QStringLiteral("variant"));
    parser.addOption(help);
    parser.addOption(level);
    parser.addOption(variant);
    for (const char* name : kQtValueOptions)
        parser.addOption(QCommandLineOption(QLatin1String(name), QString(), QStringLiteral("v")));
    for (const char* name : kQtFlagOptions)
        parser.addOption(QCommandLineOption(QLatin1String(name)));

    StartCommandLine result;
    if (!parser.parse(arguments)) {
        result.error = parseFailure(parser, arguments);
        return result;
    }
    if (parser.isSet(help)) {
        result.help = true;
        return result;
    }
    for (const QCommandLineOption* option : {&level, &variant}) {
        if (parser.values(*option).size() > 1) {
            result.error =
                QStringLiteral("параметр --%1 указан дважды").arg(option->names().first());
            return result;
        }
    }
    if (parser.isSet(level)) {
        result.options.level = levelNamed(parser.value(level));
        if (!result.options.level) {
            result.error = QStringLiteral("неизвестный уровень %1: нужен %2")
                               .arg(quoted(parser.value(level)), levelNames());
            return result;
        }
    }
    if (parser.isSet(variant)) {
        result.options.variant = variantNamed(parser.value(variant));
        if (!result.options.variant) {
            result.error = QStringLiteral("вариант должен быть числом от 1 до 8, а не %1")
                               .arg(quoted(parser.value(variant)));
            return result;
        }
    }
    if (!parser.positionalArguments().isEmpty()) {
        result.options = {};
        result.error = QStringLiteral("лишний аргумент ") + quoted(parser.positionalArguments()[0]);
    }
    return result;
}

QString startUsage()
{
    return QStringLiteral("Использование: brelion [--level %1] [--variant 1..8]\n"
                          "  --level УРОВЕНЬ   после входа выбрать уровень\n"
                          "  --variant N       после входа набрать вариант N (от 1 до 8)\n")
        .arg(levelNameList().join(QLatin1Char('|')));
}
