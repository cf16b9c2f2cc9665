/*
 * Builds a disc either from a disc file, whose state is kept as JSON beside its sectors, or from a
 * CUE image, and answers reads of both through one interface. The factories leave a disc with a
 * store or an image, never both, and reads choose their source by which one is set. Tracks and
 * sessions are the shared model: the Q sub-channel, generated lead-outs, readability and the
 * export all follow from them. The methods that change this model work in memory, except that
 * Erase saves by itself; elsewhere a Save must follow for the change to reach the disc file. State
 * read back is checked for its form first and then for consistency before a disc is handed out.
 */
#include "platform/emudrive/Disc.h"

#include "platform/emudrive/Sense.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QUuid>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

using namespace Ecma130;

namespace {

// Save and LoadState use these names by position, so the order must stay that of TMedium, and that
// of TDiscStatus in the next table. The words themselves are stored in disc files: a changed one
// makes existing files unreadable.
const char* const MediumNames[] = {"pressed", "cdr74", "cdr80", "cdrw"};
const char* const StatusNames[] = {"blank", "open", "appendable", "complete", "damaged"};

// A minute has 4,500 frames (60 seconds of 75). 10,000 frames give minute 2, second 133 % 60 = 13
// and frame 25, written as the BCD bytes 02 13 25.
void PutMsfBcd(std::uint8_t* p, std::int32_t frames) {
    p[0] = ToBcd(frames / 4500);
    p[1] = ToBcd(frames / 75 % 60);
    p[2] = ToBcd(frames % 75);
}

// Times in the sheet count from the start of the BIN, so LBA 0 is 00:00:00, without the 150 frames
// that LbaToMsf's absolute time carries.
QString CueTime(std::int32_t frames) {
    return QString("%1:%2:%3")
        .arg(frames / 4500, 2, 10, QChar('0'))
        .arg(frames / 75 % 60, 2, 10, QChar('0'))
        .arg(frames % 75, 2, 10, QChar('0'));
}

} // namespace

std::unique_ptr<TDisc> TDisc::Recordable(TMedium medium, const QString& path, QString* error, TAccess access,
                                         TRefusal* refusal) {
    // The constructor is private, which std::make_unique cannot reach, hence the plain new.
    std::unique_ptr<TDisc> disc(new TDisc);
    QString file = path;
    if (file.isEmpty()) {
        file = QDir::temp().filePath("tarnwick-disc-" + QUuid::createUuid().toString(QUuid::Id128));
        // Noted before the store opens, so that the destructor removes the temporary file on the
        // failing paths too.
        disc->FTemporaryPath = file;
    }
    auto refuse = [&](TRefusal why, const QString& text) {
        if (refusal)
            *refusal = why;
        if (error)
            *error = text;
        return nullptr;
    };
    disc->FStore = std::make_unique<TSectorStore>();
    if (!disc->FStore->Open(file, access, error, refusal))
        return nullptr;
    // A file that already has a state decides the medium and everything else; the medium argument
    // counts for a new disc only.
    if (disc->FStore->HasState()) {
        QString why;
        const QByteArray state = disc->FStore->ReadState(&why);
        if (why.isEmpty())
            why = disc->LoadState(state);
        if (!why.isEmpty())
            return refuse(
                TRefusal::Damaged,
                QString("%1 is a damaged emulated disc file (%2); it was left as it is").arg(file, why));
        return disc;
    }
    // A pressed disc has no disc file, so that medium is replaced by an 80-minute CD-R here.
    disc->FMedium = medium == TMedium::Pressed ? TMedium::CdR80 : medium;
    // The last lead-out positions as LBAs: 337349 + 150 is 74:59:74 and 359849 + 150 is 79:59:74.
    // A CD-RW takes the 80-minute value.
    disc->FLastLeadOut = disc->FMedium == TMedium::CdR74 ? 337349 : 359849;
    try {
        // Gives the new file its blank state at once, so that it can be opened again as a disc
        // even if nothing is ever written to it.
        disc->Save();
    } catch (const ECheckCondition&) {
        return refuse(TRefusal::Failed, QString("cannot write disc file %1").arg(file));
    }
    return disc;
}

