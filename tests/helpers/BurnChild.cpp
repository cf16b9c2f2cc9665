// A burn in a process of its own, for tests that kill it: the burn dialog burns a small
// audio layout onto the emulated recorder holding a disc file, as the program does, and the
// process ends when the burn has ended. Boxes are answered with their default.
//
//   test_burn_child DISC MEDIUM METHOD FOLDER
//
// MEDIUM is cdr80 or cdrw, METHOD sao, raw or tao (with the dialog's own ticks: a
// track-at-once burn closes its session for another), FOLDER the layout's track files (see
// KillTestLayout).

#include "engine/burn/DriveSelector.h"
#include "engine/status/Status.h"
#include "platform/runtime/Application.h"
#include "platform/runtime/Dialogs.h"
#include "support/BurnLayouts.h"
#include "support/BurnRig.h"

#include <QWidget>
#include <cstdio>
#include <map>

namespace {

class TDefaultAnswers : public TDialogService {
public:
    TDefaultAnswers() { SetDialogService(this); }
    ~TDefaultAnswers() override { SetDialogService(nullptr); }
    TDialogAnswer Ask(const TDialogRequest& request) override {
        std::fprintf(stderr, "box: %s\n", qPrintable(request.Text));
        return {};
    }
};

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const std::map<QString, int> methods = {{"sao", bmSAO}, {"raw", bmRawDAO}, {"tao", bmTAO}};
    if (args.size() != 5 || !methods.count(args[3])) {
        std::fprintf(stderr, "usage: test_burn_child DISC MEDIUM sao|raw|tao FOLDER\n");
        return 2;
    }
    TDefaultAnswers answers;
    TBurnRig rig(QStringList{"fast-atip/" + args[2] + "=" + args[1]});
    TStatusForm status;
    QWidget owner;
    std::unique_ptr<TDriveSelectorForm> dialog = NewBurnDialog(owner);
    ClickBurnOK(*dialog, KillTestLayout(args[4]), methods.at(args[3]));
    if (!BurnEnded(status, 120000))
        return 3;
    std::fprintf(stderr, "%s\n", qPrintable(status.LogText()));
    return 0;
}
