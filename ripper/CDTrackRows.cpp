/*
 * Turns a disc's table of contents, CD-Text, CDDB titles and ISRC codes into ready display texts,
 * and a drive status into the set of enabled commands. BuildTrackRows makes a row per track and
 * formats its times with FramesToTimeText. It and DiscTitleText look up CD-Text through TextEntry,
 * which gives null when there is none. Nothing is kept between calls.
 */
#include "ripper/CDTrackRows.h"

#include "ripper/MMCDATyp.h"

QString FramesToTimeText(std::uint32_t MSF, bool WithFrames) {
    const std::uint32_t f = MSFToFrames(MSF);
    // At 75 frames a second, a minute has 4500 and an hour 270000: 19737 frames give 0:04:23, with
    // 12 frames left.
    QString text = QString::asprintf("%u:%02u:%02u", f / 270000, f / 4500 % 60, f / 75 % 60);
    if (WithFrames)
        text += QString::asprintf(".%02u", f % 75);
    return text;
}

namespace {

const TCdTextEntry* TextEntry(const TTrackRowSources& s, std::uint32_t number) {
    return s.Text && number < s.Text->Entries.size() ? &s.Text->Entries[number] : nullptr;
}

} // namespace

std::vector<TTrackRow> BuildTrackRows(const TTrackRowSources& s) {
    std::vector<TTrackRow> rows;
    if (!s.Toc)
        return rows;
    int audioIndex = 0;
    for (std::uint32_t i = 0; i < s.Toc->Count && i < s.Toc->Entries.size(); ++i) {
        const TCddaTrackEntry& e = s.Toc->Entries[i];
        TTrackRow row;
        row.Audio = e.Type == 1;
        QString cddbTitle;
        if (row.Audio) {
            if (audioIndex < s.CddbTitles.size())
                cddbTitle = s.CddbTitles[audioIndex];
            // Counts audio tracks even without a title; after a leading data track, track 2 takes
            // title 0.
            ++audioIndex;
        }
        const TCdTextEntry* text = TextEntry(s, e.Number);
        const QString title = !cddbTitle.isEmpty() ? cddbTitle : text ? text->Title : QString();
        QString isrc = text ? text->Isrc : QString();
        // Codes are indexed by row position from 0, CD-Text by track number.
        if (isrc.isEmpty() && s.ISRCCodes)
            isrc = (*s.ISRCCodes)[i];
        if (isrc.isEmpty())
            isrc = "---";
        // 19737 frames of 2352 bytes make 44.27 MB in the list, cut to 44MB in the tree.
        const float size = float(MSFToFrames(e.Length)) * 2352.0f / 1024.0f / 1024.0f;
        const QString start = FramesToTimeText(e.Start, true), length = FramesToTimeText(e.Length, true);
        const QString copy = e.CopyFlag ? "Yes" : "No";
        row.ListText = QString::asprintf("%.2u\t", e.Number) + title + "\t" + start + "\t" + length + "\t" +
                       QString::asprintf("%.2f MB", double(size)) + "\t" + copy + "\t" +
                       (e.PreEmphasis ? "Yes" : "No") + "\t" + isrc;
        // Unlike the list, the tree doesn't fall back to the CD-Text title.
        row.TreeText = !cddbTitle.isEmpty() ? cddbTitle : "Track " + QString::number(e.Number);
        row.TreeCells = {QString::number(e.Number), start, length, QString::number(int(size)) + "MB", copy};
        row.Isrc = isrc;
        rows.push_back(std::move(row));
    }
    return rows;
}

QString DiscTitleText(const TTrackRowSources& s) {
    if (!s.CddbTitles.isEmpty())
        return s.CddbDiscTitle;
    const TCdTextEntry* disc = TextEntry(s, 0);
    return disc ? disc->Title : QString();
}

TDriveCommands DriveCommands(int status) {
    TDriveCommands c;
    if (status == 1 || status == 2) {
        c.ReadISRC = c.Copy = c.Eject = true;
        c.Play = status == 1;
        c.Prev = c.Next = c.Stop = status == 2;
    } else {
        // Other nonzero statuses allow only Eject; 0 allows nothing.
        c.Eject = status != 0;
    }
    return c;
}
