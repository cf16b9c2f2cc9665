/*
 * Runs real scans over files made in temporary folders and compares the scanner's reports with
 * what find, Python or a hand-written list says. A scan works on a thread of its own while its
 * events must arrive on the GUI thread; Bind stores them in a TReport, and Scan starts the scanner
 * and waits until the done event sets Done. Masks, context settings and drive kinds are also
 * checked directly, without a scan. The mount table is a static hook that one test replaces and
 * puts back. The last test destroys scanners in mid-scan and waits for the link shared with the
 * thread to expire.
 */
#include "mainwindow/FileScanner.h"
#include "support/Gui.h"
#include "support/Tools.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <set>

namespace {

// What one scan reported.
struct TReport {
    // Kept in arrival order because the walk test checks that a folder precedes its contents;
    // tests that don't care about order compare a Sorted copy.
    QStringList Found; // full paths, in the order reported
    std::vector<std::pair<QString, std::int64_t>> Hits;
    std::map<QString, std::int64_t> Sizes;
    std::map<QString, QDateTime> Times;
    // -1 stands for a figure that no event has written yet, so it can't be taken for a real total
    // of 0.
    std::int64_t Count = -1, Size = -1;
    bool OutsideGui = false;
    bool Done = false;
    QStringList Folders;                      // OnProcess's current folders, each once, in order
    std::int64_t FileSize = -1, FilePos = -1; // the last OnProcess's file figures
};

// The handlers keep a reference to the report, so it must stay alive, at the same address, for as
// long as the scanner can send events. A handler assigned after this call replaces the one set
// here.
void Bind(TContextScanner& s, TReport& r) {
    s.OnFileFound = [&r](const QString& name, const QString& path, int, std::int64_t size,
                         const QDateTime& time) {
        r.OutsideGui |= !IsGuiThread();
        // Joins with exactly one slash whether or not the reported folder ends in one, so the
        // result can be compared with the paths find prints.
        const QString full = path.endsWith('/') ? path + name : path + '/' + name;
        r.Found << full;
        r.Sizes[full] = size;
        r.Times[full] = time;
    };
    s.OnContextFound = [&r](const QString& file, std::int64_t, std::int64_t pos) {
        r.OutsideGui |= !IsGuiThread();
        r.Hits.push_back({file, pos});
    };
    s.OnProcess = [&r](std::int64_t, std::int64_t, const QString& current, std::int64_t size,
                       std::int64_t pos) {
        r.OutsideGui |= !IsGuiThread();
        // Progress comes many times for one folder. Comparing with the last entry folds such a run
        // into a single entry.
        if (r.Folders.isEmpty() || r.Folders.last() != current)
            r.Folders << current;
        r.FileSize = size;
        r.FilePos = pos;
    };
    s.OnProcessDone = [&r](std::int64_t count, std::int64_t size) {
        r.Count = count;
        r.Size = size;
        r.Done = true;
    };
}

// ASSERT_TRUE in a helper leaves only the helper: after a timeout the calling test goes on with a
// partly filled report, and its own checks run against that. The wait has to let events through on
// the GUI thread, since Done is set by one of them.
void Scan(TContextScanner& s, TReport& r) {
    Bind(s, r);
    s.Start();
    ASSERT_TRUE(WaitUntil([&] { return r.Done; }, 60000));
    EXPECT_FALSE(s.Busy());
    EXPECT_FALSE(r.OutsideGui);
}

// Creates the parent folders first, because opening a file for writing does not create them.
// Callers use the returned string as the path of the new file.
QString Write(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    return WriteAll(path, data);
}

// Takes its list by value, so the caller's list keeps the order in which the scan reported it.
QStringList Sorted(QStringList list) {
    list.sort();
    return list;
}

// Python's reading: each mask against each lower-cased name.
std::vector<bool> FnMatch(const QStringList& masks, const QStringList& names) {
    // The answers come back as one flat list with the mask as the outer loop, so mask m and name n
    // sit at m * names.size() + n. With 15 names, the second mask starts at index 15. A caller
    // must walk masks and names in the same nesting.
    const char* script = "import sys, json, fnmatch\n"
                         "masks, names = json.loads(sys.argv[1]), json.loads(sys.argv[2])\n"
                         "print(json.dumps([fnmatch.fnmatchcase(n.lower(), m.lower()) "
                         "for m in masks for n in names]))";
    // JSON carries the lists as single arguments, so brackets, stars and the empty name reach
    // Python unchanged. Both lists need the same encoding because the script loads them alike.
    const QByteArray m = QJsonDocument(QJsonArray::fromStringList(masks)).toJson(QJsonDocument::Compact);
    const QByteArray n = QJsonDocument(QJsonArray::fromStringList(names)).toJson(QJsonDocument::Compact);
    const QJsonArray out =
        QJsonDocument::fromJson(RunTool("/usr/bin/python3", {"-c", script, m, n}).Out).array();
    // If Python can't run or prints no JSON, the array is empty and so is the result. The caller
    // must check the size before it indexes.
    std::vector<bool> result;
    for (const auto& v : out)
        result.push_back(v.toBool());
    return result;
}

// Every place the text occurs in the bytes, overlapping ones included, as Python finds them.
std::vector<std::int64_t> PythonHits(const QString& path, const QByteArray& text, bool caseSensitive) {
    // The search resumes one byte after each hit, not after its end, which is what yields
    // overlapping hits: "aa" in "aaaa" gives 0, 1 and 2. Without case sensitivity both sides go
    // through bytes.upper(), which changes ASCII letters only and keeps the length, so the
    // positions stay true for the file.
    const char* script = "import sys\n"
                         "d = open(sys.argv[1], 'rb').read(); t = bytes.fromhex(sys.argv[2])\n"
                         "if sys.argv[3] == '0': d, t = d.upper(), t.upper()\n"
                         "i = d.find(t)\n"
                         "while i >= 0:\n    print(i); i = d.find(t, i + 1)\n";
    // The text travels as hex digits, so any byte can be passed as an argument. The last print
    // ends with a newline, which makes split return an empty final piece; the loop below skips it,
    // as it would otherwise become a false hit at 0.
    const QList<QByteArray> lines =
        RunTool("/usr/bin/python3",
                {"-c", script, path, QString::fromLatin1(text.toHex()), caseSensitive ? "1" : "0"})
            .Out.split('\n');
    std::vector<std::int64_t> hits;
    for (const QByteArray& line : lines)
        if (!line.isEmpty())
            hits.push_back(line.toLongLong());
    return hits;
}

// A context scanner whose scan can be watched to its end: the link the scanner shares with
// its thread is gone once the thread has ended and freed itself.
class TWatchedScanner : public TContextScanner {
public:
    // Weak on purpose: a shared pointer held here would itself keep the link alive, and waiting
    // for it to expire would never end.
    std::weak_ptr<TScanLink> Link;

protected:
    TScanThread* CreateScanThread(std::shared_ptr<TScanLink> link) override {
        // Must come before the move in the next statement, which leaves the parameter empty. Start
        // reaches this override, so Link can be read as soon as Start has returned.
        Link = link;
        return TContextScanner::CreateScanThread(std::move(link));
    }
};
} // namespace

