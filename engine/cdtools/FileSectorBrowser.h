#pragma once
// "Image File Sector Browser": the sectors of one layout track as its image file holds
// them, the number in the edit counting from the track's first sector.

#include "engine/cdtools/SectorBrowserBase.h"

class TFileSectorBrowserForm : public TSectorBrowserBase {
public:
    explicit TFileSectorBrowserForm(QWidget* parent = nullptr);

    // Set by the layout panel from the selected track before it shows the window.
    QString FFileName;
    std::int64_t FFileOffset = 0;
    std::int32_t FSectorCount = 0;
    std::int32_t FSectorSize = 0;

    // A sector outside the track shows an error box and then sector 0; a file that cannot
    // be opened raises its error and the dump stays as it was.
    void SectorChange() override;
};
