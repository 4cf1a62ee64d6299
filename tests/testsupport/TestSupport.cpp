#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>

namespace TestSupport {
QString dataPath(const QString& name) {
    return QDir(QStringLiteral(NORVANE_TEST_DATA)).filePath(name);
}

QString programPath(const QString& name) {
    // Tests run from build/tests/<area>; programs sit in build/<folder>/.
    const QDir build(QCoreApplication::applicationDirPath() + QStringLiteral("/../.."));
    for (const char* sub : {"tools/echeck", "writer", "receiver"}) {
        const QString p = build.filePath(QLatin1String(sub) + QLatin1Char('/') + name);
        if (QFileInfo::exists(p))
            return QDir::cleanPath(p);
    }
    return name;
}
} // namespace TestSupport
