#pragma once
// The DVD navigator over libdvdnav: the engine (DVDEngine.h) runs in a thread of its own,
// because the library is not thread-safe every call is carried over to that thread, and
// the engine's events and pictures come back to the GUI thread as queued calls. A call
// the engine does not answer within 5 s counts as refused.

#include "platform/dvd/DVDNavigator.h"
#include "platform/dvd/DVDVideoWindow.h"

#include <QImage>
#include <QPointer>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class TDVDEngine;
class TWaveOutDevice;

class TDVDPlayer : public TDVDNavigator {
public:
    // devDir: where the default drive is looked for.
    explicit TDVDPlayer(const QString& devDir = QStringLiteral("/dev"));
    ~TDVDPlayer() override;

    TDVDRenderStatus RenderDvdVideoVolume(const QString& location) override;
    bool Run() override;
    bool Pause() override;
    bool Stop() override;
    bool PlayForwards(double speed) override;
    bool PlayBackwards(double speed) override;
    bool PlayNextChapter() override;
    bool PlayPrevChapter() override;
    bool ReplayChapter() override;
    bool Resume() override;
    bool ReturnFromSubmenu() override;
    bool PlayAtTime(const TDVDTime& time) override;
    bool PlayChapterInTitle(int title, int chapter) override;
    bool ShowMenu(TDVDMenuID menu) override;
    bool SelectAtPosition(QPoint videoWindowPoint) override;
    bool ActivateAtPosition(QPoint videoWindowPoint) override;
    bool SelectAudioStream(int stream) override;
    bool WaitForCommand() override;
    QString GetDVDDirectory() override;
    QString VolumeLabel() override;
    bool GetDVDVolumeInfo(TDVDVolumeInfo& info) override;
    bool GetCurrentLocation(TDVDPlaybackLocation& location) override;
    bool GetTotalTitleTime(TDVDTime& time) override;
    bool GetNumberOfChapters(int title, int& chapters) override;
    bool GetCurrentUOPS(std::uint32_t& uops) override;
    bool GetCurrentAudio(int& streams, int& current) override;
    bool GetAudioLanguage(int stream, QString& language) override;
    QWidget* VideoWindow() override;

    // How many blocks the engine has read from the disc: a watcher sees it at work while it
    // reads ahead (it starts a disc, or catches up) before it has sound to give.
    std::uint64_t BlocksRead() const { return FBlocksRead; }

    // How long a call waits for the engine.
    static constexpr unsigned kCommandTimeoutMs = 5000;

private:
    // Runs fn in the engine thread and waits for it (bounded); false when it did not run.
    bool Call(std::function<void(TDVDEngine&)> fn);
    // A call that returns whether the engine accepted; a position command also marks
    // the command that WaitForCommand waits for.
    bool Command(std::function<bool(TDVDEngine&)> fn);
    template <class T> bool Ask(std::function<bool(TDVDEngine&, T&)> fn, T& out);
    void Loop();
    void PollDrive(TDVDEngine& engine);
    void ReopenOutput(TDVDEngine& engine); // in the engine thread
    void Deliver(const TDVDEvent& e);
    void DeliverPicture(const QImage& picture);

    QString FDevDir;
    std::unique_ptr<TWaveOutDevice> FOutput; // replaced under FMutex, in the engine thread
    std::unique_ptr<TDVDEngine> FEngine;
    QPointer<TDVDVideoWindow> FVideo; // a window it was moved into may delete it first
    std::shared_ptr<TDVDPlayer*> FSelf;

    std::mutex FMutex;
    std::condition_variable FWake;
    std::deque<std::function<void(TDVDEngine&)>> FCalls;
    std::atomic<bool> FQuit{false};
    std::atomic<std::uint64_t> FStarted{0}, FArrived{0}, FBlocksRead{0};
    std::uint64_t FWaitFor = 0;
    std::mutex FPictureMutex;
    QImage FPendingPicture;
    bool FPicturePosted = false;
    bool FDiscPresent = true;              // in the engine thread
    std::optional<TDVDVolumeInfo> FVolume; // of the disc rendered, in the GUI thread
    std::uint64_t FNextPoll = 0;
    std::thread FThread;
};
