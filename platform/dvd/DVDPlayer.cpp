/*
 * Carries the navigator's methods from the GUI thread to the engine and brings back its answers,
 * events and pictures. Each request becomes a closure that Call puts in FCalls; Loop takes the
 * queue, runs it against the engine and then lets the engine take a step. Answers travel in shared
 * blocks that outlive a caller who gave up waiting. Events and pictures go the other way through
 * PostToGuiThread, guarded by FSelf, which turns null when the player dies. FVolume and FWaitFor
 * belong to the GUI thread and need no lock, while FCalls and the replacement of FOutput are under
 * FMutex.
 */
#include "platform/dvd/DVDPlayer.h"

#include "platform/dvd/DVDEngine.h"
#include "platform/dvd/DVDVideoWindow.h"
#include "platform/mmsystem/PlaybackMix.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Threads.h"

#include <QFile>
#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {
constexpr std::uint64_t kDrivePollMs = 1000;
// The longest rest of the engine loop between steps, and also the step by which WaitForCommand
// lets the runtime's clock pass.
constexpr unsigned kWaitStepMs = 5;

// The sound output: the default sink, or none (the playback mix still hears it).
std::unique_ptr<TWaveOutDevice> OpenOutput() {
    try {
        // A failure becomes a null output instead of an exception, so the player can be built
        // without sound; ReopenOutput takes null as a reason to try again.
        return OpenWaveOutDevice(-1, TPlaybackMix::Format(), 4096, 16);
    } catch (const EWaveDeviceError&) {
        return nullptr;
    }
}
} // namespace

// FOutput is declared before FEngine, so the device exists when the engine receives its pointer.
// The thread starts last, because Loop uses the engine at once and may call both callbacks, which
// rely on FVideo and FSelf.
TDVDPlayer::TDVDPlayer(const QString& devDir)
    : FDevDir(devDir), FOutput(OpenOutput()), FEngine(std::make_unique<TDVDEngine>(FOutput.get())),
      FVideo(new TDVDVideoWindow), FSelf(std::make_shared<TDVDPlayer*>(this)) {
    FEngine->OnEvent = [this](const TDVDEvent& e) { Deliver(e); };
    FEngine->OnPicture = [this](const QImage& p) { DeliverPicture(p); };
    FThread = std::thread([this] { Loop(); });
}

// The order matters: stop the loop, join it, cut off the posted closures, then destroy the engine
// while its output still exists.
TDVDPlayer::~TDVDPlayer() {
    {
        // Under the lock FQuit cannot change between the loop's test of its wait condition and its
        // sleep, which would lose the wake-up, and ReopenOutput cannot swap FOutput while it is
        // being interrupted.
        std::lock_guard lock(FMutex);
        FQuit = true;
        if (FOutput)
            FOutput->Interrupt();
    }
    FWake.notify_all();
    FThread.join();
    *FSelf = nullptr;
    FEngine.reset();
    // FVideo is null if a parent widget has already deleted the window, and deleting null does
    // nothing.
    delete FVideo;
}

// --- The engine thread ------------------------------------------------------------------

// An output that failed (its sound server went away), or none because there was no server,
// is opened again for the next disc, so that Play works once a server is back.
void TDVDPlayer::ReopenOutput(TDVDEngine& engine) {
    // An output that works is kept; a null one or one with a failure text is replaced.
    if (FOutput && FOutput->Failure().isEmpty())
        return;
    std::unique_ptr<TWaveOutDevice> output = OpenOutput();
    // The engine is switched to the new device before the old one goes. After the swap the local
    // holds the old device, and as it was declared before the lock it is destroyed after FMutex is
    // released.
    engine.SetOutput(output.get());
    std::lock_guard lock(FMutex);
    FOutput.swap(output);
}

