#include "app/runend.h"

#include "journal/messageboxes.h"
#include "journal/run.h"

#include <QDebug>

void writeKeptLinesAtEnd(Run& run, MessageBoxes& boxes, bool mayAsk)
{
    for (;;) {
        const QString error = run.writeKept();
        if (error.isEmpty())
            return;
        const QString text =
            QStringLiteral("Не удалось записать строки в журнал «%1»:\n%2\n\n"
                           "Строк, ждущих записи: %3. Нажмите «Повторить», когда журнал снова "
                           "будет доступен. Если закрыть программу без записи, эти строки будут "
                           "потеряны.")
                .arg(run.journal().path(), error)
                .arg(run.journal().heldLines().size());
        if (!mayAsk) {
            qWarning().noquote() << text;
            return;
        }
        if (!boxes.ask(text, kApplicationTitle, BoxIcon::Warning, QStringLiteral("Повторить"),
                       QStringLiteral("Закрыть без записи"))) {
            run.dropKept();
            return;
        }
    }
}
