/*
 * Plays the part of a DVD player from public fields that a test sets and reads. Most calls format
 * themselves into one line of text and pass it to Answer, which logs it and decides whether it is
 * refused. Queries with an output parameter then copy the scripted value out, and leave the
 * caller's variable untouched when they fail. No call raises an event by itself: a test that
 * expects one must send it through Fire.
 */
#include "support/FakeDVDNavigator.h"

#include "platform/dvd/DVDVideoWindow.h"

TFakeDVDNavigator::TFakeDVDNavigator() : FVideo(std::make_unique<TDVDVideoWindow>()) {}

// Defaulted here because the header only declares TDVDVideoWindow, and unique_ptr needs the whole
// type to delete it.
TFakeDVDNavigator::~TFakeDVDNavigator() = default;

bool TFakeDVDNavigator::Answer(const QString& call) {
    Calls << call;
    // Only the text before the first blank is looked up: "PlayForwards" in Refused stops
    // "PlayForwards 2.0", while an entry with arguments matches nothing. Refused calls are logged
    // too.
    return !Refused.contains(call.section(QLatin1Char(' '), 0, 0));
}

void TFakeDVDNavigator::Fire(const TDVDEvent& e) {
    // The handler runs inside this call; with none set the event is dropped.
    if (OnEvent)
        OnEvent(e);
}

TDVDRenderStatus TFakeDVDNavigator::RenderDvdVideoVolume(const QString& location) {
    // Refused has no effect here: the outcome, failure included, is what Render holds.
    Calls << QStringLiteral("RenderDvdVideoVolume ") + location;
    return Render;
}

bool TFakeDVDNavigator::PlayForwards(double speed) {
    // The fixed single decimal makes a speed of 2 read "2.0" in the log.
    return Answer(QStringLiteral("PlayForwards %1").arg(speed, 0, 'f', 1));
}

bool TFakeDVDNavigator::PlayBackwards(double speed) {
    return Answer(QStringLiteral("PlayBackwards %1").arg(speed, 0, 'f', 1));
}

bool TFakeDVDNavigator::PlayAtTime(const TDVDTime& t) {
    // Only minutes and seconds are padded to two digits, so frame 1 ends the text as ".1".
    return Answer(QStringLiteral("PlayAtTime %1:%2:%3.%4")
                      .arg(t.Hours)
                      .arg(t.Minutes, 2, 10, QLatin1Char('0'))
                      .arg(t.Seconds, 2, 10, QLatin1Char('0'))
                      .arg(t.Frames));
}

bool TFakeDVDNavigator::PlayChapterInTitle(int title, int chapter) {
    return Answer(QStringLiteral("PlayChapterInTitle %1 %2").arg(title).arg(chapter));
}

bool TFakeDVDNavigator::ShowMenu(TDVDMenuID menu) {
    return Answer(QStringLiteral("ShowMenu %1").arg(int(menu)));
}

bool TFakeDVDNavigator::SelectAtPosition(QPoint p) {
    return Answer(QStringLiteral("SelectAtPosition %1,%2").arg(p.x()).arg(p.y()));
}

bool TFakeDVDNavigator::ActivateAtPosition(QPoint p) {
    return Answer(QStringLiteral("ActivateAtPosition %1,%2").arg(p.x()).arg(p.y()));
}

bool TFakeDVDNavigator::SelectAudioStream(int stream) {
    return Answer(QStringLiteral("SelectAudioStream %1").arg(stream));
}

bool TFakeDVDNavigator::WaitForCommand() {
    Calls << QStringLiteral("WaitForCommand");
    // Also outside Refused; a command that does not arrive is scripted with CommandsComplete.
    return CommandsComplete;
}

QString TFakeDVDNavigator::GetDVDDirectory() {
    return Directory;
}
QString TFakeDVDNavigator::VolumeLabel() {
    return Label;
}

bool TFakeDVDNavigator::GetDVDVolumeInfo(TDVDVolumeInfo& info) {
    if (!Answer(QStringLiteral("GetDVDVolumeInfo")))
        return false;
    info = Volume;
    return true;
}

bool TFakeDVDNavigator::GetCurrentLocation(TDVDPlaybackLocation& location) {
    if (!Answer(QStringLiteral("GetCurrentLocation")))
        return false;
    location = Location;
    return true;
}

bool TFakeDVDNavigator::GetTotalTitleTime(TDVDTime& time) {
    if (!Answer(QStringLiteral("GetTotalTitleTime")))
        return false;
    time = TotalTime;
    return true;
}

bool TFakeDVDNavigator::GetNumberOfChapters(int title, int& chapters) {
    // Goes round Answer, so Refused still applies but the query leaves no entry in Calls.
    const auto it = Chapters.find(title);
    if (Refused.contains(QStringLiteral("GetNumberOfChapters")) || it == Chapters.end())
        return false;
    chapters = it->second;
    return true;
}

bool TFakeDVDNavigator::GetCurrentUOPS(std::uint32_t& uops) {
    if (!Answer(QStringLiteral("GetCurrentUOPS")))
        return false;
    uops = Uops;
    return true;
}

bool TFakeDVDNavigator::GetCurrentAudio(int& streams, int& current) {
    if (!Answer(QStringLiteral("GetCurrentAudio")))
        return false;
    streams = AudioStreams;
    current = CurrentAudio;
    return true;
}

bool TFakeDVDNavigator::GetAudioLanguage(int stream, QString& language) {
    // Not logged either. Streams count from 0, and one past the end of Languages fails even when
    // AudioStreams claims more.
    if (Refused.contains(QStringLiteral("GetAudioLanguage")) || stream < 0 || stream >= int(Languages.size()))
        return false;
    language = Languages[std::size_t(stream)];
    return true;
}

QWidget* TFakeDVDNavigator::VideoWindow() {
    return FVideo.get();
}
