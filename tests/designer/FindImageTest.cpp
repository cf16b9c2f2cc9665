// The image picker on temporary folders, driven by its components' names: the thumbnails'
// layout, masks and names, a file that does not decode, the selection, OK and double click,
// and the folder tree choosing the folder.

#include "designer/FindImage.h"
#include "platform/shell/FolderTree.h"
#include "platform/runtime/Modal.h"
#include "support/Gui.h"
#include "support/ScriptedDialogs.h"
#include "support/Tools.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Gives each test its own temporary folder and a fresh picker form. A test writes pictures, calls
// Show to point the form at the folder and rebuild the thumbnails, then reads the result back
// through Files and Captions. The selection is visible in three places that have to agree:
// FFileName, the thumbnail's FSelected and the position of the frame shpBack. Tests of the modal
// behaviour act from a callback that runs while the form is open.
struct FindImage : ::testing::Test {
    QTemporaryDir Dir;
    TfrmFindImage Form;

    void SetUp() override { ASSERT_TRUE(Dir.isValid()); }
    QString Path(const QString& name) const { return Dir.filePath(name); }
    // A picture file in the format its extension names, one colour.
    void MakePicture(const QString& name, const QColor& colour = Qt::blue) const {
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(colour);
        // Lower-casing lets F.BMP be written as a bitmap. Other suffixes get JPEG data, even
        // g.png, so that file can only be left out because of its name.
        const QString suffix = QFileInfo(name).suffix().toLower();
        ASSERT_TRUE(picture.save(Path(name), suffix == "bmp" ? "BMP" : "JPEG")) << name.toStdString();
    }
    void Show(int item = 0) {
        // The folder is set first because the mask handler fills the thumbnails from it.
        Form.FFolder = Dir.path();
        // A combo box sends no change signal when the index stays the same, so the handler is then
        // called directly.
        if (Form.cbSelectExtension->currentIndex() == item)
            Form.cbSelectExtensionChange();
        else
            Form.cbSelectExtension->setCurrentIndex(item);
    }
    QStringList Files() const {
        QStringList files;
        for (TMyImage* image : Form.Thumbnails())
            files << QFileInfo(image->FPath).fileName();
        return files;
    }
    QStringList Captions() const {
        QStringList captions;
        // Child order is creation order, so the captions come back in the order in which the form
        // made them.
        for (QLabel* label : Form.sb->widget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            captions << label->text();
        return captions;
    }
};

TEST_F(FindImage, FiveJpegsTwoToARowTheFirstSelected) {
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"})
        MakePicture(name);
    Show();
    const QList<TMyImage*> shown = Form.Thumbnails();
    ASSERT_EQ(shown.size(), 5);
    // Columns are 120 apart and rows 130, so index 4 lands at x = 10, y = 10 + 2 × 130 = 270.
    const QPoint places[] = {{10, 10}, {130, 10}, {10, 140}, {130, 140}, {10, 270}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(shown[i]->geometry(), QRect(places[i], QSize(100, 100))) << i;
        EXPECT_EQ(shown[i]->FSelected, i == 0);
    }
    EXPECT_EQ(Form.FFileName, Path("a.jpg"));
    EXPECT_FALSE(Form.shpBack->isHidden());
    // The frame reaches 2 pixels beyond the thumbnail on every side: 10 - 2 = 8 and 100 + 4 = 104.
    EXPECT_EQ(Form.shpBack->geometry(), QRect(8, 8, 104, 104));
    // The frame sits behind the thumbnail: red shows around it, the picture inside.
    const QImage drawn = Form.sb->widget()->grab(QRect(8, 8, 104, 104)).toImage();
    // The grab starts at the frame's corner, so columns 0 and 1 are its 2-pixel border.
    EXPECT_EQ(drawn.pixelColor(0, 50), QColor(Qt::red));
    EXPECT_EQ(drawn.pixelColor(1, 50), QColor(Qt::red));
    // JPEG is lossy, so the blue picture is checked for little red and not for an exact colour.
    EXPECT_LT(drawn.pixelColor(52, 52).red(), 30);
    const QList<QLabel*> captions = Form.sb->widget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(captions.size(), 5);
    // The third caption starts 5 pixels under its thumbnail: 140 + 100 + 5 = 245.
    EXPECT_EQ(captions[2]->geometry(), QRect(10, 245, 100, 20));
    EXPECT_EQ(captions[2]->text(), "c.jpg");

    QTest::mouseClick(shown[3], Qt::LeftButton);
    EXPECT_EQ(Form.FFileName, Path("d.jpg"));
    EXPECT_TRUE(shown[3]->FSelected);
    EXPECT_FALSE(shown[0]->FSelected);
    // The frame follows the click to the fourth thumbnail at (130, 140), again 2 pixels out.
    EXPECT_EQ(Form.shpBack->pos(), QPoint(128, 138));
}

TEST_F(FindImage, MasksMatchIgnoringCaseInTheirOrderEachSortedByName) {
    for (const char* name : {"b.jpg", "A.JPG", "c.jpeg", "D.JPEG", "e.bmp", "F.BMP", "g.png"})
        MakePicture(name);
    // A directory whose name fits the mask must not turn up among the files.
    ASSERT_TRUE(QDir().mkdir(Path("folder.jpg")));
    // Sorting ignores case, so c.jpeg comes before D.JPEG, and the .jpg mask does not take in
    // .jpeg files.
    const struct {
        int Item;
        QStringList Files;
    } cases[] = {
        {0, {"A.JPG", "b.jpg", "c.jpeg", "D.JPEG", "e.bmp", "F.BMP"}},
        {1, {"A.JPG", "b.jpg"}},
        {2, {"c.jpeg", "D.JPEG"}},
        {3, {"e.bmp", "F.BMP"}},
    };
    // One form serves all the cases, so every pass also shows that the thumbnails of the previous
    // mask are gone.
    for (const auto& c : cases) {
        Show(c.Item);
        EXPECT_EQ(Files(), c.Files) << c.Item;
    }
    const QStringList items = {"All files (*.jpg;*.jpeg;*.bmp)", "JPEG Images (*.jpg)",
                               "JPEG Images (*.jpeg)", "Bitmaps (*.bmp)|*.bmp"};
    for (int i = 0; i < items.size(); ++i)
        EXPECT_EQ(Form.cbSelectExtension->itemText(i), items[i]);
}

TEST_F(FindImage, LongNamesAreShortenedMoreForTheFirstFileOfAMask) {
    const QString name25 = "abcdefghijklmnopqrstu.jpg"; // 25 characters
    const QString other25 = "bcdefghijklmnopqrstuv.jpg";
    const QString name17 = "abcdefghijklm.bmp";
    const QString jpeg25 = "cdefghijklmnopqrst.jpeg";
    for (const QString& name : {name25, other25, name17, jpeg25})
        MakePicture(name);
    Show();
    // The first file of a mask keeps 14 characters before the dots, the second .jpg keeps 17. The
    // .jpeg name, 18 letters plus suffix, is first under its mask and is cut to 14 as well. A
    // first file of 17 characters stays whole. The bitmap comes last although its name sorts
    // early, because the masks are searched one after another.
    EXPECT_EQ(Captions(), (QStringList{"abcdefghijklmn...", "bcdefghijklmnopqr...", "cdefghijklmnop...",
                                       "abcdefghijklm.bmp"}));
}

TEST_F(FindImage, AFileThatDoesNotDecodeIsSkippedAndTheRestStillShow) {
    MakePicture("a.jpg");
    WriteAll(Path("b.jpg"), "not a picture");
    WriteAll(Path("c.jpg"), QByteArray("\xff\xd8\xff\xe0", 4)); // a JPEG cut short
    MakePicture("d.jpg");
    MakePicture("e.bmp");
    Show();
    EXPECT_EQ(Files(), (QStringList{"a.jpg", "d.jpg", "e.bmp"}));
    const QList<TMyImage*> shown = Form.Thumbnails();
    ASSERT_EQ(shown.size(), 3);
    // Files that fail to decode use up no place: d.jpg takes the second slot and e.bmp the third,
    // and no caption is left for the others.
    EXPECT_EQ(shown[1]->pos(), QPoint(130, 10));
    EXPECT_EQ(shown[2]->pos(), QPoint(10, 140));
    EXPECT_EQ(Captions().size(), 3);
}

TEST_F(FindImage, ChangingTheMaskClearsTheSelection) {
    MakePicture("a.jpg");
    MakePicture("b.jpg");
    MakePicture("c.bmp");
    Show();
    // Selecting the second picture first makes the reset visible, since the first one is selected
    // by default.
    QTest::mouseClick(Form.Thumbnails()[1], Qt::LeftButton);
    ASSERT_EQ(Form.FFileName, Path("b.jpg"));
    Form.cbSelectExtension->setCurrentIndex(3);
    EXPECT_EQ(Files(), QStringList{"c.bmp"});
    // The old choice is dropped and the first file of the new mask takes over, with the frame back
    // at the first slot.
    EXPECT_EQ(Form.FFileName, Path("c.bmp"));
    EXPECT_EQ(Form.shpBack->pos(), QPoint(8, 8));
    Form.cbSelectExtension->setCurrentIndex(2); // no .jpeg here
    EXPECT_TRUE(Form.Thumbnails().isEmpty());
    // With no thumbnails there must be no leftover file name, or OK could return a picture that is
    // not on show.
    EXPECT_TRUE(Form.FFileName.isEmpty());
    EXPECT_TRUE(Form.shpBack->isHidden());
}

TEST_F(FindImage, NothingToShowAndOkIsRefusedUntilAPictureIsChosen) {
    TScriptedDialogs boxes;
    // No folder chosen: nothing is searched, not even the current folder.
    MakePicture("x.jpg");
    // Qt takes an empty path as the current directory, so that is moved to where x.jpg lies; a
    // search would then find it. It is process-wide state and is put back before the checks.
    const QString previous = QDir::currentPath();
    QDir::setCurrent(Dir.path());
    Form.FFolder.clear();
    Form.cbSelectExtensionChange();
    QDir::setCurrent(previous);
    EXPECT_TRUE(Form.Thumbnails().isEmpty());

    QTemporaryDir empty;
    Form.FFolder = empty.path();
    Form.cbSelectExtensionChange();
    EXPECT_TRUE(Form.Thumbnails().isEmpty());
    EXPECT_TRUE(Form.shpBack->isHidden());

    bool stillOpen = false;
    // ShowModal blocks until the form closes, so the clicks run from this callback. The answer is
    // queued before OK is pressed, visibility is noted while the form is still up, and Cancel then
    // ends the loop.
    TWhenShown press(&Form, [&] {
        boxes.Answer(mrOk);
        Click(&Form, "cmdOk");
        stillOpen = Form.isVisible();
        Click(&Form, "cmdCancel");
    });
    EXPECT_EQ(ShowModal(&Form), mrCancel);
    EXPECT_TRUE(stillOpen);
    // A single text means that Cancel raised no message of its own.
    EXPECT_EQ(boxes.Texts(), QStringList{"You must select an image first!"});
}

TEST_F(FindImage, DoubleClickChoosesAndCloses) {
    MakePicture("a.jpg");
    MakePicture("b.jpg");
    Show();
    // The second picture is not the selected one, so the double click has to select it as well as
    // close the form with mrOk.
    TWhenShown choose(&Form, [&] { QTest::mouseDClick(Form.Thumbnails()[1], Qt::LeftButton); });
    EXPECT_EQ(ShowModal(&Form), mrOk);
    EXPECT_EQ(Form.FFileName, Path("b.jpg"));
}

TEST_F(FindImage, TheTreeChoosesTheFolderAndFillsItsThumbnails) {
    ASSERT_TRUE(QDir().mkdir(Path("sub")));
    MakePicture("a.jpg");
    MakePicture("sub/s1.jpg");
    MakePicture("sub/s2.bmp");
    Form.FFolder = Dir.path();
    // No call to Show is needed here: choosing the start folder in the tree fills the thumbnails
    // by itself.
    Form.ShowStartFolder();
    EXPECT_EQ(Form.ft->NodePath(Form.ft->currentIndex()), Dir.path());
    EXPECT_EQ(Files(), QStringList{"a.jpg"});
    // Selecting a path from code has the same effect as a choice in the tree: folder, thumbnails
    // and selection all change together.
    Form.ft->SelectPath(Path("sub"));
    EXPECT_EQ(Form.FFolder, Path("sub"));
    EXPECT_EQ(Files(), (QStringList{"s1.jpg", "s2.bmp"}));
    EXPECT_EQ(Form.FFileName, Path("sub/s1.jpg"));
}

} // namespace