TEST(FileScanner, MasksMatchAsFnmatchDoesOnLowerCasedNames) {
    const QStringList masks{"*.mp3", "*.MP3", "song?.wav", "[a-c]*", "[!a]*", "*a*b*",
                            "?",     "*",     "s[o0]ng.*", "[A-C]x", "*.m?3", "track[0-9][0-9].*"};
    const QStringList names{"song.mp3", "SONG.MP3",    "song1.wav",  "song12.wav", "apple",
                            "Banana",   "cab",         "x",          "s0ng.ogg",   "Bx",
                            "dx",       "track07.mp3", "track7.mp3", "a.m4a",      ""};
    const std::vector<bool> expected = FnMatch(masks, names);
    // An assertion, not an expectation: with a short list the loop below would read past the end
    // of expected. Twelve masks and 15 names make 180 answers.
    ASSERT_EQ(expected.size(), size_t(masks.size() * names.size()));
    size_t i = 0;
    for (const QString& mask : masks) {
        const TMask m(mask);
        for (const QString& name : names)
            EXPECT_EQ(m.Matches(name), bool(expected[i++]))
                << mask.toStdString() << " " << name.toStdString();
    }
    // A "?" right after "*" adds nothing.
    EXPECT_TRUE(TMask("*?").Matches(""));
    // fnmatch asks for at least one character after the "a" here and would refuse "a". The
    // scanner's masks differ from Python on this point, so such masks are checked by hand and kept
    // out of the table above.
    EXPECT_TRUE(TMask("a*?").Matches("a"));
}

