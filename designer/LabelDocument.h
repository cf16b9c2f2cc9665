#pragma once
// A label design without its window: the sheet and its label objects as a template lays
// them out, the template's lines as read, the readers of templates and the reader and
// writer of projects. The designer window owns one and gives it the pages its objects go
// on and itself as the designer of the controls the readers make.

#include <QByteArrayList>
#include <QStringList>
#include <functional>
#include <stdexcept>
#include <vector>

class QFile;
class QWidget;
class TDesignerHost;
class TLineReader;
class TfrmEdit;

// A fault in a template or project file; the message is the one shown to the user.
class ELabelFormat : public std::runtime_error {
public:
    explicit ELabelFormat(const QString& message);
    QString Message() const;
};

class TLabelDocument {
public:
    TLabelDocument();
    ~TLabelDocument();
    TLabelDocument(const TLabelDocument&) = delete;
    TLabelDocument& operator=(const TLabelDocument&) = delete;

    static constexpr int MaxObjects = 256;
    static constexpr int MaxTypes = 4;

    // The parent of the objects shown on page (0-based): the designer gives its scroll
    // boxes; without it the objects have no parent.
    std::function<QWidget*(int page)> PageParent;
    // The designer the labels and pictures read from a project are bound to.
    TDesignerHost* Designer = nullptr;

    std::vector<TfrmEdit*> FObjects;
    int FObjectCount = 0;
    int FTypeCount = 0;
    // The type names, one per page.
    QStringList FTypeNames;
    // Sheet size in tenths of a millimetre, and its orientation.
    int FSheetWidth = 100;
    int FSheetHeight = 100;
    bool FPortrait = false;
    // The template's sections as read: the opening tag in lower case, then every line of the
    // section up to its closing tag, byte for byte.
    QByteArrayList FTemplateLines;

    // The page (0-based) an object lies on: its type.
    int PageOf(int object) const;

    // Destroys the objects and forgets the template; the sheet returns to its defaults.
    void ClearDocument();
    // Reads a template into a cleared document; ELabelFormat on any fault.
    void LoadTemplate(const QString& path);

    // Writes the design whole or not at all, geometry at zoom level 0; std::runtime_error
    // with the reason when it cannot (the old file is then kept).
    void SaveProject(const QString& path) const;
    // Reads a project into a cleared document; ELabelFormat on any fault.
    void LoadProject(const QString& path);
    // The object a project page being read fills.
    int FPageIndex = 0;

    // Four numbers in brackets after one leading character, as in "(1,2,3,4)".
    static std::vector<int> ParseRect(const QByteArray& text);

    // The section readers, each called right after its opening tag.
    void ReadHeaderSection(TLineReader& reader);
    void ReadObjectSection(TLineReader& reader);
    void ReadBackgroundShapes(TLineReader& reader, const QString& name);
    void ReadForegroundShapes(TLineReader& reader, const QString& name);
    void ReadMapSection(TLineReader& reader);
    void ReadPage(TLineReader& reader);
    void ReadBackground(TLineReader& reader);
    void ReadBackgroundImage(TLineReader& reader);
    void ReadLabel(TLineReader& reader);
    QString ReadCaption(TLineReader& reader);
    void ReadImage(TLineReader& reader);

protected:
    // Opens a template or project, found as written or without regard to case.
    static void OpenFile(QFile& file, const QString& path);
    // The next line, kept in FTemplateLines; EOF raises the template error naming the tag.
    QByteArray ReadKeptLine(TLineReader& reader, const char* closingTag);

private:
    int FNextPosition = 0;
    bool FHeaderRead = false;
};
