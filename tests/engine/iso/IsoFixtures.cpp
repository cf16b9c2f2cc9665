/*
 * Writes source files, runs an image build to its end and compares the image with the tree it was
 * built from. Paths are made of the records' identifiers, not the long names, so the expected
 * folder and the path list match what outside readers report. A builder from NewBuilder is handed
 * to RunBuilder, which starts it and leaves it to free itself.
 */
#include "IsoFixtures.h"

#include "engine/iso/Iso9660Builder.h"
#include "support/Gui.h"
#include "support/Tools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

QString MakeFile(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).path());
    return WriteAll(path, data);
}

TIso9660Builder* NewBuilder(TFileSystemTree& Tree, const QString& Image, bool ImageOnly,
                            const TDriveData& Drive, bool Test) {
    return new TIso9660Builder(Drive, Test, false, ImageOnly, Tree.Sizes(), Image, "", Tree.Root());
}

// True means only that the thread ended within TimeoutMs, as it also does after a cancelled or
// failed build. The builder must not be used after this call.
bool RunBuilder(TIso9660Builder* Builder, int TimeoutMs) {
    bool ended = false;
    Builder->FreeOnTerminate = true;
    Builder->OnTerminate = [&ended](TThread*) { ended = true; };
    Builder->Start();
    return WaitUntil([&] { return ended; }, TimeoutMs);
}

void CopyByIdentifiers(const TFileSystemNode& Node, const QString& Folder) {
    // Made before the loop so that the copies have a parent and an empty folder still exists for
    // "diff -r".
    QDir().mkpath(Folder);
    for (const auto& child : Node.Children) {
        const QString to = Folder + '/' + QString::fromLatin1(child->Record.Identifier);
        if (child->IsDirectory())
            CopyByIdentifiers(*child, to);
        else
            QFile::copy(child->Record.SourcePath, to);
    }
}

// A folder comes before its contents; Node itself is not listed.
QStringList DiscPaths(const TFileSystemNode& Node, const QString& Prefix) {
    QStringList paths;
    for (const auto& child : Node.Children) {
        const QString path = Prefix + '/' + QString::fromLatin1(child->Record.Identifier);
        paths << path;
        if (child->IsDirectory())
            paths << DiscPaths(*child, path);
    }
    return paths;
}

std::uint32_t LE32(const QByteArray& data, qsizetype offset) {
    std::uint32_t v = 0;
    // Starts at the highest byte: 15 00 00 00 in hex gives 21. The cast stops bytes from 0x80 up
    // being sign-extended.
    for (int i = 3; i >= 0; --i)
        v = v << 8 | std::uint8_t(data[offset + i]);
    return v;
}

std::uint32_t BE32(const QByteArray& data, qsizetype offset) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v = v << 8 | std::uint8_t(data[offset + i]);
    return v;
}

void ExpectReadersGiveBackTheTree(const QString& Image, const TFileSystemNode& Root, const QString& WorkDir) {
    const TToolResult vfy = RunTool("isovfy", {Image});
    EXPECT_TRUE(QString::fromUtf8(vfy.Out + vfy.Err).trimmed().endsWith("No errors found"))
        << vfy.Out.toStdString() << vfy.Err.toStdString();
    const TToolResult listing = RunTool("isoinfo", {"-l", "-i", Image});
    EXPECT_EQ(listing.ExitCode, 0) << listing.Err.toStdString();
    // Looks up the root's own entries only; deeper ones are covered by the diff below.
    for (const auto& child : Root.Children)
        EXPECT_TRUE(listing.Out.contains(child->Record.Identifier)) << child->Record.Identifier.toStdString();
    const QString expected = WorkDir + "/expected", out = WorkDir + "/extracted";
    CopyByIdentifiers(Root, expected);
    const TToolResult extract = RunTool("osirrox", {"-indev", Image, "-extract", "/", out});
    EXPECT_EQ(extract.ExitCode, 0) << extract.Err.toStdString();
    const TToolResult diff = RunTool("diff", {"-r", expected, out});
    EXPECT_EQ(diff.ExitCode, 0) << diff.Out.toStdString();
}