TEST(FileScanner, InvalidMasksAndMaskLists) {
    // The number in the message is a position counted from 1 within the mask: the unclosed bracket
    // of "[abc" is at 1, the "]" that closes an empty set in "a[]" at 3, and the "-" with no start
    // of range in "[-a]" at 2. Callers see the exact wording, so it is compared whole.
    const std::pair<QString, QString> invalid[] = {
        {QString(31, '*'), "'" + QString(31, '*') + "' is an invalid mask at (31)"},
        {"[abc", "'[abc' is an invalid mask at (1)"},
        {"a[]", "'a[]' is an invalid mask at (3)"},
        {"[-a]", "'[-a]' is an invalid mask at (2)"},
    };
    for (const auto& [mask, message] : invalid) {
        try {
            TMask m(mask);
            ADD_FAILURE() << mask.toStdString() << " was accepted";
        } catch (const EScanError& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), message);
        }
    }
    // One star less than the refused mask above, which fixes the limit from both sides.
    EXPECT_NO_THROW(TMask(QString(30, '*')));

    EXPECT_EQ(ParseMasks("*.mp3; *.wav").size(), 2u);
    // The second segment begins with a blank. Had it been kept in the mask, "a.WAV" could not
    // match, so this also shows that segments are trimmed.
    EXPECT_TRUE(ParseMasks("*.mp3; *.wav")[1].Mask.Matches("a.WAV"));
    EXPECT_EQ(ParseMasks(";;  *.mp3 ;").size(), 1u); // empty segments give no mask
    EXPECT_EQ(ParseMasks("").size(), 0u);
    EXPECT_TRUE(ParseMasks("a b.mp3 ")[0].Mask.Matches("A B.mp3")); // blanks inside are kept
}

TEST(FileScanner, TheWalkReportsWhatFindFinds) {
    QTemporaryDir dir;
    const QString root = dir.path();
    Write(root + "/a.mp3", "1");
    Write(root + "/.hidden.mp3", "22");
    Write(root + "/music/b.MP3", "333");
    Write(root + "/music/deep/c.wav", "4444");
    Write(root + "/music/deep/d.mp3", "55555");
    QDir().mkpath(root + "/empty.mp3");
    QFile::link(root + "/music", root + "/music/deep/loop"); // a folder link back up
    QFile::link(root + "/a.mp3", root + "/link.mp3");

    // Every entry, folders and links included; links never entered.
    TContextScanner all;
    all.ScanStrategy = ssSpecifiedDir;
    all.Directory = root;
    // An empty set switches the attribute filter off; the default set lets files through but no
    // folders.
    all.Attributes = {};
    TReport r;
    Scan(all, r);
    // -mindepth 1 leaves out the root, which the scanner doesn't report as an entry either.
    // Trimming removes the final newline, which would otherwise add an empty path to the split
    // list.
    const QString find = QString::fromUtf8(RunTool("find", {root, "-mindepth", "1"}).Out).trimmed();
    EXPECT_EQ(Sorted(r.Found), Sorted(find.split('\n')));
    // A matching folder comes before what it holds.
    EXPECT_LT(r.Found.indexOf(root + "/music"), r.Found.indexOf(root + "/music/b.MP3"));
    // The folders visited, not the entries found: the empty folder is there, while music/deep/loop
    // is missing because it is a link. Entering it would lead back to music.
    EXPECT_EQ(Sorted(r.Folders), Sorted({root, root + "/empty.mp3", root + "/music", root + "/music/deep"}));
    EXPECT_FALSE(all.ScanFailed());

    // Files only (the default), by mask, sizes summed.
    TContextScanner mp3;
    mp3.ScanStrategy = ssSpecifiedDir;
    mp3.Directory = root;
    mp3.Files = "*.mp3";
    TReport m;
    Scan(mp3, m);
    // -xtype looks through links, so link.mp3 counts as a file while the folder empty.mp3 and the
    // link to music do not.
    const QString files =
        QString::fromUtf8(RunTool("find", {root, "-xtype", "f", "-iname", "*.mp3"}).Out).trimmed();
    EXPECT_EQ(Sorted(m.Found), Sorted(files.split('\n')));
    // The five are a.mp3, .hidden.mp3, b.MP3, d.mp3 and link.mp3. The link counts with the size of
    // its target, 1 byte, which makes the total 12.
    EXPECT_EQ(m.Count, 5);
    EXPECT_EQ(m.Size, 1 + 2 + 3 + 5 + 1);

    // Not recursive: the folder itself only; hidden files by their attribute.
    TContextScanner flat;
    flat.ScanStrategy = ssSpecifiedDir;
    flat.Directory = root;
    flat.Recursive = false;
    // With this one attribute the plain files, the link and the folders of the root all drop out,
    // leaving the one name that starts with a dot.
    flat.Attributes = {faHidden};
    TReport f;
    Scan(flat, f);
    EXPECT_EQ(f.Found, QStringList{root + "/.hidden.mp3"});
}

