/*
 * Builds ID3v2 tags byte by byte, and one rich tag with the help of a Python script. Id3Text wraps
 * Id3Frame, and the frames joined together become the body that Id3Tag puts its header before;
 * Synchsafe writes the sizes. Nothing is checked on the way, so a test can also build tags that
 * contradict themselves. MakeRichId3v23 writes silent audio first and then lets the script add the
 * tag, with the same pictures that RichPictures returns for comparison.
 */
#include "support/Id3v2Tags.h"

#include "support/MpegFrames.h"
#include "support/Tools.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

QByteArray Synchsafe(std::uint32_t value) {
    QByteArray b(4, 0);
    // Seven bits go into each byte, the lowest into the last: 257 becomes 00 00 02 01. Bits above
    // the 28th are dropped.
    for (int i = 0; i < 4; ++i)
        b[3 - i] = char((value >> (7 * i)) & 0x7F);
    return b;
}

QByteArray Id3Frame(const QByteArray& id, const QByteArray& data, int major, std::uint16_t flags) {
    const auto n = std::uint32_t(data.size());
    QByteArray size = Synchsafe(n);
    // Every version but 4 gets the plain big-endian size: 200 bytes of data give 00 00 00 C8,
    // where version 4 has 00 00 01 48. The ten bytes of the frame's own header are not counted.
    if (major != 4)
        for (int i = 0; i < 4; ++i)
            size[i] = char(n >> (24 - 8 * i));
    return id + size + char(flags >> 8) + char(flags & 0xFF) + data;
}

QByteArray Id3Text(const QByteArray& id, const QByteArray& text, std::uint8_t encoding, int major) {
    // The encoding byte belongs to the data, so the text "Bee" makes a frame of size 4. The text
    // must already be in that encoding, as it is not converted here.
    return Id3Frame(id, char(encoding) + text, major);
}

QByteArray Id3Event(std::uint8_t code, std::uint32_t stamp) {
    return QByteArray(1, char(code)) + char(stamp >> 24) + char(stamp >> 16) + char(stamp >> 8) + char(stamp);
}

QByteArray Id3Tag(const QByteArray& body, int major, std::uint8_t flags, std::int64_t size) {
    // A size of zero or more is written as given, even when the body has another length; a
    // negative one takes the body's. The ten header bytes are not part of it.
    const auto n = std::uint32_t(size < 0 ? body.size() : size);
    return QByteArray("ID3") + char(major) + char(0) + char(flags) + Synchsafe(n) + body;
}

QByteArray Utf16(const QString& text, bool littleEndian, bool bom) {
    QByteArray b;
    if (bom)
        b += littleEndian ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
    // Goes by 16-bit units, so a character outside the basic plane comes out as its two
    // surrogates. U+0416 gives 16 04 in little-endian order and 04 16 in big-endian. No
    // terminating zero is added.
    for (const QChar c : text) {
        const char lo = char(c.unicode() & 0xFF), hi = char(c.unicode() >> 8);
        b += littleEndian ? lo : hi;
        b += littleEndian ? hi : lo;
    }
    return b;
}

