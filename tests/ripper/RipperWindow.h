#pragma once
// The fixture of the ripper window's tests: a program folder and a registry of the test's
// own, scripted boxes, and the window on a drive with its first drive selection done.

#include "RipperDiscs.h"
#include "platform/runtime/Registry.h"
#include "ripper/CDMain.h"
#include "ripper/KestrowSettings.h"
#include "ripper/TrackListBox.h"
#include "support/ScriptedDialogs.h"
#include "support/TempAppDir.h"

#include <QPointer>
#include <QTimer>
#include <QTreeWidget>
#include <initializer_list>

class TRipperWindow : public TRipperDiscs {
protected:
    TTempAppDir App;
    QTemporaryDir RegDir;
    TScriptedDialogs Boxes;
    QPointer<TCDMainForm> Form;

    void SetUp() override {
        TRipperDiscs::SetUp();
        TRegistry::SetFileName(RegDir.filePath("registry.ini"));
    }
    void TearDown() override {
        delete Form.data();
        TRegistry::SetFileName({});
        TRipperDiscs::TearDown();
    }
    static void Store(const QString& name, int value) {
        TRegistry reg;
        reg.OpenKey(KestrowKey, true);
        reg.WriteInteger(name, value);
    }
    TCDMainForm& Open(int drive) {
        Store("DeviceID", drive);
        Form = new TCDMainForm;
        Form->Timer2->stop();
        Form->DevcomboChange();
        return *Form;
    }
    static void Select(TCDMainForm& f, std::initializer_list<int> rows) {
        f.TrackList->clearSelection();
        for (int r : rows)
            f.TrackList->item(r)->setSelected(true);
    }
    // Selects the rows of the visible tree, as the user's clicks do.
    static void SelectTree(TCDMainForm& f, std::initializer_list<int> rows) {
        f.mainlist->clearSelection();
        for (int r : rows)
            f.mainlist->topLevelItem(r)->setSelected(true);
    }
};
