#include "platform/dvd/DVDEngine.h"

#include "platform/dvd/UserOps.h"
#include "platform/mmsystem/PlaybackMix.h"
#include "platform/mmsystem/WaveDevice.h"
#include "platform/runtime/Clock.h"

#include <QFile>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <dvdnav/dvdnav.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

constexpr std::int64_t kTicksPerMs = 90;
constexpr std::int64_t kReadAhead = 500 * kTicksPerMs;  // decoded ahead of the clock
constexpr std::int64_t kSoundAhead = 200 * kTicksPerMs; // written ahead to the outputs
// How far the pictures may be decoded ahead while the sound is read up to kReadAhead.
constexpr std::int64_t kPicturesAhead = 1500 * kTicksPerMs;
constexpr std::int64_t kOutputLate = 1000 * kTicksPerMs;
constexpr std::int64_t kLeavingAtMost = 1000 * kTicksPerMs;
constexpr std::uint64_t kScanStepMs = 500;
constexpr int kIdleMs = 10;

void Quiet(void*, dvdnav_logger_level_t, const char*, va_list) {}

bool Ok(dvdnav_status_t s) {
    return s == DVDNAV_STATUS_OK;
}

} // namespace

TDVDEngine::TDVDEngine(TWaveOutDevice* output) : FOutput(output) {}

TDVDEngine::~TDVDEngine() {
    Close();
}

// --- Opening ----------------------------------------------------------------------------

TDVDRenderStatus TDVDEngine::Open(const QString& location, const QString& devDir) {
    Close();
    TDVDRenderStatus status;
    FSource = ResolveDVDLocation(location, devDir, status);
    if (!status.Ok())
        return status;
    if (!ReadDVDVolume(FSource.Path, FVolume, FLabel)) {
        // A drive without a disc is an unknown volume; a named place that holds no
        // DVD-Video an invalid one.
        (location.isEmpty() ? status.VolumeUnknown : status.VolumeInvalid) = true;
        return status;
    }
    const dvdnav_logger_cb logger{Quiet};
    if (!Ok(dvdnav_open2(&FNav, nullptr, &logger, QFile::encodeName(FSource.Path).constData()))) {
        FNav = nullptr;
        (location.isEmpty() ? status.VolumeUnknown : status.VolumeInvalid) = true;
        return status;
    }
    // Time search works across cells only with PGC-based positioning.
    dvdnav_set_PGC_positioning_flag(FNav, 1);
    dvdnav_set_readahead_flag(FNav, 1);
    status.OverlayStatus = 0;
    status.StreamsRequested = 3;
    for (AVCodecID id : {AV_CODEC_ID_MPEG2VIDEO, AV_CODEC_ID_AC3, AV_CODEC_ID_DVD_SUBTITLE})
        status.StreamsFailed += avcodec_find_decoder(id) ? 0 : 1;
    try {
        FVideo = std::make_unique<TDVDVideoDecoder>();
        FSpu = std::make_unique<TDVDSubpictureDecoder>();
    } catch (const EDVDDecodeError&) {
        status.StreamsFailed = std::max(status.StreamsFailed, 1);
    }
    FState = TState::Stopped;
    FSynthesisedFirstPlay = false;
    return status;
}

void TDVDEngine::Close() {
    Halt(false);
    if (FNav)
        dvdnav_close(FNav);
    FNav = nullptr;
    FVideo.reset();
    FAudio.reset();
    FSpu.reset();
    FDomain.reset();
    FUops.reset();
    FTitle = FChapter = FReadTitle = FReadChapter = 0;
    FAudioChoice = -1;
    FTitleAudioOf = 0;
    FTitleAudio = {};
}

// --- Events -----------------------------------------------------------------------------

void TDVDEngine::Emit(const TDVDEvent& e) {
    if (OnEvent)
        OnEvent(e);
}

void TDVDEngine::EmitDomain(TDVDDomain d) {
    if (FDomain == d)
        return;
    FDomain = d;
    Emit(TDVDEvent::OfDomain(d));
}

void TDVDEngine::Fail(TDVDError error) {
    Emit(TDVDEvent::OfError(error));
    // A fatal error ends the playback, so that the window resets instead of waiting.
    Halt(true);
}

