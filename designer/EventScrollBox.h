#pragma once
// The scroll box that holds the label objects of one designer page. Its content grows
// with its children (at least the visible area), its objects stay centred in the visible
// area as it changes size, and it reports every scroll after it has happened and every
// mouse move over it or passed up by the controls on it, in the coordinates of its
// visible area.

#include <QScrollArea>
#include <functional>

class TEventScrollBox : public QScrollArea {
    Q_OBJECT

public:
    explicit TEventScrollBox(QWidget* parent = nullptr);

    // The widget that the objects of the page are children of.
    QWidget* Content() const { return FContent; }
    // The scroll box whose content the widget is a child of, or nullptr.
    static TEventScrollBox* Of(const QWidget* child);
    // The size a child of the content is laid out in: the visible area.
    QSize ClientSize() const;

    // Scrolls to the origin and reports both scroll directions, whether they moved or not.
    void ScrollToOrigin();
    // A mouse move at a point of the content, passed on in visible-area coordinates.
    void ContentMouseMove(const QPoint& contentPos);

    std::function<void()> OnScrollHorz;
    std::function<void()> OnScrollVert;
    std::function<void(int x, int y)> OnMouseMove;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FitContent();
    void VisibleAreaResized();
    void Scrolled(const std::function<void()>& handler);

    QWidget* FContent;
    bool FQuiet = false;
};
