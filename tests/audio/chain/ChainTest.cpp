/*
 * Checks how chain components link up, pass formats down, drive one another and hand buffers
 * along, and how calls from other threads reach the GUI thread. The tests rest on spies that write
 * to one shared log after the base class has done its work, so the log shows the order in which
 * operations finished. A typical test links its spies, clears the log, runs one operation and
 * compares the whole log with the expected list. The spies hold a plain pointer to the log, so it
 * has to outlive them.
 */
#include "audio/chain/MMDSPObj.h"
#include "audio/wave/MMPCMSup.h"
#include "support/Gui.h"
#include "support/QtPrinters.h"

#include <QCoreApplication>
#include <QStringList>
#include <QThread>
#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace {

// Records every operation in a shared log as "name.Op", once it has been done (Open with
// the size it was asked for).
template <class Base> class TSpy : public Base {
public:
    TSpy(const QString& name, QStringList* log) : FName(name), FLog(log) { this->setObjectName(name); }
    bool PublishesInput() const override { return true; }
    bool PublishesOutput() const override { return true; }
    void Open() override {
        // Read before the base opens, because Open rounds the size: a component asked for 1001
        // logs Open1001 although BufferSize() is 1000 afterwards.
        const int size = this->BufferSize();
        Base::Open();
        *FLog << FName + ".Open" + QString::number(size);
    }
    void Close() override {
        Base::Close();
        *FLog << FName + ".Close";
    }
    void Start() override {
        Base::Start();
        *FLog << FName + ".Start";
    }
    void Stop() override {
        Base::Stop();
        // A Stop that comes while the component is being destroyed stays out of the log.
        if (!this->Destroying())
            *FLog << FName + ".Stop";
    }

private:
    QString FName;
    // Not owned. The log is declared ahead of the spies wherever they are used, so it is destroyed
    // after them.
    QStringList* FLog;
};
using TPlain = TSpy<TMMDSPComponent>;
using TSound = TSpy<TMMCustomSoundComponent>;

QString Name(const TMMDSPComponent* c) {
    return c ? c->objectName() : "-";
}

// "A>B" for every Output link, so a table can state the whole chain.
QString Links(const std::vector<TMMDSPComponent*>& all) {
    // Each component gives a triple of input, itself and output, with "-" for no link. A link
    // known to one end alone shows up as two triples that disagree: "->A>B A>B>-" is whole, "->A>B
    // ->B>-" would not be.
    QStringList out;
    for (const TMMDSPComponent* c : all)
        out << Name(c->Input()) + ">" + Name(c) + ">" + Name(c->Output());
    return out.join(" ");
}

TWaveFormatEx Pcm(int bits, int channels) {
    TWaveFormatEx f{};
    BuildPCMWaveFormat(&f, bits, channels, 44100);
    return f;
}

// A (plain) > S1 (sound) > B (plain) > S2 (sound) > C (plain).
struct TTwoSoundChain {
    // Must stay the first member: members are destroyed in reverse order, so the log is still
    // there when the spies go.
    QStringList Log;
    TPlain A{"A", &Log};
    TSound S1{"S1", &Log};
    TPlain B{"B", &Log};
    TSound S2{"S2", &Log};
    TPlain C{"C", &Log};
    TTwoSoundChain() {
        S1.SetInput(&A);
        B.SetInput(&S1);
        S2.SetInput(&B);
        C.SetInput(&S2);
    }
};

class TChainThread : public TMMDSPThread {
public:
    // The body is stored after the base constructor has run, so the thread must not run before
    // construction is complete; the test calls Start itself. Whatever the body captures by
    // reference must outlive the thread.
    TChainThread(TMMCustomSoundComponent* owner, std::function<void()> body)
        : TMMDSPThread(owner), FBody(std::move(body)) {}

protected:
    void Execute() override { FBody(); }

private:
    std::function<void()> FBody;
};

bool InGui() {
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

} // namespace

