#pragma once
// An emulated MMC CD recorder (or reader, or a decoy disk) behind the SCSI bus: it answers
// each command block as a real drive does, from its profile and the disc in its tray, and
// (for tests) records every command. Faults are injected per opcode; a command may be held until the
// test releases it. Nothing here sleeps: readiness delays are counted in answers.

#include "platform/aspi/ScsiBus.h"
#include "platform/emudrive/CommandLog.h"
#include "platform/emudrive/Disc.h"
#include "platform/emudrive/DiscWriter.h"
#include "platform/emudrive/DriveProfile.h"
#include "platform/emudrive/FaultInjector.h"

#include <QByteArray>
#include <memory>
#include <mutex>
#include <vector>

class TEmulatedDrive {
public:
    explicit TEmulatedDrive(const TDriveProfile& profile);
    ~TEmulatedDrive();

    const TDriveProfile& Profile() const { return FProfile; }
    void Execute(TScsiCommand& command);

    // The medium. A disc is inserted with the tray closed (as when a user loads one).
    void InsertDisc(std::unique_ptr<TDisc> disc);
    std::unique_ptr<TDisc> RemoveDisc();
    TDisc* Disc() const { return FDisc.get(); }
    void SetTrayOpen(bool open);
    bool TrayOpen() const;
    // After the tray closes on a disc: this many answers of "becoming ready", then (when
    // asked) one unit attention for the medium change.
    void SetLoadBehaviour(int becomingReady, bool unitAttention);
    bool Prevented() const;
    // A drive whose disc another program holds: every medium command answers "not ready,
    // operation in progress", and nothing reaches the disc.
    void SetBusy(const QString& reason);
    QString BusyReason() const;

    TFaultInjector& Faults() { return FFaults; }
    TCommandLog& Log() { return FLog; }

    QByteArray DefaultPage05() const;
    QByteArray CurrentPage05() const;
    std::uint16_t ReadSpeed() const;
    std::uint16_t WriteSpeed() const;
    // The write side: the cue sheet and the lead-in decoded from a raw write.
    const TDiscWriter& Writer() const { return FWriter; }

private:
    using TBytes = std::vector<std::uint8_t>;
    void Dispatch(TScsiCommand& c);
    void DispatchAndFlush(TScsiCommand& c);
    void RequireMedium();
    static void Reply(TScsiCommand& c, const TBytes& data, std::uint32_t allocation);

    void Inquiry(TScsiCommand& c);
    void TestUnitReady();
    void StartStopUnit(const TScsiCommand& c);
    void ModeSense(TScsiCommand& c);
    void ModeSelect(const TScsiCommand& c);
    void SetCdSpeed(const TScsiCommand& c);
    void SendOpc();
    void ReadDiscInformation(TScsiCommand& c, bool zeroLength);
    void ReadTrackInformation(TScsiCommand& c, bool zeroLength);
    void ReadToc(TScsiCommand& c);
    void ReadCd(TScsiCommand& c);
    void WriteCommand(TScsiCommand& c);

    TBytes Page2A(bool current) const;
    TBytes Page05Default() const;

    TDriveProfile FProfile;
    mutable std::mutex FLock;
    std::unique_ptr<TDisc> FDisc;
    bool FTrayOpen = false;
    bool FPrevented = false;
    QString FBusy;
    int FLoadDelay = 0, FBecomingReady = 0;
    bool FLoadAttention = false, FAttentionPending = false;
    TBytes FPage05;
    std::uint16_t FReadSpeed, FWriteSpeed;
    TDiscWriter FWriter;
    TFaultInjector FFaults;
    TCommandLog FLog;
};
