/*
 * Builds the time and event values a player reports with, and looks up a language's English name
 * and a title's chapter count, keeping no state.
 */
#include "platform/dvd/DVDNavigator.h"

#include <QLocale>

TDVDTime TDVDTime::FromSeconds(std::int64_t seconds, int frames) {
    TDVDTime t;
    // Negative input becomes 0; 3725 seconds give 1:02:05, while frames pass through as given.
    seconds = std::max<std::int64_t>(0, seconds);
    t.Hours = int(seconds / 3600);
    t.Minutes = int(seconds / 60 % 60);
    t.Seconds = int(seconds % 60);
    t.Frames = frames;
    return t;
}

// As in the other factories, fields the kind doesn't use keep their defaults, so equal reports
// compare equal.
TDVDEvent TDVDEvent::OfDomain(TDVDDomain d) {
    TDVDEvent e;
    e.Kind = TDVDEventKind::DomainChange;
    e.Domain = d;
    return e;
}

TDVDEvent TDVDEvent::OfValue(TDVDEventKind kind, std::uint32_t value) {
    TDVDEvent e;
    e.Kind = kind;
    e.Value = value;
    return e;
}

TDVDEvent TDVDEvent::OfTime(const TDVDTime& t) {
    TDVDEvent e;
    e.Kind = TDVDEventKind::CurrentHMSFTime;
    e.Time = t;
    return e;
}

TDVDEvent TDVDEvent::OfError(TDVDError error) {
    TDVDEvent e;
    e.Kind = TDVDEventKind::Error;
    e.Error = error;
    return e;
}

QString DVDLanguageName(const QString& code) {
    if (code.isEmpty())
        return QStringLiteral("Unknown");
    const QLocale::Language language = QLocale::codeToLanguage(code, QLocale::ISO639Part1);
    if (language == QLocale::AnyLanguage || language == QLocale::C)
        return QStringLiteral("Unknown");
    return QLocale::languageToString(language);
}

bool NumberOfChapters(const TDVDVolumeInfo& volume, int title, int& chapters) {
    // Titles count from 1 and the vector from 0; on false, chapters keeps its old value.
    if (title < 1 || title > int(volume.TitleChapters.size()))
        return false;
    chapters = volume.TitleChapters[std::size_t(title - 1)];
    return true;
}
