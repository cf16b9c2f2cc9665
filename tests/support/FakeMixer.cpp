/*
 * Implements a mixer device over a script that the test owns. TFakeMixerInstaller registers a
 * maker that opens a TFakeMixer for device 0; each query or write logs itself through Call, then
 * answers from the script's lines and maps, or fails. A device holds only a reference to the
 * script, so what one writes is seen by the test and by the next device opened, and the script
 * must outlive the installer and every open device.
 */
#include "support/FakeMixer.h"

namespace {

class TFakeMixer : public TMixerDevice {
public:
    explicit TFakeMixer(TFakeMixerScript& script) : S(script) {
        ++S.Opened;
        // Counted at opening: a source added later is found by LineBySource but not counted here
        // until another device is opened.
        S.Destination.Connections = std::uint32_t(S.Sources.size());
    }
    ~TFakeMixer() override { ++S.Closed; }

    bool LineByComponentType(std::uint32_t type, TMixerLine& line) override {
        // Call stands first so that a query for a type that does not match is logged as well.
        if (!Call(QStringLiteral("LineByComponentType %1").arg(type)) || type != S.Destination.ComponentType)
            return false;
        line = S.Destination;
        return true;
    }
    bool LineBySource(std::uint32_t destination, std::uint32_t source, TMixerLine& line) override {
        if (!Call(QStringLiteral("LineBySource %1 %2").arg(destination).arg(source)) ||
            destination != S.Destination.Destination || source >= S.Sources.size())
            return false;
        line = S.Sources[source];
        return true;
    }
    bool LineByID(std::uint32_t lineID, TMixerLine& line) override {
        if (!Call(QStringLiteral("LineByID %1").arg(lineID)))
            return false;
        for (const TMixerLine& l : S.Sources)
            if (l.LineID == lineID) {
                line = l;
                return true;
            }
        return false;
    }
    bool LineControls(std::uint32_t lineID, std::vector<TMixerControl>& controls) override {
        // A line with no entry in Controls fails, while one with an empty list succeeds and gives
        // no controls.
        if (!Call(QStringLiteral("LineControls %1").arg(lineID)) || !S.Controls.count(lineID))
            return false;
        controls = S.Controls[lineID];
        return true;
    }
    bool LineControlByType(std::uint32_t lineID, std::uint32_t type, TMixerControl& control) override {
        if (!Call(QStringLiteral("LineControlByType %1 %2").arg(lineID).arg(type, 0, 16)))
            return false;
        for (const TMixerControl& c : S.Controls[lineID])
            if (c.ControlType == type) {
                control = c;
                return true;
            }
        return false;
    }
    bool ListTexts(std::uint32_t controlID, std::uint32_t channels, std::uint32_t items,
                   std::vector<TMixerListText>& texts) override {
        if (!Call(Detail(QStringLiteral("ListTexts"), controlID, channels, items)) ||
            !S.Texts.count(controlID))
            return false;
        texts = S.Texts[controlID];
        return true;
    }
    bool Values(std::uint32_t controlID, std::uint32_t channels, std::uint32_t items,
                std::vector<std::uint32_t>& values) override {
        if (!Call(Detail(QStringLiteral("Values"), controlID, channels, items)) || !S.Values.count(controlID))
            return false;
        // The stored list comes back whole; channels and items are logged but do not shape it.
        values = S.Values[controlID];
        return true;
    }
    bool SetValues(std::uint32_t controlID, std::uint32_t channels, std::uint32_t items,
                   const std::vector<std::uint32_t>& values) override {
        if (!Call(Detail(QStringLiteral("SetValues"), controlID, channels, items)))
            return false;
        // Replaces the whole list, or creates it for a control that had none, so that Values
        // succeeds afterwards. A write made to fail leaves the old list.
        S.Values[controlID] = values;
        return true;
    }

private:
    static QString Detail(const QString& name, std::uint32_t control, std::uint32_t channels,
                          std::uint32_t items) {
        return QStringLiteral("%1 %2 %3 %4").arg(name).arg(control).arg(channels).arg(items);
    }
    // Logs the call; false when the script makes it fail.
    bool Call(const QString& text) {
        // Logged before the check, so a failing call still shows in Calls.
        S.Calls << text;
        return !S.Failing.contains(text) && !S.Failing.contains(text.section(' ', 0, 0));
    }

    TFakeMixerScript& S;
};

} // namespace

TMixerLine& TFakeMixerScript::AddSource(const QString& name, std::uint32_t type, std::uint32_t channels) {
    const auto index = std::uint32_t(Sources.size());
    // With two sources present, the next gets index 2 and id 0x102.
    Sources.push_back({Destination.Destination, index, 0x100 + index, type, channels, 0, 1, name});
    // The reference points into the vector, so a further AddSource may invalidate it; finish with
    // one source before adding the next.
    return Sources.back();
}

QStringList TFakeMixerScript::CallsOf(const QString& name) const {
    QStringList calls;
    for (const QString& call : Calls)
        if (call.section(' ', 0, 0) == name)
            calls << call;
    return calls;
}

TFakeMixerInstaller::TFakeMixerInstaller(TFakeMixerScript& script) {
    SetMixerMaker([&script](int deviceId) -> std::unique_ptr<TMixerDevice> {
        // OpenFails is read at each opening, so a test can change it while the installer lives.
        if (deviceId != 0 || script.OpenFails)
            return nullptr;
        return std::make_unique<TFakeMixer>(script);
    });
}

TFakeMixerInstaller::~TFakeMixerInstaller() {
    // Sets an empty maker and does not bring back an earlier one, so the lives of two installers
    // should not overlap.
    SetMixerMaker({});
}
