/*
 * Saves registered properties to an INI file and loads them back through the getter and setter
 * given for each. Load starts from the designed values and applies what the file holds; a bad
 * entry costs its own property, not the others, and shows in the result as lrDamaged. The tests
 * work on files in temporary directories, written by the saver or by hand, and compare both the
 * fields and the file's text.
 */
#include "platform/runtime/PropertySaver.h"
#include "platform/runtime/AtomicFile.h"
#include "support/Tools.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Three properties: two free texts and a number that refuses anything but digits.
struct TSettings {
    // The values held at registration are the designed ones that Load and RestoreDesigned return
    // to. They are set before the constructor's body registers them.
    QString Name = "designed name";
    QString Path;
    int Size = 150;
    TPropertySaver Saver;

    // Registers in the default section "GlobalHex". The callbacks hold this, so a TSettings must
    // stay where it was made.
    explicit TSettings(const QString& file) : Saver(file, "GlobalHex") {
        Saver.Register(
            "form.Name", [this] { return Name; },
            [this](const QString& v) {
                Name = v;
                return true;
            });
        Saver.Register(
            "playlistx.Item0", [this] { return Path; },
            [this](const QString& v) {
                Path = v;
                return true;
            });
        Saver.Register(
            "proppregap.Text", [this] { return QString::number(Size); },
            [this](const QString& v) {
                bool ok = false;
                int n = v.toInt(&ok);
                if (ok)
                    Size = n;
                // False refuses the text: Size is left alone and the load counts as damaged.
                return ok;
            });
    }
};

// A failed open ends this helper alone; the calling test goes on.
void WriteText(const QString& path, const QByteArray& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}
} // namespace

TEST(PropertySaver, RoundTripsAwkwardValuesAndIsPlainIni) {
    QTemporaryDir dir;
    const QString file = dir.filePath("globalhex.gex");
    {
        TSettings s(file);
        // Outer spaces, line breaks, tabs, backslashes, "=" and non-ASCII letters are what a plain
        // key=value line would trim, split or garble.
        s.Name = " two\nlines\tand \\ a = sign, café ";
        s.Path = "/music/banks/one.qvl";
        s.Size = 4000;
        ASSERT_TRUE(s.Saver.Save());
    }
    TSettings t(file);
    EXPECT_EQ(t.Saver.Load(), TPropertySaver::lrLoaded);
    EXPECT_EQ(t.Name, " two\nlines\tand \\ a = sign, café ");
    EXPECT_EQ(t.Path, "/music/banks/one.qvl");
    EXPECT_EQ(t.Size, 4000);

    // An independent INI reader sees one section with one key per property.
    TToolResult py = RunTool(
        "/usr/bin/python3", {"-c",
                             "import configparser,sys\nc=configparser.RawConfigParser()\nc.optionxform=str\n"
                             "c.read(sys.argv[1],encoding='utf-8')\n"
                             "print(c.sections(), sorted(c['GlobalHex']), c['GlobalHex']['proppregap.Text'])",
                             file});
    EXPECT_EQ(py.ExitCode, 0) << py.Err.toStdString();
    // The mixed-case keys appear because the script replaces optionxform; configparser would
    // otherwise turn them to lower case.
    EXPECT_EQ(py.Out.trimmed(), "['GlobalHex'] ['form.Name', 'playlistx.Item0', 'proppregap.Text'] 4000");
}

