#pragma once
#include <QString>

// What every program of the tool calls this build: the project version and, in a git checkout,
// the revision it was built from.
class Version {
public:
    // The project version, "1.0.0".
    static QString number();
    // The git description at build time, "g1a2b3c4" or "v1.0.0-3-g1a2b3c4-dirty"; empty when the
    // sources did not come from a git checkout.
    static QString revision();
    // The line of --version: "nimbo 1.0.0 (g1a2b3c4)", or "nimbo 1.0.0" without a revision.
    static QString text(const QString& program);
};
