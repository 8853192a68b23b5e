#pragma once

#include <QDateEdit>

// A date box of the filter bar ("dd.MM.yyyy", in Russian, with its calendar) as wide as the widest
// date in the font it is drawn in, with the frame and calendar button its style draws around the
// text: a width the style guesses clipped the year's last digit under another font ("25.11.202(").
class DateBox final : public QDateEdit
{
    Q_OBJECT

public:
    DateBox(const QDate& date, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    int fittingWidth() const;
};
