#include "platform/emudrive/Disc.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QUuid>
#include <algorithm>
#include <cstring>

using namespace Ecma130;

namespace {

const char* const MediumNames[] = {"pressed", "cdr74", "cdr80", "cdrw"};
const char* const StatusNames[] = {"blank", "open", "appendable", "complete", "damaged"};

template <typename E, size_t N> E FromName(const char* const (&names)[N], const QString& name, E fallback) {
    for (size_t i = 0; i < N; ++i)
        if (name == names[i])
            return static_cast<E>(i);
    return fallback;
}

void PutMsfBcd(std::uint8_t* p, std::int32_t frames) {
    p[0] = ToBcd(frames / 4500);
    p[1] = ToBcd(frames / 75 % 60);
    p[2] = ToBcd(frames % 75);
}

QString CueTime(std::int32_t frames) {
    return QString("%1:%2:%3")
        .arg(frames / 4500, 2, 10, QChar('0'))
        .arg(frames / 75 % 60, 2, 10, QChar('0'))
        .arg(frames % 75, 2, 10, QChar('0'));
}

} // namespace

std::unique_ptr<TDisc> TDisc::Recordable(TMedium medium, const QString& path, QString* error) {
    std::unique_ptr<TDisc> disc(new TDisc);
    QString file = path;
    if (file.isEmpty()) {
        file = QDir::temp().filePath("tarnwick-disc-" + QUuid::createUuid().toString(QUuid::Id128));
        disc->FTemporaryPath = file;
    }
    disc->FStore = std::make_unique<TSectorStore>();
    if (!disc->FStore->Open(file, error))
        return nullptr;
    if (!disc->FStore->ReadState().isEmpty()) {
        if (!disc->LoadState()) {
            if (error)
                *error = QString("%1 is not an emulated disc file").arg(file);
            return nullptr;
        }
        return disc;
    }
    disc->FMedium = medium == TMedium::Pressed ? TMedium::CdR80 : medium;
    disc->FLastLeadOut = disc->FMedium == TMedium::CdR74 ? 337349 : 359849;
    disc->Save();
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
        track.Pregap = t.Number == image->Tracks().front().Number ? -150 : t.Pregap;
        track.Start = t.Start;
        track.End = t.End;
        track.Control = t.Control;
        track.Kind = t.Kind;
        if (t.Kind == TSectorKind::Mode2Form1)
            session.DiscType = 0x20;
        disc->FTracks.push_back(track);
    }
    disc->FSessions.push_back(session);
    disc->FImage = std::move(image);
    return disc;
}

std::unique_ptr<TDisc> TDisc::Load(const QString& path, TMedium medium, QString* error) {
    if (path.endsWith(".cue", Qt::CaseInsensitive))
        return Pressed(path, error);
    return Recordable(medium, path, error);
}

TDisc::~TDisc() {
    FStore.reset();
    if (!FTemporaryPath.isEmpty())
        QFile::remove(FTemporaryPath);
}

bool TDisc::Writable() const {
    return Recordable() && (FStatus == TDiscStatus::Blank || FStatus == TDiscStatus::Open ||
                            FStatus == TDiscStatus::Appendable);
}

const TTrack* TDisc::FindTrack(int number) const {
    for (const TTrack& t : FTracks)
        if (t.Number == number)
            return &t;
    return nullptr;
}

const TTrack* TDisc::TrackAt(std::int32_t lba) const {
    for (const TTrack& t : FTracks)
        if (lba >= t.Pregap && lba < t.End)
            return &t;
    return nullptr;
}

int TDisc::NextTrackNumber() const {
    return FTracks.empty() ? 1 : FTracks.back().Number + 1;
}

void TDisc::TrackQ(std::int32_t lba, std::uint8_t* sub) const {
    std::memset(sub, 0, 16);
    std::uint8_t control = 0;
    int number = 0, index = 0;
    std::int32_t relative = 0;
    bool pause = false;
    for (const TSession& s : FSessions)
        if (lba >= s.LeadOutStart && lba < s.LeadOutStart + s.LeadOutLength) {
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
        relative = lba < t->Start ? t->Start - lba : lba - t->Start;
        pause = index == 0;
    }
    sub[0] = static_cast<std::uint8_t>(control << 4 | 1);
    sub[1] = number == 0xAA ? 0xAA : ToBcd(number);
    sub[2] = ToBcd(index);
    PutMsfBcd(sub + 3, relative);
    const TMsf abs = LbaToMsf(lba);
    sub[7] = ToBcd(abs.M);
    sub[8] = ToBcd(abs.S);
    sub[9] = ToBcd(abs.F);
    const std::uint16_t crc = QCrc(sub);
    sub[10] = static_cast<std::uint8_t>(crc >> 8);
    sub[11] = static_cast<std::uint8_t>(crc);
    sub[15] = pause ? 0x80 : 0x00;
}

bool TDisc::ReadSector(std::int32_t lba, std::uint8_t* main, std::uint8_t* sub) const {
    std::uint8_t q[16];
    bool storedQ = false;
    bool found = FStore ? FStore->Read(lba, main, q, &storedQ) : FImage->ReadSector(lba, main);
    if (!found) {
        // Generated areas: the pregap of a pressed disc's first track, and closed lead-outs.
        const TTrack* generatedFrom = nullptr;
        if (FImage && !FTracks.empty() && lba >= -150 && lba < FTracks.front().Start)
            generatedFrom = &FTracks.front();
        for (const TSession& s : FSessions)
            if (lba >= s.LeadOutStart && lba < s.LeadOutStart + s.LeadOutLength)
                generatedFrom = TrackAt(s.LeadOutStart - 1);
        if (!generatedFrom)
            return false;
        static const std::uint8_t zeros[SectorSize] = {};
        EncodeSector(main, lba, generatedFrom->Data() ? generatedFrom->Kind : TSectorKind::Audio, zeros,
                     zeros);
    }
    if (sub) {
        if (storedQ)
            std::memcpy(sub, q, 16);
        else
            TrackQ(lba, sub);
    }
    return true;
}

