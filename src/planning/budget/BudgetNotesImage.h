#pragma once

#include <QIcon>

// The image of the budget outline's notes flag (an orange pennant: the limit carries a note), drawn by
// code so that it is sharp at every size.
class BudgetNotesImage {
public:
    static QIcon image();
};
