/*
 * Sends each beep to a replaceable handler kept in a function-local static, so it exists from
 * first use.
 */
#include "platform/runtime/Beep.h"

#include <QApplication>

namespace {

std::function<void()>& Handler() {
    static std::function<void()> handler;
    return handler;
}

} // namespace

void Beep() {
    if (Handler())
        Handler()();
    else
        QApplication::beep();
}

void SetBeepHandler(std::function<void()> handler) {
    Handler() = std::move(handler);
}