// Stops presenting; the navigator starts from the beginning at the next Run.
void TDVDEngine::Halt(bool emitStop) {
    const bool wasPlaying = FState != TState::Stopped;
    FState = TState::Stopped;
    FStill = false;
    FEnding = false;
    FPictures.clear();
    ClearSounds();
    FLeavingAudio.reset();
    FPicturesUntil = FSoundUntil = FFirstAt = -1;
    FHasSound = false;
    FClockRunning = false;
    FSubpicture.reset();
    FHighlightArea.reset();
    FLastSecond = -1;
    FLastVobuEnd = -1;
    if (wasPlaying) {
        TPlaybackMix::Instance().Rewind();
        if (FOutput)
            FOutput->Flush();
    }
    if (FNav && wasPlaying)
        dvdnav_stop(FNav);
    if (emitStop && FNav) {
        EmitDomain(TDVDDomain::Stop);
        FTitle = FChapter = FReadTitle = FReadChapter = 0;
    }
    FSynthesisedFirstPlay = false;
}

// --- Media control ----------------------------------------------------------------------

bool TDVDEngine::Run() {
    if (!FNav)
        return false;
    if (FState == TState::Paused) {
        FClockTick = GetTickCount64();
        if (FOutput)
            FOutput->Restart();
    } else if (FState == TState::Scanning) {
        Jumped();
    }
    if (FState == TState::Stopped && !FSynthesisedFirstPlay) {
        // Discs begin in the first-play domain; libdvdnav does not show it, so say it here.
        FSynthesisedFirstPlay = true;
        FDomain.reset();
        EmitDomain(TDVDDomain::FirstPlay);
    }
    const bool starting = FState == TState::Stopped;
    FState = TState::Running;
    FSpeed = 1.0;
    // The navigator's machine starts with the first block: read up to the first unit, so
    // that commands given at once find it running.
    for (int i = 0; starting && i < 1024 && FState == TState::Running && FLastVobuEnd < 0 && !FStill; ++i)
        ReadBlock();
    return true;
}

bool TDVDEngine::Pause() {
    if (!FNav || FState == TState::Stopped)
        return false;
    if (FState == TState::Running) {
        FClockAt = Now();
        TPlaybackMix::Instance().Rewind();
        if (FOutput)
            FOutput->Pause();
    }
    FState = TState::Paused;
    return true;
}

bool TDVDEngine::Stop() {
    if (!FNav)
        return false;
    Halt(false);
    return true;
}

bool TDVDEngine::Scan(double speed) {
    if (!FNav || FState == TState::Stopped || std::abs(speed) < 1.0)
        return false;
    if (speed == 1.0)
        return Run();
    if (FState == TState::Paused && FOutput)
        FOutput->Restart();
    FState = TState::Scanning;
    FSpeed = speed;
    ClearSounds();
    TPlaybackMix::Instance().Rewind();
    if (FOutput)
        FOutput->Flush();
    FNextScanTick = GetTickCount64();
    return true;
}

// --- Navigation -------------------------------------------------------------------------

// A command that moves the position: what was queued is dropped and the clock starts
// again at the new position.
void TDVDEngine::Jumped() {
    FPictures.clear();
    ClearSounds();
    FPicturesUntil = FSoundUntil = FFirstAt = -1;
    FClockRunning = false;
    FStill = false;
    FEnding = false;
    FLastVobuEnd = -1;
    if (FVideo)
        FVideo->Reset();
    if (FAudio)
        FAudio->Reset();
    FLeavingAudio.reset();
    TPlaybackMix::Instance().Rewind();
    if (FOutput && FState != TState::Paused)
        FOutput->Flush();
}

bool TDVDEngine::Started(bool accepted) {
    if (!accepted)
        return false;
    ++FStarted;
    Jumped();
    return true;
}

// The chapter commands count from the chapter on the screen. The navigator reads half a
// second ahead and counts from where it reads: past a chapter's end it would skip one.
bool TDVDEngine::ChapterCommand(int step, dvdnav_status_t (*search)(dvdnav_t*)) {
    if (!FNav)
        return false;
    int parts = 0;
    const int target = FChapter + step;
    if (FInTitle && FTitle > 0 && FChapter > 0 && (FReadTitle != FTitle || FReadChapter != FChapter) &&
        NumberOfChapters(FTitle, parts) && target >= 1 && target <= parts)
        return Started(Ok(dvdnav_part_play(FNav, FTitle, target)));
    return Started(Ok(search(FNav)));
}
bool TDVDEngine::NextChapter() {
    return ChapterCommand(1, dvdnav_next_pg_search);
}
bool TDVDEngine::PrevChapter() {
    return ChapterCommand(-1, dvdnav_prev_pg_search);
}
bool TDVDEngine::ReplayChapter() {
    return ChapterCommand(0, dvdnav_top_pg_search);
}

