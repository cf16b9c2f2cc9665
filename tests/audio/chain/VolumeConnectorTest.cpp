/*
 * Tests the two parts that sit in the middle of a chain, the volume and the connector, with sound
 * moving both ways. A buffer is either pulled, where BufferLoad on the part fetches it from the
 * source, or pushed, where BufferReady hands it to the part and on to the collector. Both ways
 * must treat the bytes alike. The connector also feeds a copy of the passing sound to its linked
 * displays.
 */
#include "ChainParts.h"
#include "audio/chain/MMConnector.h"
#include "audio/chain/MMVolume.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A source that delivers one buffer of the given bytes.
class TOneBuffer : public TMMDSPComponent {
public:
    TOneBuffer(int bits, int channels, QByteArray bytes) : FBytes(std::move(bytes)) {
        TWaveFormatEx f{};
        BuildPCMWaveFormat(&f, bits, channels, 44100);
        SetPWaveFormat(&f);
    }
    bool PublishesOutput() const override { return true; }
    // Copies all of FBytes whatever the header's length says, so the caller must offer a buffer at
    // least that big.
    void BufferLoad(PMMWaveHdr h, bool& more) override {
        std::memcpy(h->lpData, FBytes.constData(), std::size_t(FBytes.size()));
        h->dwBytesRecorded = std::uint32_t(FBytes.size());
        more = false;
    }

private:
    QByteArray FBytes;
};

// Lays the samples out in the machine's own byte order, two bytes each, so a stereo pair gives 4
// bytes.
QByteArray Samples16(std::initializer_list<std::int16_t> samples) {
    return QByteArray(reinterpret_cast<const char*>(std::data(samples)), int(samples.size() * 2));
}

// Asks the last part of a chain for one buffer. The result is cut to the bytes recorded and is a
// copy, so it outlives the local buffer.
QByteArray PullThrough(TMMDSPComponent& last, int size) {
    std::vector<char> buffer(static_cast<std::size_t>(size));
    TMMWaveHdr h;
    h.lpData = buffer.data();
    h.dwBufferLength = std::uint32_t(size);
    bool more = true;
    last.BufferLoad(&h, more);
    return QByteArray(buffer.data(), int(h.dwBytesRecorded));
}

// A display that keeps what it was fed.
struct TDisplay : TMMConnectorLink {
    QByteArray Fed;
    int Calls = 0;
    void ConnectorData(const TWaveFormatEx* format, const char* data, std::uint32_t bytes) override {
        EXPECT_NE(format, nullptr);
        Fed.append(data, int(bytes));
        ++Calls;
    }
};

} // namespace

