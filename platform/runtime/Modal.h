#pragma once
// Modal windows the way the programs use them: the window may hide itself while it
// works (a burn dialog hides during the burn) and still be modal; the modal run ends
// only when the window closes.

class QWidget;

// Modal results, as the forms set them.
enum TModalResult {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10
};

// Shows the window modally and runs a local event loop until it closes. Returns the
// window's modal result (see SetModalResult), mrCancel when it closed without one.
int ShowModal(QWidget* window);

// Sets the result ShowModal returns and closes the window, as a form's ModalResult does.
void SetModalResult(QWidget* window, int result);
