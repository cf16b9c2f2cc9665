#pragma once
// The recorded area of an emulated disc: one record per LBA of 2,352 main-channel bytes
// (unscrambled) and 16 bytes of sub-channel (formatted Q with CRC, P in bit 7 of the last
// byte), in a sparse file so that a whole disc costs only what was written. The file starts
// with a small header holding the disc's state, so one file is one disc.

#include <QByteArray>
#include <QString>
#include <cstdint>

class TSectorStore {
public:
    static constexpr std::int32_t FirstLba = -45150; // 90:00:00, below any lead-in
    static constexpr int RecordSize = 2352 + 16;
    static constexpr int StateSize = 65536;

    TSectorStore() = default;
    TSectorStore(const TSectorStore&) = delete;
    TSectorStore& operator=(const TSectorStore&) = delete;
    ~TSectorStore();

    // Opens a disc file, creating an empty one when it is missing.
    bool Open(const QString& path, QString* error);
    QString Path() const { return FPath; }

    // False when nothing was recorded at lba. sub may be null; storedQ tells whether the
    // sub-channel was recorded with the sector (else it follows from the table of contents).
    bool Read(std::int32_t lba, std::uint8_t* main, std::uint8_t* sub, bool* storedQ = nullptr) const;
    void Write(std::int32_t lba, const std::uint8_t* main, const std::uint8_t* sub);
    // Forgets every recorded sector (the file becomes sparse again).
    void Erase();

    QByteArray ReadState() const;
    bool WriteState(const QByteArray& state);

private:
    QString FPath;
    int FFd = -1;
};