bool TDVDEngine::Resume() {
    // Escape resumes only from a menu; in a title it would call the root menu.
    if (!FNav || dvdnav_is_domain_vts(FNav))
        return false;
    return Started(Ok(dvdnav_menu_call(FNav, DVD_MENU_Escape)));
}

bool TDVDEngine::ReturnFromSubmenu() {
    return FNav && Started(Ok(dvdnav_go_up(FNav)));
}

bool TDVDEngine::PlayAtTime(const TDVDTime& time) {
    if (!FNav || !dvdnav_is_domain_vts(FNav))
        return false;
    return Started(Ok(dvdnav_time_search(FNav, std::uint64_t(time.TotalSeconds()) * 90000)));
}

bool TDVDEngine::PlayChapterInTitle(int title, int chapter) {
    return FNav && Started(Ok(dvdnav_part_play(FNav, title, chapter)));
}

bool TDVDEngine::ShowMenu(TDVDMenuID menu) {
    return FNav && Started(Ok(dvdnav_menu_call(FNav, DVDMenuID_t(int(menu)))));
}

bool TDVDEngine::SelectAt(QPoint p) {
    pci_t* pci = FNav ? dvdnav_get_current_nav_pci(FNav) : nullptr;
    if (!pci || !Ok(dvdnav_mouse_select(FNav, pci, p.x(), p.y())))
        return false;
    // A still menu reads no more blocks, so its highlight event would not come.
    UpdateHighlight();
    return true;
}

// The area and colours of the highlighted button.
void TDVDEngine::UpdateHighlight() {
    std::int32_t button = 0;
    pci_t* pci = dvdnav_get_current_nav_pci(FNav);
    dvdnav_highlight_area_t area{};
    FHighlightArea.reset();
    if (pci && Ok(dvdnav_get_current_highlight(FNav, &button)) && button > 0 &&
        Ok(dvdnav_get_highlight_area(pci, button, 0, &area))) {
        FHighlightArea = QRect(QPoint(area.sx, area.sy), QPoint(area.ex, area.ey));
        FHighlightPalette = area.palette;
    }
    Recompose();
}

bool TDVDEngine::ActivateAt(QPoint p) {
    pci_t* pci = FNav ? dvdnav_get_current_nav_pci(FNav) : nullptr;
    return pci && Started(Ok(dvdnav_mouse_activate(FNav, pci, p.x(), p.y())));
}

bool TDVDEngine::SelectAudioStream(int stream) {
    int count = 0, current = 0;
    if (!CurrentAudio(count, current) || stream < 0 || stream >= count)
        return false;
    TDVDStreamKind kind = TDVDStreamKind::Video, leftKind = TDVDStreamKind::Video;
    int number = -1, left = -1;
    const bool playing = FAudio && ChosenAudio(leftKind, left);
    FAudioChoice = stream;
    // The stream being played, chosen again, plays on as it was.
    if (playing && ChosenAudio(kind, number) && number == left && kind == leftKind)
        return true;
    FLeavingAudio.reset();
    if (playing && FSoundUntil >= 0) {
        FLeavingAudio = std::move(FAudio);
        FLeavingNumber = left;
        FLeavingUntil = FSoundUntil + kLeavingAtMost;
    }
    FAudio.reset();
    return true;
}

const std::array<int, 8>* TDVDEngine::TitleAudioNumbers() {
    std::int32_t title = 0, pgcn = 0, pgn = 0;
    if (!FNav || !dvdnav_is_domain_vts(FNav) || !Ok(dvdnav_current_title_program(FNav, &title, &pgcn, &pgn)))
        return nullptr;
    if (title != FTitleAudioOf) {
        FTitleAudioOf = title;
        if (!ReadDVDTitleAudio(FSource.Path, title, FTitleAudio))
            FTitleAudio = {};
    }
    return pgcn >= 1 && pgcn <= int(FTitleAudio.Numbers.size()) ? &FTitleAudio.Numbers[std::size_t(pgcn - 1)]
                                                                : nullptr;
}

