/*
 * Offers named drive variants, each stored as a small change to the default TDriveProfile, so a
 * variant states only what differs and follows the defaults in everything else.
 */
#include "platform/emudrive/DriveProfile.h"

#include <functional>
#include <utility>
#include <vector>

namespace {

using TTweak = std::function<void(TDriveProfile&)>;

// A CD-ROM drive that cannot write.
void Reader(TDriveProfile& p) {
    // Clears the write abilities together with page 05 and the write types, so the profile does
    // not contradict itself.
    p.Product = "EMULATED CD-ROM";
    p.Page2ALength = 0x12;
    p.CdrWrite = p.CdrwWrite = p.TestWrite = p.UnderrunFree = false;
    p.Page05Supported = false;
    p.WriteTypes = {};
}

const std::vector<std::pair<QString, TTweak>>& Profiles() {
    // Built once, on first use. The order here is the order in which ProfileNames lists them.
    static const std::vector<std::pair<QString, TTweak>> profiles = {
        {"standard", [](TDriveProfile&) {}},
        {"mmc3", [](TDriveProfile& p) { p.Page2ALength = 0x22; }},
        {"page05-ps", [](TDriveProfile& p) { p.Page05PsBit = true; }},
        {"block-descriptor", [](TDriveProfile& p) { p.BlockDescriptor = true; }},
        {"raw96-only",
         [](TDriveProfile& p) {
             p.RawBlockTypes = {2, 3};
         }},
        {"tao-only", [](TDriveProfile& p) { p.WriteTypes = {1}; }},
        {"no-test-write", [](TDriveProfile& p) { p.TestWrite = false; }},
        {"small-buffer", [](TDriveProfile& p) { p.BufferKB = 256; }},
        {"no-underrun-free", [](TDriveProfile& p) { p.UnderrunFree = false; }},
        {"reader", Reader},
        {"no-default-pages", [](TDriveProfile& p) { p.DefaultPageControl = false; }},
        {"disk",
         [](TDriveProfile& p) {
             p.DeviceType = 0x00;
             p.Product = "EMULATED DISK";
         }},
        {"fast-atip", [](TDriveProfile& p) { p.AtipLeadIn = -900; }},
        {"write-protected", [](TDriveProfile& p) { p.WriteProtected = true; }},
        {"reordered-toc",
         [](TDriveProfile& p) {
             // Starts from the plain reader, so changes to Reader reach this profile too.
             Reader(p);
             p.FullTOCReordered = true;
         }},
    };
    return profiles;
}

} // namespace

// The match is exact, including case. Each call applies the change to a fresh default profile, so
// callers may alter their copy without affecting later lookups.
std::optional<TDriveProfile> ProfileByName(const QString& name) {
    for (const auto& [n, tweak] : Profiles())
        if (n == name) {
            TDriveProfile p;
            p.Name = n;
            tweak(p);
            return p;
        }
    return std::nullopt;
}

// Read from the same table as the lookup, so a new entry shows up in error messages by itself.
QStringList ProfileNames() {
    QStringList names;
    for (const auto& entry : Profiles())
        names << entry.first;
    return names;
}
