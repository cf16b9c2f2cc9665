#pragma once
// A component with its name: every form names its components, so that settings and tests
// find them by the names the forms give.

#include <QString>

template <class T> T* Named(T* object, const QString& name) {
    object->setObjectName(name);
    return object;
}
