#pragma once

#include "platform/foundation/Error.h"

// The error's description and then each of its single errors' descriptions, each followed by a blank.
QString detailedDescription(const Error& error);