namespace {

QByteArray Encoded(int width, int height, const char* format) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.fillRect(0, 0, width / 2, height / 2, Qt::red);
    // The painter must let go of the image before it is saved below.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Writes the tag with mutagen, then puts a second "TPE1" frame (which mutagen would merge
// into the first) into the padding.
const char* RichScript = R"(
import struct, sys
from mutagen.id3 import (ID3, APIC, ETCO, IPLS, MCDI, OWNE, PCNT, POPM, TALB, TBPM, TCOM, TCOP,
    TDAT, TDLY, TENC, TEXT, TFLT, TIME, TIT1, TIT2, TIT3, TKEY, TLAN, TLEN, TMED, TOAL, TOFN,
    TOLY, TOPE, TORY, TOWN, TPE1, TPE2, TPE3, TPE4, TPOS, TPUB, TRCK, TRDA, TRSN, TRSO, TSIZ,
    TSRC, TSSE, TXXX, TYER, WCOM, WCOP, WOAF, WOAR, WOAS, WORS, WPAY, WPUB, WXXX)
path, png, jpeg = sys.argv[1:4]
L, U = 0, 1
t = ID3()
for frame, encoding, text in [
        (TALB, L, 'Album \u00e9'), (TBPM, L, '120'), (TCOM, L, 'C1/C2'), (TCOP, L, '2001 Label'),
        (TDAT, L, '2412'), (TDLY, L, '250'), (TENC, U, 'Encoder \u0416'), (TEXT, U, 'L1/L2'),
        (TFLT, L, 'MPG/3'), (TIME, L, '1200'), (TIT1, L, 'Group'), (TIT2, U, 'AB\u0416'),
        (TIT3, U, 'Sub \u0416'), (TKEY, L, 'Am'), (TLAN, L, 'engfre'), (TLEN, L, '3000'),
        (TMED, L, 'CD/DD'), (TOAL, U, 'Original Album'), (TOFN, L, 'orig.mp3'),
        (TOLY, L, 'OL1/OL2'), (TOPE, U, 'X/Y'), (TORY, L, '1999'), (TOWN, L, 'Owner'),
        (TPE1, L, 'A'), (TPE2, L, 'Band'), (TPE3, U, 'Conductor \u0416'), (TPE4, L, 'Remixer'),
        (TPOS, L, '1/2'), (TPUB, L, 'Publisher'), (TRCK, L, '3/12'), (TRDA, L, 'December 24'),
        (TRSN, L, 'Radio'), (TRSO, L, 'Radio Owner'), (TSIZ, L, '123456'),
        (TSRC, L, 'USABC0100001'), (TSSE, U, 'lame \u0416'), (TYER, L, '2001')]:
    t.add(frame(encoding=encoding, text=[text]))
t.add(TXXX(encoding=L, desc='mood', text=['calm']))
t.add(TXXX(encoding=U, desc='d\u0416', text=['v\u0416']))
t.add(WXXX(encoding=L, desc='home', url='http://h.example/'))
t.add(WXXX(encoding=U, desc='x\u0416', url='http://u.example/'))
for frame, url in [(WCOM, 'http://com.example/'), (WCOP, 'http://cop.example/'),
                   (WOAF, 'http://oaf.example/'), (WOAR, 'http://oar.example/'),
                   (WOAS, 'http://oas.example/'), (WORS, 'http://ors.example/'),
                   (WPAY, 'http://pay.example/'), (WPUB, 'http://pub.example/')]:
    t.add(frame(url=url))
t.add(IPLS(encoding=U, people=[['producer', 'P\u0416'], ['mixer', 'M']]))
t.add(POPM(email='a@b.example', rating=128, count=7))
t.add(OWNE(encoding=U, price='USD9.99', date='20011224', seller='Shop \u0416'))
t.add(PCNT(count=42))
t.add(MCDI(data=bytes(range(100))))
t.add(ETCO(format=2, events=[(2, 1000), (6, 5000)]))
t.add(APIC(encoding=U, mime='image/png', type=3, desc='front \u0416', data=open(png, 'rb').read()))
t.add(APIC(encoding=L, mime='image/jpeg', type=19, desc='logo', data=open(jpeg, 'rb').read()))
t.save(path, v2_version=3)

data = bytearray(open(path, 'rb').read())
size = (data[6] << 21) | (data[7] << 14) | (data[8] << 7) | data[9]
pos = 10
while data[pos] != 0:
    pos += 10 + struct.unpack('>I', data[pos + 4:pos + 8])[0]
body = b'\x01' + b'\xff\xfe' + 'B'.encode('utf-16-le')
frame = b'TPE1' + struct.pack('>I', len(body)) + b'\x00\x00' + body
assert pos + len(frame) <= 10 + size
data[pos:pos + len(frame)] = frame
open(path, 'wb').write(data)
)";

} // namespace

const TRichPictures& RichPictures() {
    // Encoded once and kept until the program ends, so every caller gets the same bytes that went
    // into the tag, and the reference stays valid.
    static const TRichPictures pictures{Encoded(16, 8, "PNG"), Encoded(8, 16, "JPG")};
    return pictures;
}

QString MakeRichId3v23(const QString& path) {
    // The folder with the pictures goes when this function returns; by then the script has copied
    // them into the tag.
    QTemporaryDir dir;
    const QString png = WriteAll(dir.filePath("front.png"), RichPictures().Png);
    const QString jpeg = WriteAll(dir.filePath("logo.jpg"), RichPictures().Jpeg);
    // The audio has to be there first, as the script saves its tag into this existing file.
    WriteAll(path, SilentFrames(0xFB, 0x90, 0x64, 20));
    // After saving, the script steps over the frames, ten bytes plus the size each, to the first
    // zero byte, where the padding starts. There it writes the second "TPE1" frame: 10 bytes of
    // header and 5 of data (encoding, byte-order mark, "B"). The tag's size and the audio's place
    // do not change. Padding shorter than those 15 bytes trips the script's assert, which shows
    // here as a failed exit code.
    const TToolResult r = RunTool("/usr/bin/python3", {"-c", RichScript, path, png, jpeg});
    EXPECT_EQ(r.ExitCode, 0) << r.Err.toStdString();
    return path;
}