std::unique_ptr<TDisc> TDisc::Pressed(const QString& cuePath, QString* error) {
    std::unique_ptr<TCueImage> image = TCueImage::Open(cuePath, error);
    if (!image)
        return nullptr;
    std::unique_ptr<TDisc> disc(new TDisc);
    disc->FMedium = TMedium::Pressed;
    disc->FStatus = TDiscStatus::Complete;
    TSession session;
    session.LeadOutStart = image->LeadOut();
    for (const TImageTrack& t : image->Tracks()) {
        TTrack track;
        track.Number = t.Number;
        // The first track's pregap is the 150 blocks before LBA 0, whatever the sheet gives.
        // ReadSector generates those the image does not supply, and TrackAt then counts them as
        // part of the track.
        track.Pregap = t.Number == image->Tracks().front().Number ? -150 : t.Pregap;
        track.Start = t.Start;
        track.End = t.End;
        track.Control = t.Control;
        track.Kind = t.Kind;
        // One such track is enough to mark the whole session as CD-ROM XA.
        if (t.Kind == TSectorKind::Mode2Form1)
            session.DiscType = 0x20;
        disc->FTracks.push_back(track);
    }
    disc->FSessions.push_back(session);
    // Moved only now, since the loop and the lead-out above still read from the image.
    disc->FImage = std::move(image);
    return disc;
}

// The ending of the name alone decides, in either case of letters. For a sheet, refusal is not
// touched, as Pressed reports through error only.
std::unique_ptr<TDisc> TDisc::Load(const QString& path, TMedium medium, QString* error, TRefusal* refusal) {
    if (path.endsWith(".cue", Qt::CaseInsensitive))
        return Pressed(path, error);
    return Recordable(medium, path, error, TAccess::Owner, refusal);
}

TDisc::~TDisc() {
    // The store goes first so that it no longer uses the file when the file is removed.
    FStore.reset();
    if (!FTemporaryPath.isEmpty())
        QFile::remove(FTemporaryPath);
}

bool TDisc::Writable() const {
    return Recordable() && (FStatus == TDiscStatus::Blank || FStatus == TDiscStatus::Open ||
                            FStatus == TDiscStatus::Appendable);
}

// The pointer leads into FTracks, so it holds only until the track list is next changed. The same
// goes for TrackAt.
const TTrack* TDisc::FindTrack(int number) const {
    for (const TTrack& t : FTracks)
        if (t.Number == number)
            return &t;
    return nullptr;
}

// A pregap belongs to the track it precedes, and End is already outside: a track with Pregap 850
// and End 2000 covers 850 to 1999. Lead-outs belong to no track.
const TTrack* TDisc::TrackAt(std::int32_t lba) const {
    for (const TTrack& t : FTracks)
        if (lba >= t.Pregap && lba < t.End)
            return &t;
    return nullptr;
}

std::vector<TTrack> TDisc::FinishedTracks() const {
    if (FStatus != TDiscStatus::Damaged)
        return FTracks;
    std::vector<TTrack> finished;
    std::uint8_t main[SectorSize];
    for (const TTrack& t : FTracks) {
        // The last block stands for the whole track. The first track that lacks it ends the
        // search: if track 2 of three is cut short, only track 1 is returned.
        if (!ReadSector(t.End - 1, main, nullptr))
            break;
        finished.push_back(t);
    }
    return finished;
}

int TDisc::NextTrackNumber() const {
    // Relies on AddTrack keeping the list sorted, so that the last entry has the highest number.
    return FTracks.empty() ? 1 : FTracks.back().Number + 1;
}