bool TDVDEngine::ChosenAudio(TDVDStreamKind& kind, int& number) {
    const int logical =
        FAudioChoice >= 0 ? FAudioChoice : std::max<int>(0, dvdnav_get_active_audio_stream(FNav));
    // In a title, the title set says which stream of which kind a logical one is: the
    // navigator's own lookup knows the numbers alone, and AC-3 0 and MPEG audio 0 are two.
    if (const std::array<int, 8>* numbers = TitleAudioNumbers(); numbers && logical < 8) {
        number = (*numbers)[std::size_t(logical)];
        kind = std::size_t(logical) < FTitleAudio.Kinds.size() ? FTitleAudio.Kinds[std::size_t(logical)]
                                                               : TDVDStreamKind::Video;
        return number >= 0;
    }
    kind = TDVDStreamKind::Video;
    for (int p = 0; p < 8; ++p)
        if (dvdnav_get_audio_logical_stream(FNav, std::uint8_t(p)) == logical) {
            number = p;
            return true;
        }
    return false;
}

// --- Information ------------------------------------------------------------------------

bool TDVDEngine::CurrentLocation(TDVDPlaybackLocation& location) {
    if (!FNav || !dvdnav_is_domain_vts(FNav) || FTitle <= 0)
        return false;
    location.Title = FTitle;
    location.Chapter = FChapter;
    location.Time = TDVDTime::FromSeconds(FPresentedTitleTime / 90000);
    return true;
}

bool TDVDEngine::TotalTitleTime(TDVDTime& time) {
    std::int32_t title = 0, part = 0;
    if (!FNav || !Ok(dvdnav_current_title_info(FNav, &title, &part)) || title <= 0)
        return false;
    std::uint64_t duration = 0;
    if (!TitleDuration(title, duration))
        return false;
    time = TDVDTime::FromSeconds(std::int64_t((duration + 45000) / 90000));
    return true;
}

// The library reads as many chapters of a title as the disc's manager claims from its title
// set's list of them, past the list's end where the title set holds fewer (a disc made so
// crashed it): such a title is not described.
bool TDVDEngine::TitleDuration(int title, std::uint64_t& duration) const {
    std::int32_t claimed = 0;
    int held = 0;
    if (!Ok(dvdnav_get_number_of_parts(FNav, title, &claimed)) || !NumberOfChapters(title, held) ||
        claimed > held)
        return false;
    std::uint64_t* times = nullptr;
    const std::uint32_t parts = dvdnav_describe_title_chapters(FNav, title, &times, &duration);
    free(times);
    return parts > 0;
}

bool TDVDEngine::NumberOfChapters(int title, int& chapters) const {
    return FNav && ::NumberOfChapters(FVolume, title, chapters);
}

bool TDVDEngine::CurrentUOPS(std::uint32_t& uops) {
    if (!FNav)
        return false;
    uops = UOPMask(dvdnav_get_restrictions(FNav));
    return true;
}

bool TDVDEngine::CurrentAudio(int& streams, int& current) {
    if (!FNav)
        return false;
    // libdvdnav counts no streams: in a title its program chain lists them; elsewhere a
    // physical stream that maps to a logical one exists.
    streams = 0;
    if (const std::array<int, 8>* numbers = TitleAudioNumbers())
        streams = int(std::count_if(numbers->begin(), numbers->end(), [](int n) { return n >= 0; }));
    else
        for (int p = 0; p < 8; ++p)
            if (dvdnav_get_audio_logical_stream(FNav, std::uint8_t(p)) >= 0)
                ++streams;
    current = FAudioChoice >= 0 ? FAudioChoice : std::max<int>(0, dvdnav_get_active_audio_stream(FNav));
    return true;
}

bool TDVDEngine::AudioLanguage(int stream, QString& language) {
    int count = 0, current = 0;
    if (!CurrentAudio(count, current) || stream < 0 || stream >= count)
        return false;
    const std::uint16_t code = dvdnav_audio_stream_to_lang(FNav, std::uint8_t(stream));
    language.clear();
    if (code != 0xFFFF && code != 0)
        language = QString(QChar(code >> 8)) + QChar(code & 0xFF);
    return true;
}

// --- The engine's step ------------------------------------------------------------------

std::int64_t TDVDEngine::Now() const {
    if (!FClockRunning)
        return 0;
    if (FState != TState::Running)
        return FClockAt;
    return FClockAt + std::int64_t(GetTickCount64() - FClockTick) * kTicksPerMs;
}

