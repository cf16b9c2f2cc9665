#pragma once
// MP3 files as CD audio for the burn: the decoded length of a whole file, and a
// reader that hands out exactly as many decoded bytes as each packet needs. Both use
// the program's one decoder (XAudio.h), so they never run at the same time.

#include <QString>
#include <cstdint>

// The number of bytes of CD audio the whole file decodes to. False, with Bytes 0, when
// the file cannot be opened or its stream breaks off.
bool DecodedLength(const QString& FileName, std::int64_t& Bytes);

class TGetMP3DecodedData {
public:
    // Opens the file on the program's decoder; Opened() tells whether that worked.
    // The object holds its buffers inside it (about 128 KiB): make it with new.
    explicit TGetMP3DecodedData(const QString& FileName);
    ~TGetMP3DecodedData();
    TGetMP3DecodedData(const TGetMP3DecodedData&) = delete;
    TGetMP3DecodedData& operator=(const TGetMP3DecodedData&) = delete;

    bool Opened() const { return FOpened; }
    // Fills Buffer with exactly Length decoded bytes, consecutive reads continuing the
    // stream without gaps or repeats. Past the end of the stream the rest is zeros.
    // False when the file was not opened or its stream broke off (the rest is zeros).
    bool Read(void* Buffer, std::int64_t Length);
    // Lets the file go (the destructor does it too); false when the decoder could not.
    bool Close();
    // True once the decoder has reported the end of the stream.
    bool Ended() const { return FEnded; }
    // Decoded bytes kept from the last read for the next one.
    int Surplus() const { return FSurplus; }

private:
    void ReadPiece(unsigned char* Buffer, int Length);

    int FSurplus = 0;
    bool FHasInput = false;
    bool FOpened = false;
    bool FEnded = false;
    bool FFailed = false;
    unsigned char FSurplusBuffer[32768];
    unsigned char FStaging[98304];
};