void TDVDPlayer::Loop() {
    while (!FQuit) {
        std::deque<std::function<void(TDVDEngine&)>> calls;
        {
            std::lock_guard lock(FMutex);
            // Taking the whole queue in one swap lets the calls run without the lock, so the GUI
            // thread can queue more meanwhile; those wait for the next round.
            calls.swap(FCalls);
        }
        for (auto& call : calls)
            call(*FEngine);
        // Step returns how many milliseconds the engine can rest; at 0 or less the loop goes round
        // again without waiting. The counters are published after it, so that other threads read
        // them without touching the engine.
        const int ms = FEngine->Step();
        FArrived = FEngine->CommandsArrived();
        FBlocksRead = FEngine->BlocksRead();
        PollDrive(*FEngine);
        if (ms > 0) {
            // Rests in real time, so that a test's virtual clock moves only when the test
            // moves it; a call wakes it.
            std::unique_lock lock(FMutex);
            // A rest of 40 ms is cut to 5, and one of 2 ms stays 2. The condition is tested under
            // FMutex, so a call queued just before the wait is not slept through.
            FWake.wait_for(lock, std::chrono::milliseconds(std::min(ms, int(kWaitStepMs))),
                           [this] { return !FCalls.empty() || FQuit; });
        }
    }
}