TEST(Chain, LinksStaySymmetricAndRefuseCycles) {
    QStringList log;
    TPlain a("A", &log), b("B", &log), c("C", &log), d("D", &log);
    TMMDSPComponent hidden; // publishes neither link
    QObject stranger;
    const std::vector<TMMDSPComponent*> all{&a, &b, &c, &d};

    // The steps build on each other: a row starts from the links the row before it left, so rows
    // cannot be reordered or dropped alone. A refused link must leave the string of the previous
    // row unchanged. Taking B's output for D also clears C's input, which is why C then reads
    // "->C>-".
    struct Step {
        const char* What;
        std::function<void()> Do;
        QString Want;
    } steps[] = {
        {"A > B", [&] { b.SetInput(&a); }, "->A>B A>B>- ->C>- ->D>-"},
        {"B > C by Output", [&] { b.SetOutput(&c); }, "->A>B A>B>C B>C>- ->D>-"},
        {"self", [&] { b.SetInput(&b); }, "->A>B A>B>C B>C>- ->D>-"},
        {"a stranger", [&] { b.SetInput(&stranger); }, "->A>B A>B>C B>C>- ->D>-"},
        {"a component with no Output", [&] { d.SetInput(&hidden); }, "->A>B A>B>C B>C>- ->D>-"},
        {"a cycle", [&] { a.SetInput(&c); }, "->A>B A>B>C B>C>- ->D>-"},
        {"a longer cycle", [&] { c.SetOutput(&a); }, "->A>B A>B>C B>C>- ->D>-"},
        {"B re-linked to D", [&] { d.SetInput(&b); }, "->A>B A>B>D ->C>- B>D>-"},
        {"A re-linked to C by Output", [&] { a.SetOutput(&c); }, "->A>C ->B>D A>C>- B>D>-"},
        {"unlink", [&] { c.SetInput(nullptr); }, "->A>- ->B>D ->C>- B>D>-"},
    };
    for (const Step& s : steps) {
        s.Do();
        EXPECT_EQ(Links(all), s.Want) << s.What;
    }
    // A freed component leaves no link behind.
    {
        // Lives in its own block so that its destructor runs before the next check. Until then the
        // chain is B > D > E > A, which is no cycle because A has lost its output.
        TPlain e("E", &log);
        e.SetInput(&d);
        e.SetOutput(&a);
        EXPECT_EQ(Links(all), "E>A>- ->B>D ->C>- B>D>E");
    }
    EXPECT_EQ(Links(all), "->A>- ->B>D ->C>- B>D>-");
    // Linking and unlinking alone must not open a component.
    EXPECT_TRUE(log.filter("Open").isEmpty());
}

TEST(Chain, FormatsFlowDownAndBufferSizesRound) {
    TTwoSoundChain chain;
    // Binds the members in the order they are declared, so a change to the struct's order changes
    // what these names mean.
    auto& [log, a, s1, b, s2, c] = chain;
    const TWaveFormatEx cd = Pcm(16, 2);
    a.SetPWaveFormat(&cd);
    for (TMMDSPComponent* x : std::vector<TMMDSPComponent*>{&s1, &b, &s2, &c}) {
        ASSERT_TRUE(x->GetPWaveFormat()) << Name(x).toStdString();
        EXPECT_TRUE(SameWaveFormat(x->GetPWaveFormat(), &cd)) << Name(x).toStdString();
        EXPECT_NE(x->GetPWaveFormat(), a.GetPWaveFormat()) << "each keeps its own copy";
    }
    // Cutting a link takes the format away below the cut; linking again brings it back.
    s2.SetInput(nullptr);
    // C is still linked to S2 but loses its format as well, so the loss travels down the rest of
    // the chain.
    EXPECT_FALSE(s2.GetPWaveFormat());
    EXPECT_FALSE(c.GetPWaveFormat());
    s2.SetInput(&b);
    EXPECT_TRUE(SameWaveFormat(c.GetPWaveFormat(), &cd));

    // Buffer rounding at Open: never less than one block.
    const TWaveFormatEx stereo16 = Pcm(16, 2);
    TWaveFormatEx noAlign = Pcm(16, 2);
    // Without a block size there is nothing to round to, so the size 7 below stays 7.
    noAlign.nBlockAlign = 0;
    struct Case {
        int Size;
        const TWaveFormatEx* Format;
        // A 16-bit stereo block is 4 bytes: 1001 goes down to 1000, while 3, 0 and -5 come up to
        // one block, 4. With no format 2049 is left alone.
        int Want;
    } cases[] = {{1000, &stereo16, 1000}, {1001, &stereo16, 1000}, {3, &stereo16, 4}, {0, &stereo16, 4},
                 {-5, &stereo16, 4},      {2049, nullptr, 2049},   {7, &noAlign, 7}};
    for (const Case& k : cases) {
        TMMDSPComponent x;
        x.SetPWaveFormat(k.Format);
        x.SetBufferSize(k.Size);
        // The size asked for is reported while closed; the rounded one holds from Open to Close,
        // so 1001 reads 1001, then 1000, then 1001 again.
        EXPECT_EQ(x.BufferSize(), k.Size);
        x.Open();
        EXPECT_EQ(x.BufferSize(), k.Want) << k.Size;
        x.Close();
        EXPECT_EQ(x.BufferSize(), k.Size);
    }
}

