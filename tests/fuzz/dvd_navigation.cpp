// The recorder's DVD playback on a disc whose every answer comes from the input: the
// volume's render status and numbers, titles, chapters and times, the allowed operations,
// the audio streams and their language codes, which calls the navigator refuses, and the
// events it raises, in between the user's commands in the order the input gives. Only
// what a disc's IFO files and navigation packets can encode is answered (16-bit numbers,
// BCD times, 25 operation bits, eight audio streams, two-byte languages).

#include "FuzzWindows.h"

#include "dvdrecorder/DVDXS.h"
#include "support/FakeDVDNavigator.h"

#include "audio/controls/MMSlider.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QAction>
#include <QMenu>
#include <QPushButton>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace {
// The window without its sound: the meters' capture is no part of the disc's handling.
// Made once (a window takes long to build); each input starts it from a stopped disc.
class TPlayer : public TSolvane {
public:
    explicit TPlayer(TDSDVDGraphBuilder::TNavigatorFactory navigators) : TSolvane(std::move(navigators)) {}
    void SetMeterInput(const QString&) override {}
    void LoadSettings() override {}

    void Restart() {
        if (DVDGraph.HasNavigator())
            ResetToStopped();
        ClearTitleChapterMenu();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DVDGraph.GraphState = gsNothing;
        DraggingSlider = PausedFlag = false;
        BackScanSpeed.clear();
        ForwardScanSpeed.clear();
        TitlePlayProhibited.clear();
        CheckedChapter = {};
        Play1->setEnabled(true);
    }
};

const char* const Calls[] = {"Run",
                             "Pause",
                             "Stop",
                             "PlayForwards",
                             "PlayBackwards",
                             "PlayNextChapter",
                             "PlayPrevChapter",
                             "ReplayChapter",
                             "Resume",
                             "ReturnFromSubmenu",
                             "PlayAtTime",
                             "PlayChapterInTitle",
                             "ShowMenu",
                             "SelectAudioStream",
                             "GetDVDVolumeInfo",
                             "GetCurrentLocation",
                             "GetTotalTitleTime",
                             "GetNumberOfChapters",
                             "GetCurrentUOPS",
                             "GetCurrentAudio",
                             "GetAudioLanguage"};

int Number16(FuzzedDataProvider& in) {
    return in.ConsumeIntegral<std::uint16_t>();
}

// Hours, minutes and seconds are BCD bytes on the disc: a damaged one reads up to 165.
TDVDTime Time(FuzzedDataProvider& in) {
    auto bcd = [&in] {
        const std::uint8_t b = in.ConsumeIntegral<std::uint8_t>();
        return (b >> 4) * 10 + (b & 0xF);
    };
    TDVDTime t;
    t.Hours = bcd();
    t.Minutes = bcd();
    t.Seconds = bcd();
    t.Frames = bcd();
    return t;
}

// What the disc says, as the navigator answers it.
void Answers(FuzzedDataProvider& in, TFakeDVDNavigator& nav) {
    nav.Render.VolumeInvalid = in.ConsumeBool();
    nav.Render.VolumeUnknown = in.ConsumeBool();
    nav.Render.OverlayStatus = in.ConsumeIntegralInRange(-1, 1);
    nav.Render.StreamsRequested = in.ConsumeIntegralInRange(0, 3);
    nav.Render.StreamsFailed = in.ConsumeIntegralInRange(0, 3);
    nav.Directory = QString::fromLatin1(in.ConsumeRandomLengthString(64));
    nav.Label = QString::fromLatin1(in.ConsumeRandomLengthString(33));
    nav.Volume = {Number16(in), Number16(in), in.ConsumeIntegral<std::uint8_t>(), Number16(in), {}};
    nav.Location = {Number16(in), Number16(in), Time(in)};
    nav.TotalTime = Time(in);
    nav.Chapters.clear();
    // A disc holds 99 titles at most; chapters are kept to 99 a title, since a menu of a
    // thousand is only slower to build.
    for (int n = in.ConsumeIntegralInRange(0, 8); n > 0; --n)
        nav.Chapters[in.ConsumeIntegralInRange(0, 100)] = in.ConsumeIntegralInRange(0, 99);
    nav.Uops = in.ConsumeIntegral<std::uint32_t>() & 0x1FFFFFF;
    nav.AudioStreams = in.ConsumeIntegralInRange(0, 8);
    nav.CurrentAudio = in.ConsumeIntegralInRange(-1, 7);
    nav.Languages.clear();
    for (int n = in.ConsumeIntegralInRange(0, 8); n > 0; --n)
        nav.Languages.push_back(QString::fromLatin1(in.ConsumeBytesAsString(2)));
    nav.Refused.clear();
    for (const char* call : Calls)
        if (in.ConsumeBool())
            nav.Refused.insert(QLatin1String(call));
    nav.CommandsComplete = in.ConsumeBool();
}

