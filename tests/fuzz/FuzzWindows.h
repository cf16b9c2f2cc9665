#pragma once
// What the fuzz targets that reach windows and boxes share: an application on the offscreen
// platform, a dialog service that answers every box as a user who gives up would, and the
// switch that turns libFuzzer's leak check after each run off for a target that keeps a
// window from run to run.

#include "platform/runtime/Dialogs.h"

#include <QApplication>

#include <vector>

class TCancellingDialogs : public TDialogService {
public:
    TDialogAnswer Ask(const TDialogRequest&) override { return {}; }
};

// Made at the first call; name is the program's name for Qt.
inline QApplication& OffscreenApplication(const char* name) {
    static int argc = 1;
    static std::vector<char> program(name, name + std::char_traits<char>::length(name) + 1);
    static char* argv[] = {program.data(), nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

// For LLVMFuzzerInitialize. A window and the caches of Qt it fills (fonts, settings files,
// menus) keep memory from run to run, so every run would end in a whole leak check, which
// takes longer than the run itself; the check at the program's end stays.
inline void NoLeakCheckPerRun(int* argc, char*** argv) {
    static std::vector<char*> args(*argv, *argv + *argc);
    static char noLeakChecks[] = "-detect_leaks=0";
    args.insert(args.begin() + 1, noLeakChecks);
    args.push_back(nullptr);
    *argc = int(args.size()) - 1;
    *argv = args.data();
}