void TDisc::TrackQ(std::int32_t lba, std::uint8_t* sub) const {
    std::memset(sub, 0, 16);
    std::uint8_t control = 0;
    int number = 0, index = 0;
    std::int32_t relative = 0;
    bool pause = false;
    // Lead-outs are looked up before tracks. A match sets number, which then keeps the track
    // lookup below from running.
    for (const TSession& s : FSessions)
        if (lba >= s.LeadOutStart && lba < s.LeadOutStart + s.LeadOutLength) {
            // A lead-out carries the control bits of the track that ends right before it.
            const TTrack* last = TrackAt(s.LeadOutStart - 1);
            control = last ? last->Control : 0;
            number = 0xAA;
            index = 1;
            relative = lba - s.LeadOutStart;
            pause = true;
        }
    if (const TTrack* t = number ? nullptr : TrackAt(lba)) {
        control = t->Control;
        number = t->Number;
        index = lba < t->Start ? 0 : 1;
        // In the pregap the relative time counts down to index 01. With Pregap 850 and Start 1000,
        // LBA 850 gives 150 frames (00:02:00), LBA 999 gives 1, and LBA 1000 starts again at 0.
        relative = lba < t->Start ? t->Start - lba : lba - t->Start;
        pause = index == 0;
    }
    // Control goes in the upper four bits and mode 1 (position) in the lower: a data track with
    // control 4 gives 0x41.
    sub[0] = static_cast<std::uint8_t>(control << 4 | 1);
    // 0xAA is the lead-out's code as it stands, not a number to be turned into BCD.
    sub[1] = number == 0xAA ? 0xAA : ToBcd(number);
    sub[2] = ToBcd(index);
    PutMsfBcd(sub + 3, relative);
    const TMsf abs = LbaToMsf(lba);
    sub[7] = ToBcd(abs.M);
    sub[8] = ToBcd(abs.S);
    sub[9] = ToBcd(abs.F);
    // Bytes 0 to 9 must all be set by now. The checksum follows them with its high byte first.
    const std::uint16_t crc = QCrc(sub);
    sub[10] = static_cast<std::uint8_t>(crc >> 8);
    sub[11] = static_cast<std::uint8_t>(crc);
    // The P flag travels outside the 12 bytes of Q, in bit 7 of byte 15, where PackSubChannel
    // picks it up.
    sub[15] = pause ? 0x80 : 0x00;
}

bool TDisc::ReadSector(std::int32_t lba, std::uint8_t* main, std::uint8_t* sub) const {
    std::uint8_t q[16];
    bool storedQ = false;
    bool found = FStore ? FStore->Read(lba, main, q, &storedQ) : FImage->ReadSector(lba, main);
    if (!found) {
        // Generated areas: the pregap of a pressed disc's first track, and closed lead-outs.
        const TTrack* generatedFrom = nullptr;
        // Starts at -150 and ends before index 01 of the first track. It is reached only for
        // sectors the image did not deliver.
        if (FImage && !FTracks.empty() && lba >= -150 && lba < FTracks.front().Start)
            generatedFrom = &FTracks.front();
        for (const TSession& s : FSessions)
            if (lba >= s.LeadOutStart && lba < s.LeadOutStart + s.LeadOutLength)
                generatedFrom = TrackAt(s.LeadOutStart - 1);
        if (!generatedFrom)
            return false;
        static const std::uint8_t zeros[SectorSize] = {};
        // A data track's generated sector is a properly encoded one of its kind with zero
        // contents; an audio track's is silence.
        EncodeSector(main, lba, generatedFrom->Data() ? generatedFrom->Kind : TSectorKind::Audio, zeros,
                     zeros);
    }
    // A Q written raw with the sector wins over the derived one, as it may differ on purpose from
    // what the tracks say.
    if (sub) {
        if (storedQ)
            std::memcpy(sub, q, 16);
        else
            TrackQ(lba, sub);
    }
    return true;
}

bool TDisc::ReadSectors(std::int32_t lba, int count, std::uint8_t* main) const {
    // The image can serve the range in one go only if it lies wholly within [0, lead-out). A range
    // such as [-2, 2) needs ReadSector's generated sectors and goes one by one.
    if (FImage && lba >= 0 && lba + count <= FImage->LeadOut())
        return FImage->ReadSectors(lba, count, main);
    for (int i = 0; i < count; ++i)
        if (!ReadSector(lba + i, main + std::size_t(i) * SectorSize, nullptr))
            return false;
    return true;
}

bool TDisc::Readable(std::int32_t lba) const {
    // Keeps lead-outs out: ReadSector would generate a sector there, but they are no part of the
    // program area.
    if (!TrackAt(lba))
        return false;
    std::uint8_t main[SectorSize];
    return ReadSector(lba, main, nullptr);
}

void TDisc::Store(std::int32_t lba, const std::uint8_t* main, const std::uint8_t* sub) {
    // Uses the store without a check, so the caller must have made sure that the disc is
    // recordable.
    FStore->Write(lba, main, sub);
}

void TDisc::FlushStored() {
    if (FStore)
        FStore->Flush();
}

void TDisc::AddTrack(const TTrack& track) {
    FTracks.push_back(track);
    // FindTrack works in any order, but NextTrackNumber, FinishedTracks, Export and CheckState
    // need the tracks in ascending order.
    std::sort(FTracks.begin(), FTracks.end(),
              [](const TTrack& a, const TTrack& b) { return a.Number < b.Number; });
}

// The list is taken by value, so passing this disc's own Tracks() still works although FTracks is
// cleared first.
void TDisc::SetTracks(std::vector<TTrack> tracks) {
    FTracks.clear();
    for (const TTrack& t : tracks)
        AddTrack(t);
}

