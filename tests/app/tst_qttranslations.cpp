// Qt's own texts in the windows (the edit boxes' context menu, the file dialogs' buttons) follow
// the system's language.
#include "ui/qttranslations.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTranslator>

#include <memory>

namespace {

// An action's text as the menu shows it, without its accelerator mark and shortcut.
QString shownText(const QAction* action)
{
    return action->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&'));
}

QStringList contextMenuTexts()
{
    QLineEdit edit;
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    for (const QAction* action : menu->actions()) {
        if (!action->isSeparator())
            texts.append(shownText(action));
    }
    return texts;
}

QString cancelText()
{
    QDialogButtonBox buttons(QDialogButtonBox::Cancel);
    return buttons.button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&'));
}

} // namespace

class TestQtTranslations final : public QObject
{
    Q_OBJECT

private slots:
    void russianLocale();
    void languageWithoutTexts();
};

void TestQtTranslations::russianLocale()
{
    QTranslator* translator =
        installQtTranslations(*qApp, QLocale(QLocale::Russian, QLocale::Russia));
    QVERIFY2(translator, "no Russian texts of Qt (package qt6-translations-l10n)");
    const QStringList menu = contextMenuTexts();
    const QString cancel = cancelText();
    QCoreApplication::removeTranslator(translator);
    delete translator;

    QCOMPARE(menu,
             QStringList({u"Отменить действие"_qs, u"Повторить действие"_qs, u"Вырезать"_qs,
                          u"Копировать"_qs, u"Вставить"_qs, u"Удалить"_qs, u"Выделить всё"_qs}));
    QCOMPARE(cancel, u"Отмена"_qs);
    // Without the translator the same controls speak English again.
    QCOMPARE(contextMenuTexts().at(4), u"Paste"_qs);
}

void TestQtTranslations::languageWithoutTexts()
{
    // Qt has no texts for Esperanto: nothing is installed and Qt's English stays.
    QCOMPARE(installQtTranslations(*qApp, QLocale(QLocale::Esperanto)), nullptr);
    QCOMPARE(contextMenuTexts().at(4), u"Paste"_qs);
}

QTEST_MAIN(TestQtTranslations)
#include "tst_qttranslations.moc"
