/*
 * Joins an error's text with those of its detailed errors, one level deep.
 */
#include "model/helpers/ErrorExtensions.h"

QString detailedDescription(const Error& error) {
    QString text = error.localizedDescription + QLatin1Char(' ');
    for (const Error& detailed : error.detailedErrors)
        text += detailed.localizedDescription + QLatin1Char(' ');
    return text;
}