void TDisc::CloseSession(const TSession& session, bool appendable) {
    FSessions.push_back(session);
    FStatus = appendable ? TDiscStatus::Appendable : TDiscStatus::Complete;
    // The next session's lead-in and a 150-block pregap come before its first writable block. A
    // lead-out at 10000 of 6750 blocks gives 10000 + 6750 + 4500 + 150 = 21400. A disc closed for
    // good has no such address and gets 0.
    FNextWritable = appendable ? session.LeadOutStart + session.LeadOutLength + LeadIn + 150 : 0;
}

void TDisc::SetStatus(TDiscStatus status) {
    FStatus = status;
}

void TDisc::Erase() {
    FStatus = TDiscStatus::Blank;
    FTracks.clear();
    FSessions.clear();
    FCueSheet.clear();
    FNextWritable = 0;
    // The blank state first: sectors left over by a cut-short erase belong to no track.
    Save();
    FStore->Erase();
}

void TDisc::Save() {
    if (!FStore)
        return;
    QJsonObject state;
    state["medium"] = MediumNames[static_cast<int>(FMedium)];
    state["status"] = StatusNames[static_cast<int>(FStatus)];
    state["atipLeadIn"] = FAtipLeadIn;
    state["lastLeadOut"] = FLastLeadOut;
    state["nextWritable"] = FNextWritable;
    // The sheet is raw bytes, which a JSON string cannot hold as they are, hence base64.
    state["cueSheet"] = QString::fromLatin1(FCueSheet.toBase64());
    QJsonArray tracks;
    // The kind is stored as its enum value, so the order of TSectorKind is part of the file
    // format.
    for (const TTrack& t : FTracks)
        tracks.append(QJsonObject{{"number", t.Number},
                                  {"session", t.Session},
                                  {"pregap", t.Pregap},
                                  {"start", t.Start},
                                  {"end", t.End},
                                  {"control", t.Control},
                                  {"kind", static_cast<int>(t.Kind)}});
    state["tracks"] = tracks;
    QJsonArray sessions;
    for (const TSession& s : FSessions)
        sessions.append(QJsonObject{{"number", s.Number},
                                    {"leadInStart", s.LeadInStart},
                                    {"leadOutStart", s.LeadOutStart},
                                    {"leadOutLength", s.LeadOutLength},
                                    {"discType", s.DiscType}});
    state["sessions"] = sessions;
    FStore->WriteState(QJsonDocument(state).toJson(QJsonDocument::Compact));
}

// Fills the fields as it goes, so after a refusal the disc is half loaded and must be dropped, as
// Recordable does.
QString TDisc::LoadState(const QByteArray& text) {
    QJsonParseError parsed;
    const QJsonDocument document = QJsonDocument::fromJson(text, &parsed);
    if (parsed.error != QJsonParseError::NoError || !document.isObject())
        return "its state cannot be read";
    const QJsonObject state = document.object();
    bool whole = true;
    // A whole number of the object, else the state is not whole.
    auto number = [&](const QJsonObject& o, const char* key) {
        const QJsonValue v = o.value(key);
        const double d = v.toDouble();
        // JSON numbers are doubles: a missing key, a text, 5.5 or a value beyond 32 bits all clear
        // whole. The 0 returned only lets the reading go on to the common refusal at the end.
        if (!v.isDouble() || d != std::floor(d) || d < INT32_MIN || d > INT32_MAX) {
            whole = false;
            return 0;
        }
        return static_cast<int>(d);
    };
    auto name = [&](const auto& names, const char* key) {
        const QString text = state.value(key).toString();
        for (size_t i = 0; i < std::size(names); ++i)
            if (text == names[i])
                return static_cast<int>(i);
        whole = false;
        return 0;
    };
    FMedium = static_cast<TMedium>(name(MediumNames, "medium"));
    FStatus = static_cast<TDiscStatus>(name(StatusNames, "status"));
    FAtipLeadIn = number(state, "atipLeadIn");
    FLastLeadOut = number(state, "lastLeadOut");
    FNextWritable = number(state, "nextWritable");
    whole = whole && state.value("cueSheet").isString() && state.value("tracks").isArray() &&
            state.value("sessions").isArray();
    FCueSheet = QByteArray::fromBase64(state.value("cueSheet").toString().toLatin1());
    for (const QJsonValue& v : state.value("tracks").toArray()) {
        const QJsonObject o = v.toObject();
        const int control = number(o, "control"), kind = number(o, "kind");
        // Checked while still an int: narrowed to a byte first, a control of 256 would pass as 0.
        whole = whole && control >= 0 && control <= 15 && kind >= 0 && kind <= int(TSectorKind::Mode2Form2);
        FTracks.push_back({number(o, "number"), number(o, "session"), number(o, "pregap"), number(o, "start"),
                           number(o, "end"), static_cast<std::uint8_t>(control),
                           static_cast<TSectorKind>(kind)});
    }
    for (const QJsonValue& v : state.value("sessions").toArray()) {
        const QJsonObject o = v.toObject();
        const int discType = number(o, "discType");
        whole = whole && discType >= 0 && discType <= 0xFF;
        FSessions.push_back({number(o, "number"), number(o, "leadInStart"), number(o, "leadOutStart"),
                             number(o, "leadOutLength"), static_cast<std::uint8_t>(discType)});
    }
    if (!whole || FMedium == TMedium::Pressed)
        return "its state lacks a value or holds one of the wrong kind";
    // Runs last because it compares fields with each other, which makes sense only once each has
    // been read.
    return CheckState();
}