TEST(FileScanner, StrategiesWalkTheMountsOfTheChosenKinds) {
    QTemporaryDir dir;
    // The cd and proc folders lie inside hard, so the walk of one mount meets the roots of two
    // others. That is what tells the strategies apart: a global walk stops at a foreign mount, a
    // walk of a given folder enters cd but not proc.
    const QString hard = dir.path() + "/hard", cd = dir.path() + "/hard/cd", ram = dir.path() + "/ram",
                  proc = dir.path() + "/hard/proc";
    Write(hard + "/h.mp3", "h");
    Write(hard + "/sub/h2.mp3", "h");
    Write(cd + "/c.mp3", "c");
    Write(ram + "/r.mp3", "r");
    Write(proc + "/p.mp3", "p");
    // The hook is static and outlives this test, while the replacement refers to local strings. It
    // has to be put back before the function returns; a failed assertion inside Scan leaves only
    // Scan, so the line that does so is still reached.
    const auto saved = TBaseScanner::Mounts;
    TBaseScanner::Mounts = [&] {
        return std::vector<TMount>{{hard, "ext4", "/dev/sda1", false},
                                   {cd, "iso9660", "/dev/sr0", false},
                                   {ram, "tmpfs", "tmpfs", false},
                                   {proc, "proc", "proc", false}};
    };
    // Drives matters for ssGlobal and Directory for the other two strategies. For ssSpecifiedDisk
    // the folder merely names its disk: hard/sub selects the mount hard and the walk starts at
    // that mount's root, so h.mp3 is found too.
    struct TCase {
        TScanStrategy Strategy;
        TScanDrives Drives;
        QString Directory;
        QStringList Found;
    } cases[] = {
        {ssGlobal, {sdCDROM}, {}, {cd + "/c.mp3"}},
        {ssGlobal, {sdHard}, {}, {hard + "/h.mp3", hard + "/sub/h2.mp3"}},
        {ssGlobal,
         {sdHard, sdCDROM, sdRAM, sdNetwork},
         {},
         {hard + "/h.mp3", hard + "/sub/h2.mp3", cd + "/c.mp3", ram + "/r.mp3"}},
        {ssGlobal, {sdFloppy, sdNetwork}, {}, {}},
        {ssSpecifiedDisk, {}, hard + "/sub", {hard + "/h.mp3", hard + "/sub/h2.mp3"}},
        {ssSpecifiedDir, {}, hard, {hard + "/h.mp3", hard + "/sub/h2.mp3", cd + "/c.mp3"}},
        {ssSpecifiedDir, {}, proc, {}},
    };
    for (const TCase& c : cases) {
        TContextScanner s;
        s.ScanStrategy = c.Strategy;
        s.ScanDrives = c.Drives;
        s.Directory = c.Directory;
        s.Files = "*.mp3";
        TReport r;
        Scan(s, r);
        EXPECT_EQ(Sorted(r.Found), Sorted(c.Found)) << int(c.Strategy) << " " << c.Directory.toStdString();
    }
    // Also needed by the last check below, which asks for the real table of the system.
    TBaseScanner::Mounts = saved;

    // The system's own table: the kinds of the usual mounts.
    TScanDrive drive;
    // A false result means that the mount belongs to no drive kind and that drive holds no answer.
    // The cases that do have a kind use ASSERT_TRUE before drive is read.
    EXPECT_FALSE(MountDrive({"/proc", "proc", "proc", false}, drive));
    EXPECT_FALSE(MountDrive({"/sys", "sysfs", "sysfs", false}, drive));
    ASSERT_TRUE(MountDrive({"/media/usb", "vfat", "/dev/sdb1", true}, drive));
    EXPECT_EQ(drive, sdFloppy);
    ASSERT_TRUE(MountDrive({"/net", "nfs4", "server:/x", false}, drive));
    EXPECT_EQ(drive, sdNetwork);
    EXPECT_FALSE(TBaseScanner::Mounts().empty());
}

