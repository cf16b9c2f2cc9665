#include "platform/emudrive/SectorStore.h"

#include <QFile>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace {

constexpr std::uint8_t Recorded = 0x01, StoredQ = 0x02;

off_t OffsetOf(std::int32_t lba) {
    return TSectorStore::StateSize + off_t(lba - TSectorStore::FirstLba) * TSectorStore::RecordSize;
}

} // namespace

TSectorStore::~TSectorStore() {
    if (FFd >= 0)
        ::close(FFd);
}

bool TSectorStore::Open(const QString& path, QString* error) {
    FFd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (FFd < 0) {
        if (error)
            *error =
                QString("cannot open disc file %1: %2").arg(path, QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    FPath = path;
    return true;
}

bool TSectorStore::Read(std::int32_t lba, std::uint8_t* main, std::uint8_t* sub, bool* storedQ) const {
    if (lba < FirstLba)
        return false;
    std::uint8_t record[RecordSize];
    if (::pread(FFd, record, RecordSize, OffsetOf(lba)) != RecordSize || !(record[2352 + 12] & Recorded))
        return false;
    if (main)
        std::memcpy(main, record, 2352);
    if (storedQ)
        *storedQ = record[2352 + 12] & StoredQ;
    if (sub) {
        std::memcpy(sub, record + 2352, 16);
        sub[12] = 0;
    }
    return true;
}

void TSectorStore::Write(std::int32_t lba, const std::uint8_t* main, const std::uint8_t* sub) {
    std::uint8_t record[RecordSize] = {};
    std::memcpy(record, main, 2352);
    if (sub)
        std::memcpy(record + 2352, sub, 16);
    record[2352 + 12] = Recorded | (sub ? StoredQ : 0);
    if (::pwrite(FFd, record, RecordSize, OffsetOf(lba)) != RecordSize)
        throw std::runtime_error("emulated disc file cannot be written");
}

void TSectorStore::Erase() {
    const QByteArray state = ReadState();
    if (::ftruncate(FFd, 0) != 0 || !WriteState(state))
        throw std::runtime_error("emulated disc file cannot be erased");
}

QByteArray TSectorStore::ReadState() const {
    QByteArray state(StateSize, 0);
    const ssize_t n = ::pread(FFd, state.data(), StateSize, 0);
    state.truncate(n > 0 ? n : 0);
    const int end = state.indexOf('\0');
    if (end >= 0)
        state.truncate(end);
    return state;
}

bool TSectorStore::WriteState(const QByteArray& state) {
    if (state.size() >= StateSize)
        return false;
    QByteArray padded = state;
    padded.append(QByteArray(StateSize - state.size(), 0));
    return ::pwrite(FFd, padded.constData(), StateSize, 0) == StateSize && ::fdatasync(FFd) == 0;
}
