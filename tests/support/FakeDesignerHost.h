#pragma once
// A designer window stand-in for the controls of a design: it counts what they ask.

#include "designer/DesignerHost.h"

class TFakeDesignerHost : public TDesignerHost {
public:
    void SetModified() override { ++Modified; }
    void AttachPictureProcessor(TCDImage* image) override { Attached = image; }
    void DetachPictureProcessor() override {
        Attached = nullptr;
        ++Detached;
    }
    void ShowLabelFormat(TCDLabel* label) override {
        Shown = label;
        ++FormatsShown;
    }

    int Modified = 0;
    TCDImage* Attached = nullptr;
    int Detached = 0;
    TCDLabel* Shown = nullptr;
    int FormatsShown = 0;
};
