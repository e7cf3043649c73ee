#pragma once

#include <QString>
#include <QStringList>

class CategoryDL;
class ObjectContext;

// How the category field turns typed text into a category.
class CategoryLookup {
public:
    // The category the whole text names: its name, or its name followed by its emoji as the field shows
    // it, equal ignoring letter case and diacritic marks, white space around the text ignored. The text is
    // never a pattern ("*", "?", "%" and "_" are ordinary characters). None when no category has the name.
    static CategoryDL* categoryNamed(const QString& text, ObjectContext& context);

    // For every category whose name begins with the typed text ignoring case: the text as typed followed by
    // the rest of the name. Sorted as plain text, case-sensitive.
    static QStringList completions(const QString& typed, ObjectContext& context);
};