QString TDisc::CheckState() const {
    constexpr std::int32_t LastLba = 449849; // 99:59:74, past any disc
    // Sessions are listed once closed, so a track numbered closed + 1 lies in the session still
    // open.
    const int closed = static_cast<int>(FSessions.size());
    if (FAtipLeadIn < TSectorStore::FirstLba || FAtipLeadIn > -150 || FLastLeadOut <= 0 ||
        FLastLeadOut > LastLba || FNextWritable < 0 || FNextWritable > LastLba)
        return "an address of the disc lies outside it";
    if (FTracks.size() > 99 || closed > 99)
        return "it holds more than 99 tracks or sessions";
    // The first block after everything recorded so far, in the order of the disc.
    std::int32_t written = -150;
    for (size_t i = 0; i < FTracks.size(); ++i) {
        const TTrack& t = FTracks[i];
        // The first number may be any from 1 to 99, but each later one must be exactly one higher.
        if (t.Number < 1 || t.Number > 99 || (i > 0 && t.Number != FTracks[i - 1].Number + 1))
            return "its track numbers do not follow each other";
        if (t.Session < 1 || t.Session > closed + 1 || (i > 0 && t.Session < FTracks[i - 1].Session))
            return QString("track %1 lies in a session the disc does not hold").arg(t.Number);
        if (t.Session > 1 && (i == 0 || t.Session != FTracks[i - 1].Session)) {
            // The session check above keeps this index in range: Session is at least 2 here and at
            // most closed + 1. The first track of a new session must lie after the previous
            // lead-out, not just after the previous track.
            const TSession& before = FSessions[t.Session - 2];
            written = std::max(written, before.LeadOutStart + before.LeadOutLength);
        }
        // With written at 5000, a pregap at 5000 passes and one at 4999 is refused as an overlap.
        if (t.Pregap < written || t.Start < t.Pregap || t.End <= t.Start || t.End > FLastLeadOut)
            return QString("track %1 lies outside the disc or over another").arg(t.Number);
        written = t.End;
        if (t.Session > closed && FStatus != TDiscStatus::Open && FStatus != TDiscStatus::Damaged)
            return QString("track %1 lies in an open session of a disc that has none").arg(t.Number);
    }
    for (int n = 1; n <= closed; ++n) {
        const TSession& s = FSessions[n - 1];
        const TTrack* last = nullptr;
        for (const TTrack& t : FTracks)
            if (t.Session == n)
                last = &t;
        // The test for a track must come first, as the next check reads through last.
        if (s.Number != n || !last)
            return QString("session %1 is missing or holds no track").arg(n);
        if (s.LeadOutStart < last->End || s.LeadOutStart > FLastLeadOut || s.LeadOutLength < 0 ||
            s.LeadOutLength > FirstLeadOut || s.LeadInStart < TSectorStore::FirstLba ||
            s.LeadInStart > LastLba)
            return QString("the lead-out of session %1 does not follow its tracks").arg(n);
        // Brings in the final lead-out, which no later track has accounted for, for the next
        // writable address checked below.
        written = std::max(written, s.LeadOutStart + s.LeadOutLength);
    }
    // A write cut short before it knew its tracks leaves a damaged disc without any.
    const bool blank = FTracks.empty() && !closed;
    // Blank means no tracks and no sessions; Open needs at least one track, Appendable and
    // Complete at least one closed session.
    if ((FStatus == TDiscStatus::Blank && !blank) ||
        (blank && FStatus != TDiscStatus::Blank && FStatus != TDiscStatus::Damaged) ||
        ((FStatus == TDiscStatus::Appendable || FStatus == TDiscStatus::Complete) && !closed))
        return "its status does not match its sessions";
    if ((FStatus == TDiscStatus::Open || FStatus == TDiscStatus::Appendable) && FNextWritable < written)
        return "its next writable address lies inside what is written";
    // A damaged disc is exempt, since its last track may well have been cut short; FinishedTracks
    // sorts that out when reading.
    if (!FTracks.empty() && FStatus != TDiscStatus::Damaged && !FStore->Holds(FTracks.back().End))
        return "the file ends before its last track does";
    return {};
}