TEST(Volume, ScalesAndPansPulledAndPushedSound) {
    struct Case {
        bool Enabled;
        // A volume of 16384 is unity, and 40000 is capped at 32768, which doubles: 10000 gives
        // 20000, while -20000 would give -40000 and is limited to -32768. A positive panning
        // lowers the left channel and a negative one the right: at 16384, half of the range, the
        // left 10000 becomes 5000 and the right stays.
        int Volume, Panning;
        int Bits, Channels;
        // 8-bit samples are scaled around their middle, 128: 0xc8 is 200, or 72 above it, so half
        // volume gives 128 + 36 = 164, which is 0xa4.
        QByteArray In, Out;
    } cases[] = {
        // Unity passes the bytes as they are, whatever they hold.
        {true, 16384, 0, 16, 2, Samples16({32767, -32768}), Samples16({32767, -32768})},
        {true, 8192, 0, 16, 2, Samples16({10000, -10000}), Samples16({5000, -5000})},
        {true, 40000, 0, 16, 2, Samples16({10000, -20000}), Samples16({20000, -32768})}, // limited
        {true, 16384, 32768, 16, 2, Samples16({10000, 10000}), Samples16({0, 10000})},
        {true, 16384, -32768, 16, 2, Samples16({10000, 10000}), Samples16({10000, 0})},
        {true, 16384, 16384, 16, 2, Samples16({10000, 10000}), Samples16({5000, 10000})},
        {true, 0, 0, 16, 1, Samples16({1234}), Samples16({0})},
        {true, 8192, 0, 8, 1, QByteArray("\xc8\x38", 2), QByteArray("\xa4\x5c", 2)},
        {false, 8192, 32768, 16, 2, Samples16({10000, -10000}), Samples16({10000, -10000})},
    };
    for (const Case& c : cases) {
        for (bool push : {false, true}) {
            TOneBuffer source(c.Bits, c.Channels, c.In);
            TMMVolume volume;
            TCollector sink;
            volume.SetInput(&source);
            sink.SetInput(&volume);
            volume.SetEnabled(c.Enabled);
            volume.SetVolume(c.Volume);
            volume.SetPanning(c.Panning);
            QByteArray out;
            if (push) {
                // The header needs writable bytes, and the case itself is const, so a copy is
                // pushed.
                QByteArray bytes = c.In;
                TMMWaveHdr h;
                h.lpData = bytes.data();
                h.dwBufferLength = h.dwBytesRecorded = std::uint32_t(bytes.size());
                volume.BufferReady(&h);
                out = sink.Data();
            } else {
                out = PullThrough(volume, int(c.In.size()));
            }
            // Compared as hex so that a failure prints readable bytes.
            EXPECT_EQ(out.toHex(), c.Out.toHex())
                << c.Volume << " " << c.Panning << (push ? " push" : " pull");
        }
    }
    TMMVolume limits;
    // Values out of range are brought to the nearest limit: -5 to 0 and 99999 to 32768.
    limits.SetVolume(-5);
    limits.SetPanning(99999);
    EXPECT_EQ(limits.Volume(), 0);
    EXPECT_EQ(limits.Panning(), 32768);
}

TEST(Connector, PassesEveryBufferOnAndFeedsItsDisplaysWhileOn) {
    TCounter source;
    TMMConnector connector;
    TCollector sink;
    connector.SetInput(&source);
    sink.SetInput(&connector);
    TDisplay level, spectrum;
    connector.SetLink("Level1", &level);
    connector.SetLink("Spectrum1", &spectrum);
    EXPECT_EQ(connector.Link("Level1"), &level);

    // Pulled through it, and pushed into it.
    const QByteArray pulled = PullThrough(connector, 64);
    EXPECT_EQ(pulled, QByteArray(64, 0));
    // Sevens cannot be mistaken for the source's first buffers, which hold zeros and then ones.
    QByteArray pushed(32, 7);
    TMMWaveHdr h;
    h.lpData = pushed.data();
    h.dwBufferLength = h.dwBytesRecorded = 32;
    connector.BufferReady(&h);
    // The pulled buffer went back to its caller, so the sink holds the pushed one alone, while the
    // displays saw both.
    EXPECT_EQ(sink.Data(), QByteArray(32, 7));
    EXPECT_EQ(level.Fed, QByteArray(64, 0) + QByteArray(32, 7));
    EXPECT_EQ(spectrum.Fed, level.Fed);

    // Off: the sound still passes, no display is fed.
    connector.SetEnabled(false);
    // Ones show that this is the source's second buffer: the connector still pulls when it is off.
    EXPECT_EQ(PullThrough(connector, 16), QByteArray(16, 1));
    connector.BufferReady(&h);
    // Two pushes of 32 bytes have arrived, the second with the connector off.
    EXPECT_EQ(sink.Data().size(), 64);
    EXPECT_EQ(level.Calls, 2);

    // On again, with one display unlinked.
    connector.SetEnabled(true);
    // A null link takes the display out, so its count stays at 2 below while the other goes on to
    // 3.
    connector.SetLink("Spectrum1", nullptr);
    EXPECT_EQ(connector.Link("Spectrum1"), nullptr);
    connector.BufferReady(&h);
    EXPECT_EQ(level.Calls, 3);
    EXPECT_EQ(spectrum.Calls, 2);
    EXPECT_TRUE(connector.AutoConvert);
}
