#pragma once

#include "exercise/exercisewindow.h"

// The easy exercise window: inputs X and Y, four rows, output V.
class TForm3 final : public ExerciseWindow
{
    Q_OBJECT

public:
    TForm3(AppContext& context, int variant);

    static const ExerciseLayout kLayout;
};
