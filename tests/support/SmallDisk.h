#pragma once
// A small file system of its own (tmpfs) mounted over a folder for one test, to meet a
// full disk or a read-only folder for real. Mounting needs the right to mount (root in a
// container or on the build machine); without it Mounted() is false and Reason() says why,
// for the test to skip.

#include <QString>

class TSmallDisk {
public:
    // Mounts bytes of space over folder (which must exist; what it holds is hidden).
    TSmallDisk(const QString& folder, int bytes);
    ~TSmallDisk(); // unmounts
    TSmallDisk(const TSmallDisk&) = delete;
    TSmallDisk& operator=(const TSmallDisk&) = delete;

    bool Mounted() const { return FMounted; }
    QString Reason() const { return FReason; }
    // Fills the disk to the last byte, then frees about leave bytes again (whole pages).
    void Fill(int leave = 0);
    // Makes the disk read-only.
    void MakeReadOnly();

private:
    QString FFolder;
    bool FMounted = false;
    QString FReason;
};