bool TDisc::Readable(std::int32_t lba) const {
    if (!TrackAt(lba))
        return false;
    std::uint8_t main[SectorSize];
    return ReadSector(lba, main, nullptr);
}

void TDisc::Store(std::int32_t lba, const std::uint8_t* main, const std::uint8_t* sub) {
    FStore->Write(lba, main, sub);
}

void TDisc::AddTrack(const TTrack& track) {
    FTracks.push_back(track);
    std::sort(FTracks.begin(), FTracks.end(),
              [](const TTrack& a, const TTrack& b) { return a.Number < b.Number; });
}

void TDisc::CloseSession(const TSession& session, bool appendable) {
    FSessions.push_back(session);
    FStatus = appendable ? TDiscStatus::Appendable : TDiscStatus::Complete;
    FNextWritable = appendable ? session.LeadOutStart + session.LeadOutLength + LeadIn + 150 : 0;
}

void TDisc::SetStatus(TDiscStatus status) {
    FStatus = status;
}

void TDisc::Erase() {
    FStore->Erase();
    FStatus = TDiscStatus::Blank;
    FTracks.clear();
    FSessions.clear();
    FCueSheet.clear();
    FNextWritable = 0;
    Save();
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
    state["cueSheet"] = QString::fromLatin1(FCueSheet.toBase64());
    QJsonArray tracks;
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
    FStore->WriteState("TARNWICK EMULATED DISC 1\n" + QJsonDocument(state).toJson());
}

bool TDisc::LoadState() {
    const QByteArray text = FStore->ReadState();
    const int eol = text.indexOf('\n');
    if (!text.startsWith("TARNWICK EMULATED DISC 1\n"))
        return false;
    const QJsonObject state = QJsonDocument::fromJson(text.mid(eol + 1)).object();
    FMedium = FromName(MediumNames, state["medium"].toString(), TMedium::CdR80);
    FStatus = FromName(StatusNames, state["status"].toString(), TDiscStatus::Blank);
    FAtipLeadIn = state["atipLeadIn"].toInt(DefaultLeadIn);
    FLastLeadOut = state["lastLeadOut"].toInt(359849);
    FNextWritable = state["nextWritable"].toInt();
    FCueSheet = QByteArray::fromBase64(state["cueSheet"].toString().toLatin1());
    for (const QJsonValue& v : state["tracks"].toArray()) {
        const QJsonObject o = v.toObject();
        FTracks.push_back({o["number"].toInt(), o["session"].toInt(), o["pregap"].toInt(), o["start"].toInt(),
                           o["end"].toInt(), static_cast<std::uint8_t>(o["control"].toInt()),
                           static_cast<TSectorKind>(o["kind"].toInt())});
    }
    for (const QJsonValue& v : state["sessions"].toArray()) {
        const QJsonObject o = v.toObject();
        FSessions.push_back({o["number"].toInt(), o["leadInStart"].toInt(), o["leadOutStart"].toInt(),
                             o["leadOutLength"].toInt(), static_cast<std::uint8_t>(o["discType"].toInt())});
    }
    return true;
}

bool TDisc::Export(const QString& cuePath, const QString& binPath, const QString& subPath,
                   QString* error) const {
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (FTracks.empty())
        return fail("the disc holds no track");
    // Each file is written whole or not at all.
    QSaveFile bin(binPath), sub(subPath), cueFile(cuePath);
    if (!bin.open(QIODevice::WriteOnly) || (!subPath.isEmpty() && !sub.open(QIODevice::WriteOnly)))
        return fail(QString("cannot write %1").arg(binPath));
    QString cue = QString("FILE \"%1\" BINARY\n").arg(QFileInfo(binPath).fileName());
    for (const TTrack& t : FTracks) {
        const char* type = !t.Data() ? "AUDIO" : t.Kind == TSectorKind::Mode1 ? "MODE1/2352" : "MODE2/2352";
        cue += QString("  TRACK %1 %2\n").arg(t.Number, 2, 10, QChar('0')).arg(type);
        if (t.Pregap < t.Start && t.Pregap >= 0)
            cue += QString("    INDEX 00 %1\n").arg(CueTime(t.Pregap));
        cue += QString("    INDEX 01 %1\n").arg(CueTime(t.Start));
    }
    std::uint8_t main[SectorSize], q[16], pw[96];
    for (std::int32_t lba = 0; lba < FTracks.back().End; ++lba) {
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
    if (!bin.commit() || (sub.isOpen() && !sub.commit()))
        return fail(QString("cannot write %1").arg(binPath));
    if (!cueFile.open(QIODevice::WriteOnly) || cueFile.write(cue.toUtf8()) < 0 || !cueFile.commit())
        return fail(QString("cannot write %1").arg(cuePath));
    return true;
}

void PackSubChannel(const std::uint8_t* formattedQ, std::uint8_t* pw) {
    const bool p = formattedQ[15] & 0x80;
    for (int i = 0; i < 96; ++i) {
        const bool q = (formattedQ[i / 8] >> (7 - i % 8)) & 1;
        pw[i] = static_cast<std::uint8_t>((p ? 0x80 : 0) | (q ? 0x40 : 0));
    }
}