TDVDEvent Event(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange(0, 6)) {
    case 0:
        return TDVDEvent::OfDomain(TDVDDomain(in.ConsumeIntegralInRange(0, 4)));
    case 1:
        return TDVDEvent::OfValue(TDVDEventKind::TitleChange, Number16(in));
    case 2:
        return TDVDEvent::OfValue(TDVDEventKind::ChapterStart, Number16(in));
    case 3:
        return TDVDEvent::OfTime(Time(in));
    case 4:
        return TDVDEvent::OfValue(TDVDEventKind::ValidUOPSChange,
                                  in.ConsumeIntegral<std::uint32_t>() & 0x1FFFFFF);
    case 5:
        return TDVDEvent::OfValue(TDVDEventKind::DiscEjected, 0);
    default:
        return TDVDEvent::OfError(TDVDError(in.ConsumeIntegralInRange(0, 7)));
    }
}

// An item of a menu and its submenus, as a user picks it; only enabled items act.
void PickItem(FuzzedDataProvider& in, QMenu* menu) {
    QList<QAction*> items;
    for (QAction* a : menu->actions()) {
        if (a->menu())
            items << a->menu()->actions();
        else if (!a->isSeparator())
            items << a;
    }
    if (!items.isEmpty())
        items[in.ConsumeIntegralInRange<qsizetype>(0, items.size() - 1)]->trigger();
}

// A command the window gives a user, or a change on the disc's side.
void Step(FuzzedDataProvider& in, TPlayer& w, TFakeDVDNavigator*& nav) {
    const int choice = in.ConsumeIntegralInRange(0, 19);
    if (choice >= 15 && !nav)
        return; // the disc acts only once a volume was rendered
    switch (choice) {
    case 0:
        w.Play1->trigger();
        break;
    case 1:
        w.Stop1->trigger();
        break;
    case 2:
        w.Pause1->trigger();
        break;
    case 3:
        w.TrackUp1->trigger();
        break;
    case 4:
        w.TrackDown1->trigger();
        break;
    case 5:
        w.ReplayChapter1->trigger();
        break;
    case 6:
        w.ResumeDVDPlayback1->trigger();
        break;
    case 7:
        w.SubMenuReturn1->trigger();
        break;
    case 8:
        PickItem(in, w.DVDDigitalMenus1);
        break;
    case 9:
        PickItem(in, w.TitlesChapters1);
        break;
    case 10:
        PickItem(in, w.DVDAudioLanguage1);
        break;
    case 11:
        PickItem(in, in.ConsumeBool() ? w.BackSpeeds : w.ForwardSpeeds);
        break;
    case 12:
        (in.ConsumeBool() ? w.ImgBtn24 : w.ImgBtn25)->click();
        break;
    case 13:
        // The slider dragged to a second and let go.
        w.MMSlider1Track();
        w.MMSlider1->SetValue(in.ConsumeIntegralInRange(0, 600000));
        w.MMSlider1TrackEnd();
        break;
    case 14:
        w.PopupMenu20002Popup();
        break;
    case 15:
    case 16:
    case 17:
        nav->Fire(Event(in));
        break;
    default:
        Answers(in, *nav);
        break;
    }
}

// A handler's failures end it, as the window's event loop has them; a fault of the
// program's logic is a finding.
void Run(const std::function<void()>& body) {
    try {
        body();
    } catch (const std::logic_error&) {
        __builtin_trap();
    } catch (const std::exception&) {
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    NoLeakCheckPerRun(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static TCancellingDialogs dialogs;
    [[maybe_unused]] static const bool ready = [] {
        OffscreenApplication("fuzz_dvd_navigation");
        SetDialogService(&dialogs);
        return true;
    }();
    FuzzedDataProvider in(data, size);
    // Each render makes a new navigator with the disc's first answers.
    static std::vector<std::uint8_t> first;
    static TFakeDVDNavigator* nav = nullptr;
    static TPlayer w([] {
        auto made = std::make_unique<TFakeDVDNavigator>();
        FuzzedDataProvider answers(first.data(), first.size());
        Answers(answers, *made);
        nav = made.get();
        return made;
    });
    first = in.ConsumeBytes<std::uint8_t>(128);
    if (nav) { // the disc of the input before is still in: it answers as this one
        FuzzedDataProvider answers(first.data(), first.size());
        Answers(answers, *nav);
        nav->Calls.clear();
    }
    Run([] { w.Restart(); });
    for (int steps = 0; in.remaining_bytes() > 0 && steps < 64; ++steps)
        Run([&] { Step(in, w, nav); });
    if (w.DVDGraph.GraphState < gsNothing || w.DVDGraph.GraphState > gsScanning)
        __builtin_trap();
    return 0;
}