// A drive is asked now and then whether its disc is still there.
void TDVDPlayer::PollDrive(TDVDEngine& engine) {
    if (!engine.IsOpen() || !engine.Device())
        return;
    const std::uint64_t tick = GetTickCount64();
    // FNextPoll starts at 0, so the first poll comes at once; later ones are at least kDrivePollMs
    // apart.
    if (tick < FNextPoll)
        return;
    FNextPoll = tick + kDrivePollMs;
    // O_NONBLOCK lets the device be opened even with no disc in it, which is the very case to
    // detect. If the open fails, FDiscPresent stays as it was.
    const int fd = ::open(QFile::encodeName(engine.Directory()).constData(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return;
    const int status = ::ioctl(fd, CDROM_DRIVE_STATUS, CDSL_CURRENT);
    ::close(fd);
    const bool present = status == CDS_DISC_OK;
    // Only the change from present to absent stops the engine and sends the event, so a drive left
    // empty reports one ejection, not one per poll.
    if (FDiscPresent && !present) {
        engine.Stop();
        Deliver(TDVDEvent::OfValue(TDVDEventKind::DiscEjected, 0));
    }
    FDiscPresent = present;
}

void TDVDPlayer::Deliver(const TDVDEvent& e) {
    // The closure holds a weak pointer to the FSelf cell instead of the player. An event still
    // queued when the player is destroyed finds the cell gone or null and is dropped.
    std::weak_ptr<TDVDPlayer*> self = FSelf;
    PostToGuiThread([self, e] {
        if (auto p = self.lock(); p && *p && (*p)->OnEvent)
            (*p)->OnEvent(e);
    });
}

// Keeps at most one picture call in the GUI queue. If three pictures arrive before the GUI thread
// gets to it, the first posts the call, the others just replace FPendingPicture, and the third is
// shown.
void TDVDPlayer::DeliverPicture(const QImage& picture) {
    {
        std::lock_guard lock(FPictureMutex);
        FPendingPicture = picture;
        if (FPicturePosted)
            return;
        FPicturePosted = true;
    }
    std::weak_ptr<TDVDPlayer*> self = FSelf;
    PostToGuiThread([self] {
        auto p = self.lock();
        if (!p || !*p)
            return;
        TDVDPlayer* player = *p;
        QImage picture;
        {
            std::lock_guard lock(player->FPictureMutex);
            // The picture is taken and the flag cleared under one lock, so a picture that arrives
            // afterwards posts a new call and is not left waiting.
            picture = std::move(player->FPendingPicture);
            player->FPicturePosted = false;
        }
        if (player->FVideo)
            player->FVideo->SetPicture(picture);
    });
}

// --- Calls from the GUI thread ----------------------------------------------------------

bool TDVDPlayer::Call(std::function<void(TDVDEngine&)> fn) {
    struct TDone {
        std::mutex Mutex;
        std::condition_variable Cv;
        bool Ran = false;
    };
    // Shared with the queued closure, since a call that timed out stays in the queue and may still
    // run after this function has returned. For the same reason closures must not refer to the
    // caller's locals.
    auto done = std::make_shared<TDone>();
    {
        std::lock_guard lock(FMutex);
        FCalls.push_back([fn = std::move(fn), done](TDVDEngine& engine) {
            fn(engine);
            std::lock_guard lock(done->Mutex);
            done->Ran = true;
            done->Cv.notify_all();
        });
    }
    FWake.notify_all();
    // An engine stuck in the library (a drive that does not answer) leaves the caller
    // after the bound, in real time.
    std::unique_lock lock(done->Mutex);
    return done->Cv.wait_for(lock, std::chrono::milliseconds(kCommandTimeoutMs), [&] { return done->Ran; });
}

bool TDVDPlayer::Command(std::function<bool(TDVDEngine&)> fn) {
    // Holds the engine's answer and its count of started commands, both taken in the engine thread
    // right after fn, so that the count belongs to this command.
    auto result = std::make_shared<std::pair<bool, std::uint64_t>>(false, 0);
    if (!Call([fn = std::move(fn), result](TDVDEngine& e) {
            result->first = fn(e);
            result->second = e.CommandsStarted();
        }))
        return false;
    // A refused command leaves the earlier target in place, so WaitForCommand still waits for the
    // last accepted one.
    if (result->first)
        FWaitFor = result->second;
    return result->first;
}

// Returns true at once when the arrived count has reached the target. With FWaitFor 7 and FArrived
// 5 it waits for two more arrivals, or returns false at the timeout.
bool TDVDPlayer::WaitForCommand() {
    // Bounded by the runtime's clock; each round also gives the engine a moment of real time.
    const std::uint64_t start = GetTickCount64();
    while (FArrived < FWaitFor) {
        if (GetTickCount64() - start >= kCommandTimeoutMs)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Sleep(kWaitStepMs);
    }
    return true;
}

// The volume's numbers and chapter counts are kept here, as the disc was read when it was
// rendered, so that they are answered at once whatever the engine is busy with.
TDVDRenderStatus TDVDPlayer::RenderDvdVideoVolume(const QString& location) {
    struct TRendered {
        TDVDRenderStatus Status;
        TDVDVolumeInfo Volume;
    };
    auto rendered = std::make_shared<TRendered>();
    const QString devDir = FDevDir;
    const bool ran = Call([this, rendered, location, devDir](TDVDEngine& e) {
        // The old disc is closed before the output may be replaced, and the new one is opened
        // after that, so it starts with the new output.
        e.Close();
        ReopenOutput(e);
        rendered->Status = e.Open(location, devDir);
        rendered->Volume = e.VolumeInfo();
        // Rearms the ejection check, which would otherwise stay silent after the previous disc was
        // taken out.
        FDiscPresent = true;
    });
    // With a target of 0 WaitForCommand returns at once until a new command is accepted, and
    // without FVolume a failed render cannot answer with the previous disc's numbers.
    FWaitFor = 0;
    FVolume.reset();
    if (!ran) {
        // The engine did not answer in time; the caller gets a failed status, as the block may
        // still be written by the late call.
        TDVDRenderStatus status;
        status.VolumeUnknown = true;
        return status;
    }
    if (rendered->Status.Ok())
        FVolume = rendered->Volume;
    return rendered->Status;
}

bool TDVDPlayer::Run() {
    return Command([](TDVDEngine& e) { return e.Run(); });
}
bool TDVDPlayer::Pause() {
    return Command([](TDVDEngine& e) { return e.Pause(); });
}
bool TDVDPlayer::Stop() {
    return Command([](TDVDEngine& e) { return e.Stop(); });
}
bool TDVDPlayer::PlayForwards(double speed) {
    return Command([speed](TDVDEngine& e) { return e.Scan(speed); });
}
bool TDVDPlayer::PlayBackwards(double speed) {
    // The engine has one scan call for both directions: a speed of 2.0 here becomes -2.0.
    return Command([speed](TDVDEngine& e) { return e.Scan(-speed); });
}
bool TDVDPlayer::PlayNextChapter() {
    return Command([](TDVDEngine& e) { return e.NextChapter(); });
}
bool TDVDPlayer::PlayPrevChapter() {
    return Command([](TDVDEngine& e) { return e.PrevChapter(); });
}
bool TDVDPlayer::ReplayChapter() {
    return Command([](TDVDEngine& e) { return e.ReplayChapter(); });
}
bool TDVDPlayer::Resume() {
    return Command([](TDVDEngine& e) { return e.Resume(); });
}
bool TDVDPlayer::ReturnFromSubmenu() {
    return Command([](TDVDEngine& e) { return e.ReturnFromSubmenu(); });
}
bool TDVDPlayer::PlayAtTime(const TDVDTime& time) {
    return Command([time](TDVDEngine& e) { return e.PlayAtTime(time); });
}
bool TDVDPlayer::PlayChapterInTitle(int title, int chapter) {
    return Command([title, chapter](TDVDEngine& e) { return e.PlayChapterInTitle(title, chapter); });
}
bool TDVDPlayer::ShowMenu(TDVDMenuID menu) {
    return Command([menu](TDVDEngine& e) { return e.ShowMenu(menu); });
}
bool TDVDPlayer::SelectAtPosition(QPoint p) {
    if (!FVideo)
        return false;
    // The point is mapped here because the widget belongs to the GUI thread; the engine gets plain
    // frame coordinates.
    const QPoint frame = FVideo->MapToFrame(p);
    return Command([frame](TDVDEngine& e) { return e.SelectAt(frame); });
}
bool TDVDPlayer::ActivateAtPosition(QPoint p) {
    if (!FVideo)
        return false;
    const QPoint frame = FVideo->MapToFrame(p);
    return Command([frame](TDVDEngine& e) { return e.ActivateAt(frame); });
}
bool TDVDPlayer::SelectAudioStream(int stream) {
    return Command([stream](TDVDEngine& e) { return e.SelectAudioStream(stream); });
}

// Runs a query in the engine thread and copies its value to out only on success, so a timeout or a
// refusal leaves the caller's variable untouched.
template <class T> bool TDVDPlayer::Ask(std::function<bool(TDVDEngine&, T&)> fn, T& out) {
    auto result = std::make_shared<std::pair<bool, T>>(false, T{});
    if (!Call([fn = std::move(fn), result](TDVDEngine& e) { result->first = fn(e, result->second); }) ||
        !result->first)
        return false;
    out = result->second;
    return true;
}

QString TDVDPlayer::GetDVDDirectory() {
    QString out;
    // The comma expression assigns the value and then yields true, so the result stays empty only
    // when the call did not run in time.
    Ask<QString>([](TDVDEngine& e, QString& v) { return v = e.Directory(), true; }, out);
    return out;
}

QString TDVDPlayer::VolumeLabel() {
    QString out;
    Ask<QString>([](TDVDEngine& e, QString& v) { return v = e.Label(), true; }, out);
    return out;
}

bool TDVDPlayer::GetDVDVolumeInfo(TDVDVolumeInfo& info) {
    if (!FVolume)
        return false;
    info = *FVolume;
    return true;
}

bool TDVDPlayer::GetCurrentLocation(TDVDPlaybackLocation& location) {
    return Ask<TDVDPlaybackLocation>(
        [](TDVDEngine& e, TDVDPlaybackLocation& v) { return e.CurrentLocation(v); }, location);
}

bool TDVDPlayer::GetTotalTitleTime(TDVDTime& time) {
    return Ask<TDVDTime>([](TDVDEngine& e, TDVDTime& v) { return e.TotalTitleTime(v); }, time);
}

bool TDVDPlayer::GetNumberOfChapters(int title, int& chapters) {
    return FVolume && NumberOfChapters(*FVolume, title, chapters);
}

bool TDVDPlayer::GetCurrentUOPS(std::uint32_t& uops) {
    return Ask<std::uint32_t>([](TDVDEngine& e, std::uint32_t& v) { return e.CurrentUOPS(v); }, uops);
}

bool TDVDPlayer::GetCurrentAudio(int& streams, int& current) {
    // Ask carries a single value, so the two numbers travel as a pair, and both outputs stay
    // unchanged on failure.
    std::pair<int, int> v;
    if (!Ask<std::pair<int, int>>(
            [](TDVDEngine& e, std::pair<int, int>& r) { return e.CurrentAudio(r.first, r.second); }, v))
        return false;
    streams = v.first;
    current = v.second;
    return true;
}

bool TDVDPlayer::GetAudioLanguage(int stream, QString& language) {
    return Ask<QString>([stream](TDVDEngine& e, QString& v) { return e.AudioLanguage(stream, v); }, language);
}

QWidget* TDVDPlayer::VideoWindow() {
    return FVideo;
}
