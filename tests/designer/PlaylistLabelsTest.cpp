// Labels handed to the designer with its window: blocks of lines put on the objects they
// name, on a template named in the list or picked by the user at start-up.

#include "designer/frmMain.h"

#include "designer/CDLabel.h"
#include "designer/LabelObject.h"
#include "designer/ScreenMetrics.h"
#include "support/Gui.h"
#include "support/ScriptedDialogs.h"
#include "support/ShippedDesignerFiles.h"

#include <QAction>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Hands the main window lists of lines whose first names a template and whose rest are blocks
// between markers such as #0#, then checks which object each block's label landed on. TPlaylistRig
// gives each case its own program folder with the shipped files, scripted dialogs and a window
// built on them. A named template is loaded at once and stops the start-up timer; with an empty
// first line the lines wait until the user picks a template.
const QString FullCoverage = "Templates\\DuvazIzir Full Coverage.cdt";
const QString WrongFormat = "Wrong playlist format!";

// The window comes last, so it is destroyed before the dialogs, the folder and the metrics it
// works with.
struct TPlaylistRig {
    TScreenMetricsOverride Screen{TScreenMetrics{}};
    QTemporaryDir Dir;
    TScriptedDialogs Dialogs;
    std::unique_ptr<TfrmMain> Form;

    TPlaylistRig() {
        // The files have to be in place before the window is built on this folder. It is an EXPECT
        // because ASSERT returns from its function and cannot be used in a constructor.
        EXPECT_TRUE(CopyShippedDesignerFiles(Dir.path()));
        Form = std::make_unique<TfrmMain>(nullptr, Dir.path() + "/");
    }
    // Every label of the document as (object, caption), objects in order.
    std::vector<std::pair<int, QString>> Labels() const {
        // Other controls are skipped. Within an object the labels keep the order of Controls().
        std::vector<std::pair<int, QString>> labels;
        for (int i = 0; i < int(Form->FDocument.FObjects.size()); ++i)
            for (TDesignControl* control : Form->FDocument.FObjects[i]->Controls())
                if (auto* label = qobject_cast<TCDLabel*>(control))
                    labels.emplace_back(i, label->Caption());
        return labels;
    }
};

} // namespace