void TDVDEngine::Decoded(std::int64_t at) {
    if (!FClockRunning && (FFirstAt < 0 || at < FFirstAt))
        FFirstAt = at;
}

// The clock starts once what comes first has been decoded with enough after it: sound
// kReadAhead on (or, where none comes, pictures kPicturesAhead on), so that nothing is due
// before it was read. A place that ends or stands still before starts it at once.
void TDVDEngine::StartClockWhenReady() {
    if (FClockRunning || FFirstAt < 0)
        return;
    if (FSoundUntil >= FFirstAt + kReadAhead || FPicturesUntil >= FFirstAt + kPicturesAhead || FEnding ||
        FStill)
        StartClock(FFirstAt);
}

void TDVDEngine::StartClock(std::int64_t at) {
    FClockRunning = true;
    FClockAt = at;
    FClockTick = GetTickCount64();
}

int TDVDEngine::Step() {
    if (!FNav || FState == TState::Stopped || FState == TState::Paused)
        return kIdleMs;
    if (FState == TState::Scanning) {
        const std::uint64_t tick = GetTickCount64();
        if (tick >= FNextScanTick) {
            FNextScanTick = tick + kScanStepMs;
            std::uint64_t duration = 0;
            std::int32_t title = 0, part = 0;
            if (Ok(dvdnav_current_title_info(FNav, &title, &part)) && title > 0) {
                TitleDuration(title, duration);
                const std::int64_t step = std::llround(FSpeed * double(kScanStepMs) * kTicksPerMs);
                const std::int64_t last = std::max<std::int64_t>(0, std::int64_t(duration) - 45000);
                const std::int64_t target = std::clamp<std::int64_t>(FPresentedTitleTime + step, 0, last);
                if (FSpeed > 0 && FPresentedTitleTime >= last) {
                    // Forwards past the title's last moment: it plays out (and what follows
                    // it plays) at normal speed.
                    FState = TState::Running;
                    FSpeed = 1.0;
                    return 0;
                }
                if (Ok(dvdnav_time_search(FNav, std::uint64_t(target)))) {
                    Jumped();
                    FScanShow = true;
                    FPresentedTitleTime = target;
                }
            }
        }
        if (FEnding) {
            Halt(true);
            return kIdleMs;
        }
        if (!FScanShow)
            return int(std::min<std::uint64_t>(FNextScanTick - std::min(tick, FNextScanTick), kIdleMs));
        ReadBlock();
        return 0;
    }
    StartClockWhenReady();
    Present();
    if (FState != TState::Running)
        return 0;
    if (FEnding) {
        if (FPictures.empty() && FSounds.empty())
            Halt(true);
        return kIdleMs / 2;
    }
    if (FStill) {
        if (FStillUntil == 0 || GetTickCount64() < FStillUntil)
            return kIdleMs;
        FStill = false;
        dvdnav_still_skip(FNav);
    }
    if (!FClockRunning || ReadingBehind()) {
        ReadBlock();
        return 0;
    }
    return kIdleMs / 2;
}

// The packs carry the pictures ahead of their sound, on some discs by most of a second:
// read until the pictures alone were kReadAhead ahead of the clock, the sound came after
// it was due and the outputs heard a gap. Where the place played has sound, the reading
// goes on until the sound is as far ahead, and the pictures as far as kPicturesAhead.
bool TDVDEngine::ReadingBehind() const {
    const std::int64_t due = Now() + kReadAhead;
    if (std::max(FPicturesUntil, FSoundUntil) < due)
        return true;
    return FHasSound && FSoundUntil < due && FPicturesUntil < Now() + kPicturesAhead;
}

