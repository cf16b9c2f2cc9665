/*
 * Keeps both the earlier value of TARNWICK_APP_DIR and whether it was set, so the destructor can
 * tell an empty value from none.
 */
#include "support/TempAppDir.h"

#include <cstdlib>

TTempAppDir::TTempAppDir() : FHadPrevious(qEnvironmentVariableIsSet("TARNWICK_APP_DIR")) {
    FPrevious = qgetenv("TARNWICK_APP_DIR");
    qputenv("TARNWICK_APP_DIR", FDir.path().toLocal8Bit() + "/");
}

TTempAppDir::~TTempAppDir() {
    if (FHadPrevious)
        qputenv("TARNWICK_APP_DIR", FPrevious);
    else
        qunsetenv("TARNWICK_APP_DIR");
}