TEST(PropertySaver, LoadFallsBackToDesignedValuesPerProperty) {
    struct TCase {
        const char* Case;
        QByteArray Text;
        // Tells a missing file from an empty one: the first gives lrMissing, the second lrDamaged.
        bool Exists;
        TPropertySaver::TLoadResult Result;
        QString Name, Path;
        int Size;
    };
    // Unknown keys and absent ones do no damage. A bad escape or an overlong value drops that
    // entry while later keys still load: "a\q" loses the name but Size becomes 9. The limit is
    // 65536 characters; one more is refused.
    const TCase cases[] = {
        {"no file", "", false, TPropertySaver::lrMissing, "designed name", "", 150},
        {"all keys", "[GlobalHex]\nform.Name=n\nplaylistx.Item0=p\nproppregap.Text=7\n", true,
         TPropertySaver::lrLoaded, "n", "p", 7},
        {"CR LF, unknown keys and other sections",
         "[Other]\nform.Name=x\r\n[GlobalHex]\r\nMMHiTimerx1.Tag=3\r\n"
         "form.Name=n\r\n",
         true, TPropertySaver::lrLoaded, "n", "", 150},
        {"bad number", "[GlobalHex]\nform.Name=n\nproppregap.Text=abc\n", true, TPropertySaver::lrDamaged,
         "n", "", 150},
        {"bad escape", "[GlobalHex]\nform.Name=a\\q\nproppregap.Text=9\n", true, TPropertySaver::lrDamaged,
         "designed name", "", 9},
        {"garbage line", "[GlobalHex]\nform.Name=n\n\x01\x02 binary\n", true, TPropertySaver::lrDamaged, "n",
         "", 150},
        {"no section", "form.Name=n\n", true, TPropertySaver::lrDamaged, "designed name", "", 150},
        {"empty file", "", true, TPropertySaver::lrDamaged, "designed name", "", 150},
        {"the longest value taken",
         "[GlobalHex]\nform.Name=n\nplaylistx.Item0=" + QByteArray(65536, 'p') + "\n", true,
         TPropertySaver::lrLoaded, "n", QString(65536, 'p'), 150},
        {"a value longer than any written",
         "[GlobalHex]\nform.Name=n\nplaylistx.Item0=" + QByteArray(65537, 'p') + "\nproppregap.Text=7\n",
         true, TPropertySaver::lrDamaged, "n", "", 7},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Case);
        QTemporaryDir dir;
        const QString file = dir.filePath("globalhex.gex");
        if (c.Exists)
            WriteText(file, c.Text);
        TSettings s(file);
        // None of these may survive Load: a property the file lacks must go back to its designed
        // value, not keep its current one.
        s.Name = "left over";
        s.Path = "left over";
        s.Size = 1;
        EXPECT_EQ(s.Saver.Load(), c.Result);
        EXPECT_EQ(s.Name, c.Name);
        EXPECT_EQ(s.Path, c.Path);
        EXPECT_EQ(s.Size, c.Size);
    }
}

TEST(PropertySaver, InactiveOrFailingSaveKeepsTheOldFile) {
    QTemporaryDir dir;
    const QString file = dir.filePath("globalhex.gex");
    WriteText(file, "[GlobalHex]\nform.Name=old\n");
    TSettings s(file);
    s.Name = "new";
    s.Saver.Active = false;
    // An inactive saver reports success without touching the file.
    EXPECT_TRUE(s.Saver.Save());
    EXPECT_EQ(ReadAll(file), "[GlobalHex]\nform.Name=old\n");

    s.Saver.Active = true;
    // Makes atomic writes fail for whatever path is asked. The hook is global, so it is taken out
    // again straight after the save.
    SetAtomicFileFault([](const QString&) { return true; });
    EXPECT_FALSE(s.Saver.Save());
    SetAtomicFileFault(nullptr);
    EXPECT_EQ(ReadAll(file), "[GlobalHex]\nform.Name=old\n");

    s.Saver.RestoreDesigned();
    EXPECT_EQ(s.Name, "designed name");
}

TEST(PropertySaver, ComponentsKeepSectionsOfTheirOwn) {
    QTemporaryDir dir;
    const QString file = dir.filePath("globalhex.gex");
    TSettings s(file);
    QString recent;
    // This form names a section of its own ahead of the key, so "Item0" here and "playlistx.Item0"
    // in the default section stay apart.
    s.Saver.Register(
        "master.MRUList", "Item0", [&recent] { return recent; },
        [&recent](const QString& v) {
            recent = v;
            return true;
        });
    s.Name = "same key, other section";
    recent = "/music/a.qvl";
    ASSERT_TRUE(s.Saver.Save());
    // Sections and keys come out in the order they were registered, and an empty value is still
    // written.
    EXPECT_EQ(ReadAll(file), "[GlobalHex]\nform.Name=same key, other section\nplaylistx.Item0=\n"
                             "proppregap.Text=150\n[master.MRUList]\nItem0=/music/a.qvl\n");
    // A key of one section never fills the same key of another.
    WriteAll(file,
             "[master.MRUList]\nform.Name=wrong\nItem0=/b.qvl\n[GlobalHex]\nform.Name=right\nItem0=x\n");
    // "form.Name" under master.MRUList and "Item0" under GlobalHex are unknown there, so they are
    // passed over without counting as damage.
    EXPECT_EQ(s.Saver.Load(), TPropertySaver::lrLoaded);
    EXPECT_EQ(s.Name, "right");
    EXPECT_EQ(recent, "/b.qvl");
}
