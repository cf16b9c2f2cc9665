#include "DriveCommands.h"

#include "platform/emudrive/EmulatedDrive.h"

TScsiCommand MakeCommand(std::initializer_list<std::uint8_t> cdb, std::uint32_t inLength,
                         const std::vector<std::uint8_t>& out, std::vector<std::uint8_t>& buffer) {
    TScsiCommand c;
    int i = 0;
    for (std::uint8_t b : cdb)
        c.Cdb[i++] = b;
    c.CdbLength = static_cast<std::uint8_t>(i);
    if (!out.empty()) {
        buffer = out;
        c.Direction = TScsiCommand::Out;
    } else if (inLength) {
        buffer.assign(inLength, 0xEE);
        c.Direction = TScsiCommand::In;
    }
    c.Buffer = buffer.empty() ? nullptr : buffer.data();
    c.Length = static_cast<std::uint32_t>(buffer.size());
    return c;
}

namespace {

template <typename F>
TReply Run(std::initializer_list<std::uint8_t> cdb, std::uint32_t inLength,
           const std::vector<std::uint8_t>& out, int adapter, int target, F execute) {
    std::vector<std::uint8_t> buffer;
    TScsiCommand c = MakeCommand(cdb, inLength, out, buffer);
    c.Adapter = static_cast<std::uint8_t>(adapter);
    c.Target = static_cast<std::uint8_t>(target);
    execute(c);
    TReply r;
    r.RequestStatus = c.RequestStatus;
    r.TargetStatus = c.TargetStatus;
    r.Sense = {static_cast<std::uint8_t>(c.Sense[2] & 0x0F), c.Sense[12], c.Sense[13]};
    if (c.Direction == TScsiCommand::In)
        r.Data.assign(buffer.begin(), buffer.begin() + c.Transferred);
    return r;
}

} // namespace

TReply Send(TScsiBus& bus, std::initializer_list<std::uint8_t> cdb, std::uint32_t inLength,
            const std::vector<std::uint8_t>& out, int adapter, int target) {
    return Run(cdb, inLength, out, adapter, target, [&](TScsiCommand& c) { bus.Execute(c); });
}

TReply Send(TEmulatedDrive& drive, std::initializer_list<std::uint8_t> cdb, std::uint32_t inLength,
            const std::vector<std::uint8_t>& out) {
    return Run(cdb, inLength, out, 0, 0, [&](TScsiCommand& c) { drive.Execute(c); });
}
