#include "support/DVDFixtures.h"

QString DVDFixture(const QString& name) {
    return QStringLiteral(TARNWICK_DVD_FIXTURES "/") + name;
}
