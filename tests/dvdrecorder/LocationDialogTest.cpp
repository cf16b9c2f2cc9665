// The location dialog's filter on a disc as dvdauthor writes it: the file dialog the
// programs show matches "VIDEO_TS.ifo" without regard to case, and nothing else.
#include "platform/runtime/Dialogs.h"
#include "support/DVDFixtures.h"
#include "support/Gui.h"

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QFileSystemModel>
#include <QSortFilterProxyModel>
#include <QTreeView>

TEST(SolvaneLocation, TheDialogOffersTheDiscsVideoTsIfo) {
    QFileDialog dialog(nullptr, "Locate Master DVD Location", DVDFixture("video/VIDEO_TS"),
                       QtFileFilter("DVD Video Files|VIDEO_TS.ifo"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    auto* model = dialog.findChild<QFileSystemModel*>();
    auto* view = dialog.findChild<QTreeView*>();
    ASSERT_NE(model, nullptr);
    ASSERT_NE(view, nullptr);
    const auto shown = [&] {
        QStringList names;
        for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
            names << view->model()->index(row, 0, view->rootIndex()).data().toString();
        return names;
    };
    ASSERT_TRUE(WaitUntil([&] { return !shown().isEmpty(); }));
    EXPECT_EQ(shown(), QStringList({"VIDEO_TS.IFO"}));
}
