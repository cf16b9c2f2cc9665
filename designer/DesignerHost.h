#pragma once
// What the text labels and pictures of a design ask of the designer window that holds
// them: to note that the design changed, to point its picture processor at the selected
// picture (or at none), and to show a selected label's format in its text bar.

class TCDImage;
class TCDLabel;

class TDesignerHost {
public:
    virtual ~TDesignerHost() = default;

    // The design changed (the window's FModified becomes true).
    virtual void SetModified() = 0;
    // The picture effects act on this picture from now on.
    virtual void AttachPictureProcessor(TCDImage* image) = 0;
    // No picture is selected any more.
    virtual void DetachPictureProcessor() = 0;
    // The text bar takes the label's font, colours and transparency.
    virtual void ShowLabelFormat(TCDLabel* label) = 0;
};