TEST(FileScanner, ContextHitsAtEveryPlacePythonFindsThem) {
    QTemporaryDir dir;
    QByteArray straddle(3000, 'x');
    // The word covers bytes 1020 to 1025 and so crosses byte 1024, the edge of a 1 KB buffer. A
    // search that looked at each buffer by itself would miss it.
    straddle.replace(1020, 6, "needle");
    struct TCase {
        QByteArray Content, Text;
        bool CaseSensitive;
        int BufferKb;
        bool FirstOnly;
    } cases[] = {
        {"aaaa", "aa", false, 64, false},
        {"xxABCxxaBcxxabc", "abc", false, 64, false},
        {"xxABCxxaBcxxabc", "abc", true, 64, false},
        {straddle, "needle", false, 1, false},
        {"abcabcabc", "abc", false, 64, true},
        {"x", "x", true, 64, false},
        {QByteArray(70000, 'q') + QByteArray(300, 'z') + "tail", QByteArray(300, 'z') + "tail", true, 1,
         false},
        {"no hit here", "zz", false, 64, false},
    };
    int n = 0;
    for (const TCase& c : cases) {
        const QString path = Write(dir.filePath(QString("f%1.txt").arg(n++)), c.Content);
        TContextScanner s;
        s.ScanStrategy = ssSpecifiedDir;
        s.Directory = dir.path();
        // Files of earlier cases stay in the folder, so the mask is this case's exact file name; a
        // wider one would mix in their hits.
        s.Files = QFileInfo(path).fileName();
        s.Context.SetContextAsString(QString::fromLatin1(c.Text));
        s.Context.SetCaseSensitive(c.CaseSensitive);
        s.Context.SetBufferSizeKb(c.BufferKb);
        s.Context.SetFirstEntryOnly(c.FirstOnly);
        TReport r;
        Scan(s, r);
        std::vector<std::int64_t> expected = PythonHits(path, c.Text, c.CaseSensitive);
        // Cuts the list to one hit but leaves an empty list empty; a plain resize(1) would invent
        // a hit at 0.
        if (c.FirstOnly)
            expected.resize(std::min<size_t>(expected.size(), 1));
        std::vector<std::int64_t> hits;
        for (const auto& [file, pos] : r.Hits) {
            EXPECT_EQ(file, path);
            hits.push_back(pos);
        }
        EXPECT_EQ(hits, expected) << c.Text.left(20).toStdString();
        // Progress tells the file's size and how far the search has read.
        EXPECT_EQ(r.FileSize, c.Content.size());
        // Holds for the first-only case too: its hit is at 0, yet the position told last is 9, the
        // full size.
        EXPECT_EQ(r.FilePos, c.Content.size());
    }
}

