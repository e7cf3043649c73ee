/*
 * Resolves an image name against the appearance at the moment of the call; names resolved earlier
 * do not follow a later change.
 */
#include "widgets/AppearanceImages.h"

#include "widgets/NamedImages.h"
#include "widgets/TrendsDefines.h"

QString AppearanceImages::nameFor(const QString& name) {
    if (TrendsDefines::currentAppearance() != TrendsDefines::Appearance::Dark)
        return name;
    const QString dark = name + QStringLiteral("Dark");
    return NamedImages::exists(dark) ? dark : name;
}
