/*
 * Draws a fresh random UUID on each call, keeping no state.
 */
#include "model/helpers/CloudIdentity.h"

#include <QUuid>

QString CloudIdentity::newCloudID() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}