void TDVDEngine::ReadBlock() {
    std::uint8_t block[DVD_VIDEO_LB_LEN];
    std::int32_t event = 0, length = 0;
    if (!Ok(dvdnav_get_next_block(FNav, block, &event, &length))) {
        Fail(TDVDError::Unexpected);
        return;
    }
    ++FBlocksRead;
    try {
        switch (event) {
        case DVDNAV_BLOCK_OK:
            Demux(block);
            break;
        case DVDNAV_NAV_PACKET:
            OnNavPacket();
            break;
        case DVDNAV_STILL_FRAME: {
            const auto* still = reinterpret_cast<const dvdnav_still_event_t*>(block);
            std::optional<TDVDPicture> last;
            if (FVideo)
                FVideo->Drain([&](TDVDPicture&& p) { last = std::move(p); });
            if (last)
                Show(last->Image());
            UpdateHighlight();
            FStill = true;
            FStillUntil = still->length >= 0xFF ? 0 : GetTickCount64() + std::uint64_t(still->length) * 1000;
            break;
        }
        case DVDNAV_WAIT:
            dvdnav_wait_skip(FNav);
            break;
        case DVDNAV_HOP_CHANNEL:
            Jumped();
            break;
        case DVDNAV_SPU_CLUT_CHANGE: {
            std::array<std::uint32_t, 16> clut{};
            std::memcpy(clut.data(), block, sizeof clut);
            if (FSpu)
                FSpu->SetPalette(clut);
            break;
        }
        case DVDNAV_HIGHLIGHT:
            UpdateHighlight();
            break;
        case DVDNAV_VTS_CHANGE:
        case DVDNAV_CELL_CHANGE:
            FollowPosition();
            break;
        case DVDNAV_STOP:
            // What was read still plays out before the stop is reported.
            FEnding = true;
            return;
        default:
            break;
        }
    } catch (const EDVDDecodeError&) {
        Fail(TDVDError::Unexpected);
    }
}

// Reports the domain, title, chapter and permitted operations where they changed.
void TDVDEngine::FollowPosition() {
    if (dvdnav_is_domain_vts(FNav))
        EmitDomain(TDVDDomain::Title);
    else if (dvdnav_is_domain_vmgm(FNav))
        EmitDomain(TDVDDomain::VideoManagerMenu);
    else if (dvdnav_is_domain_vtsm(FNav))
        EmitDomain(TDVDDomain::VideoTitleSetMenu);
    FInTitle = dvdnav_is_domain_vts(FNav);
    std::int32_t title = 0, part = 0;
    if (FInTitle && Ok(dvdnav_current_title_info(FNav, &title, &part)) && title > 0) {
        FReadTitle = title;
        FReadChapter = part;
    }
    const std::uint32_t uops = UOPMask(dvdnav_get_restrictions(FNav));
    if (FUops != uops) {
        FUops = uops;
        Emit(TDVDEvent::OfValue(TDVDEventKind::ValidUOPSChange, uops));
    }
}

void TDVDEngine::OnNavPacket() {
    pci_t* pci = dvdnav_get_current_nav_pci(FNav);
    if (pci) {
        const std::int64_t start = pci->pci_gi.vobu_s_ptm, end = pci->pci_gi.vobu_e_ptm;
        // The stream time goes on where the last unit ended, whatever the stamps say.
        if (FLastVobuEnd < 0)
            FPtsOffset = (FClockRunning ? Now() : 0) - start;
        else if (start + FPtsOffset != FLastVobuEnd)
            FPtsOffset = FLastVobuEnd - start;
        FVobuStart = start + FPtsOffset;
        FLastVobuEnd = end + FPtsOffset;
    }
    FVobuTitleTime = dvdnav_get_current_time(FNav);
    FollowPosition();
}

