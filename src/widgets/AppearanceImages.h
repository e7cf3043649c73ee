#pragma once

#include <QString>

// Images drawn for a light surface that have a variant for dark ones: "<name>Dark" is taken in the dark
// appearance when the application has it, the light image otherwise.
class AppearanceImages {
public:
    static QString nameFor(const QString& name);
};
