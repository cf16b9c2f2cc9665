#pragma once
// The macros of list documents and their expander: a template's "%name,alignment,width,
// fill,case%" items are replaced by what their macros produce for a file item (or for
// the list, by index).

#include <QChar>
#include <QString>
#include <functional>
#include <vector>

class TMPEGAudio;

struct TMacro {
    enum TKind { File = 0, Special = 1, System = 2, ListData = 3, Template = 4 };
    QString ShortName, Name;
    int Width = 0;
    QChar Alignment = 'L'; // C centre, L left, R right, T as is
    QChar Case = 'N';      // C words, F first letter, L lower, U upper, N unchanged
    QString Description, Group;
    TKind Kind = File;
    std::function<QString(TMPEGAudio* item, int index)> Producer;
    QString TemplateText;
};

class TMacroDefinitions {
public:
    QChar Delimiter = '%';

    void Add(const TMacro& macro) { FItems.push_back(macro); }
    int Count() const { return int(FItems.size()); }
    const TMacro& Items(int index) const { return FItems.at(std::size_t(index)); }
    // The last macro whose short name or name is this one, ignoring case; -1 when none.
    int IndexOf(const QString& name) const;
    QString Expand(const QString& templateText, TMPEGAudio* item, int index) const;

private:
    QString ExpandItem(const QString& item, TMPEGAudio* file, int index) const;
    std::vector<TMacro> FItems;
};

// The process-wide table of 86 macros.
const TMacroDefinitions& MacroDefinitions();
