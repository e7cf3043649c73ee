/*
 * Maps account type keys to pop-up tags and back through one ordered list, in which a key's place
 * is its tag.
 */
#include "transactions/sheets/AccountTypeTags.h"

const QStringList& AccountTypeTags::typeKeys() {
    static const QStringList keys{QStringLiteral("checking"), QStringLiteral("savings"),
                                  QStringLiteral("credit_card"), QStringLiteral("cash"),
                                  QStringLiteral("other")};
    return keys;
}

QString AccountTypeTags::typeForTag(int tag) {
    return tag >= 0 && tag < typeKeys().size() ? typeKeys()[tag] : QStringLiteral("other");
}

int AccountTypeTags::tagForType(const QString& type) {
    const qsizetype tag = typeKeys().indexOf(type);
    // 4 is the place of "other" in typeKeys(); adding or moving keys there means changing this
    // number too.
    return tag >= 0 ? int(tag) : 4;
}

bool AccountTypeTags::startBalanceAssumesSign(const QString& type) {
    return type == QLatin1String("credit_card");
}
