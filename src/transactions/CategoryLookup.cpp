/*
 * Matches typed text against the stored categories, reading names and emoji as value rows instead
 * of loading category objects. One path settles a whole text to a category, by name first and by
 * name with emoji second; the other builds the list offered while the user types.
 */
#include "transactions/CategoryLookup.h"

#include "model/CategoryDL.h"
#include "platform/data/ObjectContext.h"
#include "platform/data/PersistentStore.h"
#include "platform/data/TextFolding.h"

#include <algorithm>

namespace {
QList<ObjectContext::ValueRow> namesAndEmoji(ObjectContext& context) {
    return context.fetchValues(FetchRequest::forEntity(QString::fromLatin1(CategoryDL::kEntityName)),
                               {QStringLiteral("name"), QStringLiteral("emoji")});
}
} // namespace

CategoryDL* CategoryLookup::categoryNamed(const QString& text, ObjectContext& context) {
    const QString name = text.trimmed();
    if (name.isEmpty())
        return nullptr;
    if (CategoryDL* found = CategoryDL::findByName(name, context))
        return found;
    // The shown form "name emoji" is compared with both sides folded the same way, so a text set
    // by the field itself finds its category again.
    const QString folded = TextFolding::fold(name);
    for (const ObjectContext::ValueRow& row : namesAndEmoji(context)) {
        const QString emoji = row.values[1].toString();
        if (emoji.isEmpty())
            continue;
        if (TextFolding::fold(row.values[0].toString() + QLatin1Char(' ') + emoji) == folded)
            return CategoryDL::findByID(ObjectID(context.store().identifier(),
                                                 QString::fromLatin1(CategoryDL::kEntityName), row.rowID),
                                        context);
    }
    return nullptr;
}

QStringList CategoryLookup::completions(const QString& typed, ObjectContext& context) {
    QStringList result;
    if (typed.isEmpty())
        return result;
    for (const ObjectContext::ValueRow& row : namesAndEmoji(context)) {
        const QString name = row.values[0].toString();
        // Typed "hom" with a category "Home" gives "hom" + "e" = "home": keeping the typed letters
        // lets the field's case-sensitive completer accept the entry.
        if (name.startsWith(typed, Qt::CaseInsensitive))
            result.append(typed + name.mid(typed.size()));
    }
    std::sort(result.begin(), result.end());
    return result;
}