TEST(PlaylistLabels, BlocksBecomeLabelsOnTheObjectsTheyName) {
    // The shipped template has two objects.
    const struct {
        // A marker closes the block before it and may open the next. Each line of a block ends in
        // CR LF, the last one too, and an empty line counts as a line. Lines after the last marker
        // make no label, nor do two markers with nothing between. With two objects, #2# is still
        // accepted and lands on object 1, while #3# is refused. A bad marker stops the reading
        // with one message, and labels made before it stay.
        QStringList Lines; // after the template
        std::vector<std::pair<int, QString>> Labels;
        QStringList Messages;
    } cases[] = {
        {{}, {}, {}},
        {{"#0#", "A", "#1#", "B", "#1#"}, {{0, "A\r\n"}, {1, "B\r\n"}}, {}},
        {{"#0#", "A", "#2#", "B", "#0#"}, {{0, "A\r\n"}, {1, "B\r\n"}}, {}},
        {{"#0#", "A", "#0#", "B"}, {{0, "A\r\n"}}, {}},
        {{"#0#", "A", "B", "#0#", "#0#"}, {{0, "A\r\nB\r\n"}}, {}},
        {{"#0#", "A", "#x#", "B", "#0#"}, {{0, "A\r\n"}}, {WrongFormat}},
        {{"#0#", "A", "#-1#", "B", "#0#"}, {{0, "A\r\n"}}, {WrongFormat}},
        {{"#0#", "A", "#3#", "B", "#0#"}, {{0, "A\r\n"}}, {WrongFormat}},
        {{"#0#", "A", "#", "B", "#0#"}, {{0, "A\r\n"}}, {WrongFormat}},
        {{"#0#", "", "#0#"}, {{0, "\r\n"}}, {}},
        {{"#1#", "Ärger 東京 #1", "#1#"}, {{1, "Ärger 東京 #1\r\n"}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Lines.join('|').toStdString());
        TPlaylistRig rig;
        TfrmMain* form = rig.Form.get();
        // One answer is queued for each message expected, before the call that shows them.
        for (int i = 0; i < c.Messages.size(); ++i)
            rig.Dialogs.Answer(mrOk);
        form->LoadPlaylistLabels(QStringList{FullCoverage} + c.Lines);
        EXPECT_FALSE(form->tmrStartup->isActive());
        EXPECT_TRUE(form->DocumentShown());
        EXPECT_EQ(form->FDocument.FObjectCount, 2);
        // Asked relative to the form, because the form itself is not shown in this test.
        EXPECT_TRUE(form->PageControl->isVisibleTo(form));
        EXPECT_EQ(rig.Labels(), c.Labels);
        EXPECT_EQ(rig.Dialogs.Texts(), c.Messages);
        EXPECT_FALSE(form->FModified);
        // Delete follows object 0: the labels are sorted by object, so the first pair tells
        // whether object 0 has one. The case with a label only on object 1 leaves the entry
        // disabled.
        EXPECT_EQ(form->mnuDelete->isEnabled(), !c.Labels.empty() && c.Labels.front().first == 0);
    }
}

TEST(PlaylistLabels, TemplateIsFoundInTheProgramFolderOrReported) {
    const QStringList block{"#0#", "A", "#0#"};
    {
        // Any case, either slash.
        TPlaylistRig rig;
        rig.Form->LoadPlaylistLabels(QStringList{"templates/duvazizir FULL coverage.CDT"} + block);
        EXPECT_TRUE(rig.Form->DocumentShown());
        EXPECT_EQ(rig.Labels().size(), 1u);
        // Taking a template from the list must not make it the project's path.
        EXPECT_EQ(rig.Form->FProjectPath, "");
    }
    {
        // An absolute path is taken as it is.
        TPlaylistRig rig;
        rig.Form->LoadPlaylistLabels(QStringList{rig.Dir.filePath("Templates/DuvazIzir Pro CD.cdt")} + block);
        EXPECT_EQ(rig.Labels().size(), 1u);
    }
    {
        TPlaylistRig rig;
        rig.Dialogs.Answer(mrOk);
        rig.Form->LoadPlaylistLabels(QStringList{"Templates\\Missing.cdt"} + block);
        // The message names the template as the list wrote it, then the full path that was tried,
        // with forward slashes.
        EXPECT_EQ(rig.Dialogs.Texts(),
                  QStringList{"Error in [Templates\\Missing.cdt] template\r\nFile doesn`t "
                              "exist. Can`t open [" +
                              rig.Dir.path() + "/Templates/Missing.cdt]."});
        EXPECT_FALSE(rig.Form->DocumentShown());
        EXPECT_FALSE(rig.Form->PageControl->isVisibleTo(rig.Form.get()));
        // A failed template does not bring up the start-up picker in its place.
        EXPECT_FALSE(rig.Form->tmrStartup->isActive());
        EXPECT_TRUE(rig.Form->close());
    }
    {
        // An empty list changes nothing: the start-up picker still comes.
        TPlaylistRig rig;
        // An empty list is not the same as a list whose first line is empty, which the next test
        // covers.
        rig.Form->LoadPlaylistLabels({});
        EXPECT_TRUE(rig.Form->FPlaylistLines.isEmpty());
        EXPECT_TRUE(rig.Form->tmrStartup->isActive());
        EXPECT_TRUE(rig.Dialogs.Shown().empty());
    }
}

TEST(PlaylistLabels, WithoutATemplateTheLabelsGoOnTheOnePicked) {
    for (const bool pick : {true, false}) {
        SCOPED_TRACE(pick);
        TPlaylistRig rig;
        TfrmMain* form = rig.Form.get();
        form->LoadPlaylistLabels({"", "#0#", "1. One", "2. Two", "#0#"});
        EXPECT_TRUE(form->tmrStartup->isActive());
        EXPECT_FALSE(form->DocumentShown());
        form->show();
        // Set up before events are processed: the start-up timer can fire only once WaitUntil runs
        // the event loop.
        TWhenNamedShown picker("frmNewTemplate",
                               [pick](QWidget* w) { Click(w, pick ? "cmdOk" : "cmdCancel"); });
        // Waits for both, since the picker being answered does not yet mean the start-up step is
        // over.
        ASSERT_TRUE(WaitUntil([&] { return picker.Fired() && !form->tmrStartup->isActive(); }));
        EXPECT_EQ(form->DocumentShown(), pick);
        if (pick)
            EXPECT_EQ(rig.Labels(), (std::vector<std::pair<int, QString>>{{0, "1. One\r\n2. Two\r\n"}}));
        else
            EXPECT_TRUE(rig.Labels().empty());
        // Without a template there is no label to copy, so the entry stays disabled after a
        // cancel.
        EXPECT_EQ(form->mnuCopy->isEnabled(), pick);
        EXPECT_FALSE(form->FModified);
        // Building again on an empty window does nothing either.
        if (!pick)
            form->BuildPlaylistLabels();
        // The labels do not count as changes, so the window closes without asking to save; the
        // next line confirms that no dialog came up.
        EXPECT_TRUE(form->close());
        EXPECT_TRUE(rig.Dialogs.Shown().empty());
    }
}