bool TDisc::Export(const QString& cuePath, const QString& binPath, const QString& subPath,
                   QString* error) const {
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    const std::vector<TTrack> tracks = FinishedTracks();
    if (tracks.empty())
        return fail(FStatus == TDiscStatus::Damaged
                        ? "a burn that did not finish left nothing readable on the disc"
                        : "the disc holds no track");
    // Each file is written whole or not at all.
    QSaveFile bin(binPath), sub(subPath), cueFile(cuePath);
    // QSaveFile replaces its target only on commit, so a return before that leaves existing files
    // as they were.
    if (!bin.open(QIODevice::WriteOnly) || (!subPath.isEmpty() && !sub.open(QIODevice::WriteOnly)))
        return fail(QString("cannot write %1").arg(binPath));
    // Only the file name is written, so the sheet finds its BIN when both lie in the same folder.
    QString cue = QString("FILE \"%1\" BINARY\n").arg(QFileInfo(binPath).fileName());
    for (const TTrack& t : tracks) {
        const char* type = !t.Data() ? "AUDIO" : t.Kind == TSectorKind::Mode1 ? "MODE1/2352" : "MODE2/2352";
        cue += QString("  TRACK %1 %2\n").arg(t.Number, 2, 10, QChar('0')).arg(type);
        // The BIN begins at LBA 0, so a pregap at -150 has no bytes in it and gets no INDEX 00.
        if (t.Pregap < t.Start && t.Pregap >= 0)
            cue += QString("    INDEX 00 %1\n").arg(CueTime(t.Pregap));
        cue += QString("    INDEX 01 %1\n").arg(CueTime(t.Start));
    }
    std::uint8_t main[SectorSize], q[16], pw[96];
    for (std::int32_t lba = 0; lba < tracks.back().End; ++lba) {
        // Gaps between tracks and sessions are filled with zeros, not skipped, so that sector n
        // stays at byte n * 2352 and the sheet's times stay right.
        if (!ReadSector(lba, main, q)) {
            std::memset(main, 0, SectorSize);
            TrackQ(lba, q);
        }
        bin.write(reinterpret_cast<const char*>(main), SectorSize);
        if (sub.isOpen()) {
            PackSubChannel(q, pw);
            sub.write(reinterpret_cast<const char*>(pw), sizeof pw);
        }
    }
    // A write that failed earlier makes commit fail, so the writes above need no check of their
    // own. The sheet is written last, when the BIN it names is in place.
    if (!bin.commit() || (sub.isOpen() && !sub.commit()))
        return fail(QString("cannot write %1").arg(binPath));
    if (!cueFile.open(QIODevice::WriteOnly) || cueFile.write(cue.toUtf8()) < 0 || !cueFile.commit())
        return fail(QString("cannot write %1").arg(cuePath));
    return true;
}

void PackSubChannel(const std::uint8_t* formattedQ, std::uint8_t* pw) {
    // P is one flag for the whole sector and is repeated in all 96 bytes.
    const bool p = formattedQ[15] & 0x80;
    for (int i = 0; i < 96; ++i) {
        // Q is spread one bit per byte, highest bit first: i = 0 takes bit 7 of byte 0, i = 95 bit
        // 0 of byte 11. A first byte of 0x41 sets bit 6 in pw[1] and pw[7]. The lower six bits (R
        // to W) stay zero.
        const bool q = (formattedQ[i / 8] >> (7 - i % 8)) & 1;
        pw[i] = static_cast<std::uint8_t>((p ? 0x80 : 0) | (q ? 0x40 : 0));
    }
}
