#pragma once
// A session-at-once burn of a layout onto a fresh emulated recorder, run as the program runs
// it: the producer thread is started from the GUI thread, which then waits in a blocking event
// loop that serves the burn's calls into it as they come and spins nothing, until the
// producer's end handler has run. The burned disc is handed back for checks.

#include "engine/burn/Cache.h"
#include "engine/burn/CueSheet.h"
#include "engine/burn/GetMP3DecodedData.h"
#include "engine/burn/SAOCacheThread.h"
#include "engine/scsi/DriveScan.h"
#include "engine/scsi/MMCUnit.h"
#include "engine/status/StatusCore.h"
#include "platform/aspi/EmulatedBus.h"

#include "WorkFolder.h"

#include <QEventLoop>
#include <QFile>
#include <QProcess>

#include <memory>
#include <vector>

// The MP3 the burns are made of: two minutes of a sweep (sox, encoded by lame), in the work
// folder.
inline QString TwoMinuteMp3() {
    return WorkPath("two-minutes.mp3");
}

// Makes it; decodedBytes gets its length as the burner's decoder decodes it.
inline bool MakeTwoMinuteMp3(std::int64_t& decodedBytes) {
    const QString wav = WorkPath("two-minutes.wav");
    return QProcess::execute("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "120", "sine",
                                     "220-3520", "vol", "0.5"}) == 0 &&
           QProcess::execute("lame", {"--quiet", wav, TwoMinuteMp3()}) == 0 &&
           DecodedLength(TwoMinuteMp3(), decodedBytes);
}

// Copies of one MP3 whose decoded length is decodedBytes, as the layout of an audio disc
// (the first track with its two-second pregap).
inline std::vector<TTrackImageData> Mp3Layout(const QString& mp3, std::int64_t decodedBytes, int copies) {
    std::vector<TTrackImageData> layout(static_cast<std::size_t>(copies));
    for (TTrackImageData& t : layout) {
        t.FileName = mp3;
        t.Mode = "Audio";
        t.SectorSize = 2352;
        t.DataSize = decodedBytes;
        t.SectorCount = int((decodedBytes + 2351) / 2352);
        t.IndexCount = 1;
        t.Indexes[0] = TTrackIndex{1, 0, t.SectorCount, 0};
    }
    layout.front().Pregap = 150;
    return layout;
}

struct TSaoBurn {
    QString Error;               // empty when the burn ended well
    std::int64_t Sectors = 0;    // written: the layout's pregaps and tracks
    std::unique_ptr<TDisc> Disc; // the disc, out of the recorder
    double AudioSeconds() const { return double(Sectors) / 75.0; }
};

// Burns the layout onto a blank 80-minute CD-R in a standard emulated recorder whose disc file
// is discFile (replaced if it exists).
inline TSaoBurn BurnSessionAtOnce(const std::vector<TTrackImageData>& layout, const QString& discFile) {
    TSaoBurn result;
    QFile::remove(discFile);
    QString error;
    auto bus = TEmulatedBus::FromList("standard/cdr80=" + discFile, &error);
    if (!bus) {
        result.Error = "no emulated recorder: " + error;
        return result;
    }
    TEmulatedDrive* drive = bus->Drive(0, 0);
    std::vector<std::unique_ptr<TScsiBus>> buses;
    buses.push_back(std::move(bus));
    TMMCUnit unit(std::move(buses));
    if (RecorderList.empty()) {
        result.Error = "the emulated recorder was not found";
        return result;
    }

    for (const TTrackImageData& t : layout)
        result.Sectors += t.Pregap + t.SectorCount + t.Postgap;
    TStatusCore status;
    PacketList = new TPacketList;
    PacketList->AllocateSlots(PacketSlotCount, SessionPacketSlotSize);
    auto* producer = new TSAOCacheThread;
    producer->FStatus = &status;
    producer->FDrive = *RecorderList.front().Drive;
    if (!BuildCueSheet(layout, producer->FCueSheet, error)) {
        delete producer;
        delete PacketList;
        PacketList = nullptr;
        result.Error = "no cue sheet: " + error;
        return result;
    }
    producer->FTracks = layout;
    producer->FTotalSectors = result.Sectors;
    producer->FDiscType = "CD-DA or CD-ROM";
    producer->FreeOnTerminate = true;
    QEventLoop loop;
    bool ended = false;
    producer->OnTerminate = [&](TThread*) {
        ended = true;
        loop.quit();
    };
    producer->Start();
    if (!ended)
        loop.exec();
    delete PacketList;
    PacketList = nullptr;
    if (status.FReadFailed || status.FWriteFailed)
        result.Error = "the burn failed: " + status.LogLines().join(" / ");
    result.Disc = drive->RemoveDisc();
    return result;
}