TEST(Chain, SoundComponentsDriveTheirStretch) {
    TTwoSoundChain chain;
    auto& [log, a, s1, b, s2, c] = chain;
    const TWaveFormatEx cd = Pcm(16, 2);
    a.SetPWaveFormat(&cd);
    s1.SetBufferSize(1001);
    // Differs from S1's size on purpose: S2.Open1001 in the log shows that the driver's size wins
    // over S2's own 5000.
    s2.SetBufferSize(5000);
    log.clear();

    s1.Open();
    // S1 drives A and B and hands on to S2, which drives C; each takes S1's size.
    EXPECT_EQ(log, (QStringList{"A.Open1001", "B.Open1001", "C.Open1001", "S2.Open1001", "S1.Open1001"}));
    EXPECT_FALSE(s1.Driven());
    EXPECT_TRUE(s2.Driven());
    EXPECT_EQ(a.BufferSize(), 1000); // each rounds to its own format
    EXPECT_EQ(c.BufferSize(), 1000);
    log.clear();
    s1.Start();
    EXPECT_EQ(log, (QStringList{"A.Start", "B.Start", "C.Start", "S2.Start", "S1.Start"}));
    EXPECT_TRUE(a.Started() && b.Started() && c.Started() && s2.Started() && s1.Started());
    log.clear();
    s1.Stop();
    // S2 (and C) first, then A and B, then S1.
    EXPECT_EQ(log, (QStringList{"C.Stop", "S2.Stop", "A.Stop", "B.Stop", "S1.Stop"}));
    log.clear();
    s1.Close();
    EXPECT_EQ(log, (QStringList{"C.Close", "S2.Close", "A.Close", "B.Close", "S1.Close"}));
    EXPECT_FALSE(a.Opened() || b.Opened() || c.Opened() || s2.Opened() || s1.Opened());

    // Changing a link, a format or a size of a started component stops it first.
    s1.Open();
    s1.Start();
    log.clear();
    c.SetBufferSize(64);
    // Just C stops; its neighbours and the driving S1 log nothing.
    EXPECT_EQ(log, QStringList{"C.Stop"});
    EXPECT_FALSE(c.Started());
}

TEST(Chain, BuffersMoveThroughEventsAndNeighbours) {
    struct THooked : TPlain {
        using TPlain::TPlain;
        // Gives the test a way to set the hook, which it cannot reach from outside the class.
        void Hook(TMMBufferEvent e) { FOnAfterLoad = std::move(e); }
    };
    QStringList log;
    TPlain top("Top", &log), bottom("Bottom", &log);
    THooked mid("Mid", &log);
    mid.Hook([&](TMMDSPComponent*, PMMWaveHdr h) { log << QString("after Mid %1").arg(h->dwBytesRecorded); });
    mid.SetInput(&top);
    bottom.SetInput(&mid);
    // The load handler captures this by reference, so changing it later changes what the next pull
    // brings.
    std::uint32_t delivered = 4;
    top.OnBufferLoad = [&](TMMDSPComponent*, PMMWaveHdr h, bool& more) {
        log << "load Top";
        h->dwBytesRecorded = delivered;
        more = true;
    };
    mid.OnBufferLoad = [&](TMMDSPComponent*, PMMWaveHdr, bool&) { log << "load Mid"; };
    mid.OnBufferReady = [&](TMMDSPComponent*, PMMWaveHdr h) {
        log << QString("ready Mid %1").arg(h->dwBytesRecorded);
    };
    bottom.OnBufferReady = [&](TMMDSPComponent*, PMMWaveHdr) { log << "ready Bottom"; };

    TMMWaveHdr header;
    bool more = false;
    log.clear();
    // The pull climbs from Bottom through Mid to Top. Mid's handler runs on the way up, and its
    // hook on the way back, once Top has set 4 bytes. The header has no data behind it, so the
    // handlers touch only the byte count.
    bottom.BufferLoad(&header, more);
    EXPECT_EQ(log, (QStringList{"load Mid", "load Top", "after Mid 4"}));
    EXPECT_TRUE(more);
    log.clear();
    delivered = 0; // a pull that brought nothing does not reach the hook
    bottom.BufferLoad(&header, more);
    EXPECT_EQ(log, (QStringList{"load Mid", "load Top"}));
    header.dwBytesRecorded = 4;
    log.clear();
    // A push goes the other way, and the hook for loaded buffers stays silent.
    top.BufferReady(&header);
    EXPECT_EQ(log, (QStringList{"ready Mid 4", "ready Bottom"}));
}

TEST(Chain, SynchronizeCallRunsInTheGuiThreadFromAnyThread) {
    bool direct = false;
    TMMDSPThread::SynchronizeCall([&] { direct = InGui(); });
    EXPECT_TRUE(direct);

    QStringList log;
    TSound owner("S", &log);
    std::atomic<int> inGui{0};
    // Compared as a difference, so threads that already exist do not matter.
    const int before = DSPThreadCount();
    {
        // The thread counts from construction, before Start, and leaves the count when this block
        // ends.
        TChainThread registered(&owner, [&] {
            for (int i = 0; i < 20; ++i)
                TMMDSPThread::SynchronizeCall([&] { inGui += InGui(); });
        });
        EXPECT_EQ(DSPThreadCount(), before + 1);
        EXPECT_EQ(registered.Owner(), &owner);
        registered.Start();
        EXPECT_TRUE(registered.WaitFor()); // the GUI thread's wait serves the blocked worker
    }
    EXPECT_EQ(DSPThreadCount(), before);
    EXPECT_EQ(inGui, 20);

    // A thread the chain does not know is not run in place either.
    std::atomic<bool> done{false};
    std::thread stranger([&] {
        TMMDSPThread::SynchronizeCall([&] { inGui += InGui(); });
        done = true;
    });
    // Has to come before the join: a bare join would block the GUI thread while the other thread
    // waits for its call to run there.
    EXPECT_TRUE(WaitUntil([&] { return done.load(); }));
    stranger.join();
    EXPECT_EQ(inGui, 21);
}