void TDVDEngine::Demux(const std::uint8_t* block) {
    TDVDStreamKind audioKind = TDVDStreamKind::Video;
    int audio = -1;
    if (!ChosenAudio(audioKind, audio))
        audio = -1;
    for (const TDVDPayload& p : SplitDVDPack(block, DVD_VIDEO_LB_LEN)) {
        if (p.Scrambled) {
            Fail(TDVDError::CopyProtectFail);
            return;
        }
        switch (p.Kind) {
        case TDVDStreamKind::Video:
            if (!FVideo)
                break;
            FVideo->Decode(p, [&](TDVDPicture&& picture) {
                const std::int64_t at = picture.Pts + FPtsOffset;
                const std::int64_t titleTime = FInTitle ? FVobuTitleTime + (at - FVobuStart) : -1;
                if (FState == TState::Scanning) {
                    if (FScanShow) {
                        FScanShow = false;
                        if (FInTitle)
                            PresentPosition(FReadTitle, FReadChapter, FPresentedTitleTime);
                        Show(picture.Image());
                    }
                    return;
                }
                Decoded(at);
                FPicturesUntil = at;
                FPictures.push_back({std::move(picture), at, titleTime, FReadTitle, FReadChapter});
            });
            break;
        case TDVDStreamKind::Subpicture:
            // Menus only: their buttons are drawn by the sub-picture stream.
            if (FSpu && !FInTitle && p.Number == 0)
                FSpu->Decode(p, [&](TDVDSubpicture&& s) {
                    FSubpicture = std::move(s);
                    Recompose();
                });
            break;
        default:
            if (FState == TState::Scanning)
                break;
            if (FLeavingAudio && p.Number == FLeavingNumber && p.Kind == FLeavingAudio->Kind()) {
                if (FSoundUntil >= FLeavingUntil)
                    FLeavingAudio.reset(); // the chosen stream has no sound here
                else
                    FLeavingAudio->Decode(p, [&](TDVDSound&& sound) {
                        QueueSound(std::move(sound.Samples), sound.Pts + FPtsOffset);
                    });
                break;
            }
            // Only the chosen stream reaches the decoder, whatever the others carry.
            if (p.Number != audio || (audioKind != TDVDStreamKind::Video && p.Kind != audioKind))
                break;
            if (!FAudio || FAudio->Kind() != p.Kind)
                FAudio = std::make_unique<TDVDAudioDecoder>(p.Kind);
            FAudio->Decode(p, [&](TDVDSound&& sound) {
                std::int64_t at = sound.Pts + FPtsOffset;
                if (FLeavingAudio && JoinChosenSound(sound.Samples, at))
                    FLeavingAudio.reset();
                QueueSound(std::move(sound.Samples), at);
            });
            break;
        }
        if (FState == TState::Stopped)
            return;
    }
}

void TDVDEngine::QueueSound(std::vector<std::int16_t>&& samples, std::int64_t at) {
    if (samples.empty())
        return;
    Decoded(at);
    FHasSound = true;
    FSounds.push_back({std::move(samples), at});
    FSoundUntil = EndOf(FSounds.back());
}

std::int64_t TDVDEngine::EndOf(const TQueuedSound& sound) {
    return sound.At + std::int64_t(sound.Samples.size() / 2) * 90000 / TPlaybackMix::Format().SampleRate;
}

bool TDVDEngine::JoinChosenSound(std::vector<std::int16_t>& samples, std::int64_t& at) {
    const std::int64_t rate = TPlaybackMix::Format().SampleRate;
    // What an output already has stays; the queue ran on without a break up to end.
    const std::size_t kept = std::max(FSoundsMixed, FSoundsOut);
    std::int64_t end = FSoundUntil;
    while (FSounds.size() > kept && FSounds.back().At >= at) {
        end = FSounds.back().At;
        FSounds.pop_back();
    }
    if (FSounds.size() > kept && EndOf(FSounds.back()) > at) {
        TQueuedSound& last = FSounds.back();
        last.Samples.resize(std::size_t((at - last.At) * rate / 90000) * 2);
        end = EndOf(last);
    }
    const auto frames = [&](std::int64_t ticks) { return std::size_t((ticks * rate + 45000) / 90000) * 2; };
    if (end > at)
        samples.erase(samples.begin(),
                      samples.begin() + std::ptrdiff_t(std::min(frames(end - at), samples.size())));
    else
        samples.insert(samples.begin(), frames(std::min(at - end, kLeavingAtMost)), 0);
    at = end;
    return !samples.empty();
}

// --- Presentation -----------------------------------------------------------------------

void TDVDEngine::Present() {
    if (!FClockRunning)
        return;
    const std::int64_t now = Now();
    // The sound first, so that the outputs never wait for a picture's conversion (a while
    // on a busy machine). The playback mix, which a capture records, has the sound as the
    // clock reaches it, whatever the output does: an output that waits for its server never
    // leaves a gap in a recording.
    TPlaybackMix& mix = TPlaybackMix::Instance();
    for (; FSoundsMixed < FSounds.size() && FSounds[FSoundsMixed].At <= now + kSoundAhead; ++FSoundsMixed)
        mix.Write(FSounds[FSoundsMixed].Samples.data(),
                  FSounds[FSoundsMixed].Samples.size() * sizeof(std::int16_t));
    if (!WriteOutput(now)) {
        // The sound server went away or the stream failed: the playback ends with the
        // disc's unexpected error, and the next rendering opens the output again.
        Fail(TDVDError::Unexpected);
        return;
    }
    for (; !FSounds.empty() && FSoundsMixed > 0 && FSoundsOut > 0; --FSoundsMixed, --FSoundsOut)
        FSounds.pop_front();
    // Only the last picture due is shown (and converted); the time of those before it has
    // passed.
    std::optional<TQueuedPicture> due;
    while (!FPictures.empty() && FPictures.front().At <= now) {
        due = std::move(FPictures.front());
        FPictures.pop_front();
    }
    if (due) {
        if (due->TitleTime >= 0)
            PresentPosition(due->Title, due->Chapter, due->TitleTime);
        Show(due->Picture.Image());
    }
}