TEST(FileScanner, OldAndHugeFilesAreReported) {
    QTemporaryDir dir;
    const QString old = Write(dir.filePath("old.mp3"), "x");
    QFile f(old);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Qt sets file times through an open file, hence the open before and the close after. Zero
    // seconds since the epoch is a valid time and must come through as one, not as a missing
    // value.
    ASSERT_TRUE(f.setFileTime(QDateTime::fromSecsSinceEpoch(0), QFileDevice::FileModificationTime));
    f.close();
    const QString huge = dir.filePath("huge.mp3");
    QFile h(huge);
    ASSERT_TRUE(h.open(QIODevice::WriteOnly));
    // 5 << 30 is 5368709120, which does not fit in 32 bits, so a size cut anywhere on its way to
    // the report would show. The file takes up hardly any disk space.
    ASSERT_TRUE(h.resize(5LL << 30)); // sparse
    h.close();
    Write(dir.filePath("z.mp3"), "after");

    TContextScanner s;
    s.ScanStrategy = ssSpecifiedDir;
    s.Directory = dir.path();
    s.Files = "*.mp3";
    TReport r;
    Scan(s, r);
    EXPECT_EQ(r.Found.size(), 3);
    EXPECT_EQ(r.Times[old], QDateTime::fromSecsSinceEpoch(0));
    EXPECT_EQ(r.Sizes[huge], 5LL << 30);
    // The other two files add 1 byte for "x" and 5 for "after".
    EXPECT_EQ(r.Size, (5LL << 30) + 1 + 5);
}

TEST(FileScanner, StartStopAndTheLockedContext) {
    QTemporaryDir dir;
    for (int i = 0; i < 20; ++i)
        Write(dir.filePath(QString("f%1.txt").arg(i)), "text");
    TContextScanner s;
    s.ScanStrategy = ssSpecifiedDir;
    s.Directory = dir.path();
    s.Context.SetContextAsString("text");
    s.Stop(); // idle: nothing
    EXPECT_FALSE(s.Busy());

    TReport r;
    bool checked = false;
    Bind(s, r);
    // Set after Bind, so it replaces the handler that records files while the hit and done
    // handlers stay. The checks run on the first file only, at a moment when the scan is surely
    // under way. During a scan the text and the two switches ignore changes silently, while the
    // buffer size and Assign throw.
    s.OnFileFound = [&](const QString&, const QString&, int, std::int64_t, const QDateTime&) {
        if (checked)
            return;
        checked = true;
        EXPECT_TRUE(s.Busy());
        EXPECT_TRUE(s.Context.Locked());
        s.Context.SetContextAsString("other");
        s.Context.SetCaseSensitive(true);
        s.Context.SetFirstEntryOnly(true);
        EXPECT_EQ(s.Context.ContextAsString(), "text");
        EXPECT_FALSE(s.Context.CaseSensitive());
        EXPECT_FALSE(s.Context.FirstEntryOnly());
        EXPECT_THROW(s.Context.SetBufferSizeKb(10), EScanError);
        EXPECT_THROW(s.Context.Assign(TContext()), EScanError);
        s.Start(); // busy: nothing
    };
    s.Start();
    ASSERT_TRUE(WaitUntil([&] { return r.Done; }));
    EXPECT_TRUE(checked);
    EXPECT_FALSE(s.Context.Locked());
    // One hit in each of the 20 files, for the original text. A setter that got through the lock,
    // or a second scan begun by the Start in the handler, would change this number.
    EXPECT_EQ(r.Hits.size(), 20u);

    // An invalid mask ends the scan; the done handler can read why.
    s.Files = "*.txt;[abc";
    // Assigned in place, because the handlers from Bind refer to this very object.
    r = {};
    bool failed = false;
    QString why;
    // Reads the error inside the event, so the failure must be recorded before the done event is
    // sent. A failed scan still sends that event, and a waiting caller relies on it.
    s.OnProcessDone = [&](std::int64_t, std::int64_t) {
        failed = s.ScanFailed();
        why = s.ScanError();
        r.Done = true;
    };
    s.Start();
    ASSERT_TRUE(WaitUntil([&] { return r.Done; }));
    EXPECT_TRUE(failed);
    // Both the quoted text and the position belong to the single bad mask, not to the whole list,
    // where the bracket stands at 7.
    EXPECT_EQ(why, "'[abc' is an invalid mask at (1)");
}

