#pragma once

#include "exercise/exercisewindow.h"

// The hard exercise window: inputs X, Y and Z, eight rows, outputs V and K.
class TForm4 final : public ExerciseWindow
{
    Q_OBJECT

public:
    TForm4(AppContext& context, int variant);

    static const ExerciseLayout kLayout;
};
