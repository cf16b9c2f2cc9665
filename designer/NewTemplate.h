#pragma once
// The template picker ("Select Label"): the templates of a folder by name, the highlighted
// one's preview beside the list. Names match "*.cdt" ignoring case and each entry keeps
// its file's real path, so "A.CDT" is listed as "A" and opens as "A.CDT".

#include <QWidget>

class QFrame;
class QLabel;
class QListWidget;
class QPushButton;

class TfrmNewTemplate : public QWidget {
public:
    explicit TfrmNewTemplate(QWidget* parent = nullptr);

    QLabel* lblCaption;
    QListWidget* lbTemplates;
    QFrame* shpPreview;
    QFrame* shpPrevireInner;
    QLabel* imgPreview; // the preview, stretched; empty for a template without one
    QLabel* imgBackground;
    QPushButton* cmdOk;
    QPushButton* cmdCancel;

    QString FTemplateFolder; // set by the caller
    QString FTemplatePath;   // the highlighted template, read by the caller after OK

    // Lists the folder's templates and highlights "DuvazIzir Pro CD" (else the first);
    // False, after saying so, when there is none.
    bool FillTemplates();
    void lbTemplatesClick();
    void lbTemplatesDblClick();
    void cmdOkClick();
    void cmdCancelClick();
};
