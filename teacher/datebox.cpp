#include "teacher/datebox.h"

#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <algorithm>

DateBox::DateBox(const QDate& date, QWidget* parent) : QDateEdit(date, parent)
{
    setLocale(QLocale(QLocale::Russian, QLocale::Russia));
    setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    setCalendarPopup(true);
}

QSize DateBox::sizeHint() const
{
    QSize hint = QDateEdit::sizeHint();
    hint.setWidth(std::max(hint.width(), fittingWidth()));
    return hint;
}

QSize DateBox::minimumSizeHint() const
{
    QSize hint = QDateEdit::minimumSizeHint();
    hint.setWidth(std::max(hint.width(), fittingWidth()));
    return hint;
}

int DateBox::fittingWidth() const
{
    ensurePolished();
    // The widest date: the shown text with each of its digits the widest digit of the font.
    const QFontMetrics fm = fontMetrics();
    const QString shown = locale().toString(date(), displayFormat());
    int text = 0;
    for (char digit = '0'; digit <= '9'; ++digit) {
        QString widest = shown;
        for (QChar& c : widest) {
            if (c.isDigit())
                c = QLatin1Char(digit);
        }
        text = std::max(text, fm.horizontalAdvance(widest));
    }
    const QLineEdit* edit = lineEdit();
    const QMargins margins = edit->textMargins();
    // A line edit keeps two pixels each side of its text and scrolls it once the text and one
    // pixel for the cursor no longer fit.
    const int field = text + margins.left() + margins.right() + 2 * 2 + 1;

    // The frame and the calendar button around the field, as the style lays a calendar box out
    // (a combo box) for a width of room.
    QStyleOptionComboBox option;
    option.initFrom(this);
    option.editable = true;
    option.frame = hasFrame();
    option.subControls = QStyle::SC_All;
    const int room = 1000;
    option.rect = QRect(0, 0, room, QDateEdit::sizeHint().height());
    const QRect inside =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    return field + room - inside.width();
}
