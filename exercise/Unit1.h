#pragma once

#include "exercise/exercisewindow.h"

// The medium exercise window: inputs X, Y and Z, eight rows, output V.
class TForm1 final : public ExerciseWindow
{
    Q_OBJECT

public:
    TForm1(AppContext& context, int variant);

    static const ExerciseLayout kLayout;
};
