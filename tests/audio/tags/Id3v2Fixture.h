#pragma once
// The tag reader's tests run with the temporary folder moved two levels into a folder of
// their own, and check after each test that nothing was left anywhere in it: a tag's
// picture never becomes a file, not even through a MIME type that climbs out of the
// temporary folder.

#include "audio/tags/BUId3v2.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class Id3v2Test : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir(FRoot.path()).mkpath("a/b"));
        FHadTemp = qEnvironmentVariableIsSet("TMPDIR");
        FPreviousTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(FRoot.filePath("a/b")));
        ASSERT_EQ(QDir::tempPath(), FRoot.filePath("a/b"));
        FListing = Listing();
    }
    void TearDown() override {
        EXPECT_EQ(Listing(), FListing) << "a file was left in the temporary folder";
        if (FHadTemp)
            qputenv("TMPDIR", FPreviousTemp);
        else
            qunsetenv("TMPDIR");
    }

    // Reads a tag from bytes, as a file's start.
    static void Load(TBUId3v2& tag, const QByteArray& bytes) {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        tag.LoadFromStream(buffer);
    }

private:
    QStringList Listing() const {
        QStringList names;
        QDirIterator it(FRoot.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            names.append(it.next());
        names.sort();
        return names;
    }

    QTemporaryDir FRoot;
    bool FHadTemp = false;
    QByteArray FPreviousTemp;
    QStringList FListing;
};
