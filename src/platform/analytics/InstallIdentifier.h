#pragma once

#include <QString>

// A random identifier of this installation, made the first time it is asked for and kept in the user
// default "TLInstallIdentifier". It is what the usage report, the analytics events and the requests to
// the maker's server name the user by: it is unrelated to the database identifier, which names the data
// on every computer that syncs it and never leaves the machine.
class InstallIdentifier {
public:
    static const QString key; // "TLInstallIdentifier"
    static QString value();
};