TEST(FileScanner, ContextSettings) {
    TContext c;
    EXPECT_EQ(c.ContextAsString(), "<Empty>");
    c.SetContextAsString("a\tb c");
    EXPECT_EQ(c.ContextAsString(), "a b c");
    // The text is not set again, yet the next read shows the new character: the replacement is
    // made on reading, and the stored text keeps its tab and blank.
    c.SetReplaceChar('_');
    EXPECT_EQ(c.ContextAsString(), "a_b_c");
    c.SetReplaceChar(' '); // not above the blank: kept
    EXPECT_EQ(c.ReplaceChar(), '_');
    // The range is 1 to 8192 with both ends allowed. Zero and 8193 are its nearest outside
    // neighbours.
    for (int bad : {0, 8193, -1}) {
        try {
            c.SetBufferSizeKb(bad);
            ADD_FAILURE() << bad;
        } catch (const EScanError& e) {
            EXPECT_STREQ(e.what(), "Buffer size must be integer between 1 and 8192");
        }
    }
    c.SetBufferSizeKb(8192);
    c.SetFirstEntryOnly(true);
    // Assign takes over the text and the replacement character but not the buffer size or the
    // first-only switch: c has 8192 and true, the copy keeps 64 and false.
    TContext copy;
    copy.Assign(c);
    EXPECT_EQ(copy.ContextAsString(), "a_b_c");
    EXPECT_EQ(copy.BufferSizeKb(), 64); // stays
    EXPECT_FALSE(copy.FirstEntryOnly());
    const QString longText(300, 'y');
    c.SetContextAsString(longText);
    EXPECT_EQ(c.ContextAsString(), longText); // never cut

    TBaseScanner s;
    EXPECT_EQ(s.AttributeMask(), 32);
    // Each attribute adds a bit of its own. All six together give 63, and the default is the
    // single bit 32.
    s.Attributes = {faReadOnly, faHidden, faSysFile, faVolumeID, faDirectory, faArchive};
    EXPECT_EQ(s.AttributeMask(), 63);
}

TEST(FileScanner, AScannerDestroyedMidScanStopsItsThread) {
    QTemporaryDir dir;
    // 200 files spread over 20 folders, each with 5000 hits for "a", make a million hits. The scan
    // is therefore far from its end when the scanner is destroyed after about ten of them.
    for (int i = 0; i < 200; ++i)
        Write(dir.filePath(QString("d%1/f.txt").arg(i % 20)) + QString::number(i), QByteArray(5000, 'a'));
    // From outside its events.
    {
        auto s = std::make_unique<TWatchedScanner>();
        s->ScanStrategy = ssSpecifiedDir;
        s->Directory = dir.path();
        s->Context.SetContextAsString("a");
        int hits = 0;
        s->OnContextFound = [&](const QString&, std::int64_t, std::int64_t) { ++hits; };
        s->Start();
        // Copied out because the scanner that holds it is about to go.
        const std::weak_ptr<TScanLink> link = s->Link;
        ASSERT_TRUE(WaitUntil([&] { return hits > 10; }));
        s.reset();
        // Read after the destructor has returned. The wait for the thread's end lets queued events
        // run, so one that still reached the old handler would raise the count.
        const int after = hits;
        ASSERT_TRUE(WaitUntil([&] { return link.expired(); }));
        EXPECT_EQ(hits, after);
    }
    // From inside one of them, while the thread waits for it.
    {
        auto* s = new TWatchedScanner;
        s->ScanStrategy = ssSpecifiedDir;
        s->Directory = dir.path();
        s->Context.SetContextAsString("a");
        int hits = 0;
        // The handler destroys the scanner that owns it, and with it the closure and its captured
        // references. So s is cleared before the delete, the delete goes through a local pointer,
        // and nothing captured is used afterwards.
        s->OnContextFound = [&](const QString&, std::int64_t, std::int64_t) {
            if (++hits == 5) {
                TContextScanner* victim = s;
                s = nullptr;
                delete victim;
            }
        };
        s->Start();
        const std::weak_ptr<TScanLink> link = s->Link;
        ASSERT_TRUE(WaitUntil([&] { return s == nullptr; }));
        ASSERT_TRUE(WaitUntil([&] { return link.expired(); }));
        EXPECT_EQ(hits, 5);
    }
}
