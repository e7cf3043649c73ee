#pragma once

#include "import/ImportException.h"

#include <QString>
#include <QtTest>

#include <functional>

namespace test {
inline QString fixture(const QString& name) {
    return QStringLiteral(TOVALINDER_TEST_SOURCE_DIR "/import/fixtures/") + name;
}

// The exception a call raises, or nothing when it returns.
inline std::optional<ImportException> raised(const std::function<void()>& call) {
    try {
        call();
    } catch (const ImportException& exception) {
        return exception;
    }
    return std::nullopt;
}
} // namespace test