// The output has the sound as its server asks for it, ahead of the clock, so that it
// holds as much as its stream's target and a thread held up on a busy machine does not
// leave it to run dry. The engine never waits on a full output (its commands would wait
// with it): sound that an output, stalled while its stream starts again, would play more
// than kOutputLate after its time is left out, so that it plays on with the pictures.
// False when the output has failed.
bool TDVDEngine::WriteOutput(std::int64_t now) {
    if (!FOutput) {
        FSoundsOut = FSoundsMixed;
        return true;
    }
    std::int64_t room = FOutput->Writable();
    if (room == 0 && !FOutput->Failure().isEmpty())
        return false;
    for (; FSoundsOut < FSounds.size(); ++FSoundsOut) {
        const TQueuedSound& sound = FSounds[FSoundsOut];
        const auto bytes = std::int64_t(sound.Samples.size() * sizeof(std::int16_t));
        if (sound.At + kOutputLate < now)
            continue;
        if (bytes > room)
            break;
        room -= bytes;
        if (!FOutput->Write(sound.Samples.data(), std::size_t(bytes)) && !FOutput->Failure().isEmpty())
            return false;
    }
    return true;
}

void TDVDEngine::ClearSounds() {
    FSounds.clear();
    FSoundsMixed = FSoundsOut = 0;
}

// Title and chapter events as the pictures of a new one are shown, and one time event per
// presented second of a title.
void TDVDEngine::PresentPosition(int title, int chapter, std::int64_t titleTime) {
    if (title != FTitle) {
        FTitle = title;
        FChapter = 0;
        Emit(TDVDEvent::OfValue(TDVDEventKind::TitleChange, std::uint32_t(title)));
    }
    if (chapter != FChapter) {
        FChapter = chapter;
        Emit(TDVDEvent::OfValue(TDVDEventKind::ChapterStart, std::uint32_t(chapter)));
    }
    FPresentedTitleTime = titleTime;
    const std::int64_t second = titleTime / 90000;
    if (second == FLastSecond)
        return;
    FLastSecond = second;
    Emit(TDVDEvent::OfTime(TDVDTime::FromSeconds(second)));
}

void TDVDEngine::Show(const QImage& picture) {
    // A command has arrived when the first picture of its new position shows.
    FArrived = FStarted;
    if (picture.isNull())
        return; // one whose format does not convert: the last one stays
    FPicture = picture;
    FFrameSize = picture.size();
    Recompose();
}

// The picture with the menu's sub-picture over it, and the highlighted button in its
// highlight colours.
void TDVDEngine::Recompose() {
    if (FPicture.isNull() || !OnPicture)
        return;
    if (!FSubpicture || FInTitle) {
        OnPicture(FPicture);
        return;
    }
    QImage out = FPicture.copy();
    const TDVDSubpicture& s = *FSubpicture;
    QImage codes = s.Codes;
    QPainter painter(&out);
    painter.drawImage(s.Area.topLeft(), codes.convertToFormat(QImage::Format_ARGB32));
    if (FHighlightArea && FSpu) {
        QList<QRgb> table;
        for (int c = 0; c < 4; ++c) {
            const QRgb rgb = FSpu->Palette()[(FHighlightPalette >> (16 + 4 * c)) & 0xF];
            const int alpha = int((FHighlightPalette >> (4 * c)) & 0xF) * 17;
            table.append(qRgba(qRed(rgb), qGreen(rgb), qBlue(rgb), alpha));
        }
        codes.setColorTable(table);
        const QRect area = FHighlightArea->intersected(s.Area);
        if (!area.isEmpty())
            painter.drawImage(
                area.topLeft(),
                codes.copy(area.translated(-s.Area.topLeft())).convertToFormat(QImage::Format_ARGB32));
    }
    painter.end();
    OnPicture(out);
}
