#pragma once

#include <QString>

#include <functional>

namespace test {
// Runs the body in a child process and answers whether it ended on a failed assertion whose text
// contains the message (assertions end the process, so they cannot be caught in this one).
bool endsInAssertion(const std::function<void()>& body, const QString& message);
} // namespace test
