#pragma once

#include <QRect>

#include <functional>

class QWidget;

/// Where the frame that holds a helper rests: a rectangle in the document window's coordinates.
using DocumentModalPlacement = std::function<QRect(const QWidget& document, const QWidget& frame)>;

struct DocumentModalOptions {
    /// Called first when the session ends, before the helper slides away.
    std::function<void(int response)> preCompletion;
    /// Called last, once everything is taken down and the document has its focus back.
    std::function<void(int response)> completion;
    /// `standardDocumentModalPlacement` when empty.
    DocumentModalPlacement placement;
    /// How dark the document becomes, from 0 to 1.
    double alpha = 0.2;
};

/// The frame keeps its size, centred across the document with its top at the top of the document's
/// content, below the menu bar and tool bars.
QRect standardDocumentModalPlacement(const QWidget& document, const QWidget& frame);

/// Shows a helper over a document window as a sheet would: the document is dimmed and takes no input
/// but scrolling, and the helper slides in from above and keeps the focus. The helper must be a widget
/// without a parent; for the session it lives in a frame inside the window, and afterwards it is
/// hidden and without a parent again, still the caller's. A window has one session at a time: a second
/// one is refused with a beep and the response -1001 to both of its handlers. Closing the helper ends
/// the session with 0. If the window is destroyed during a session, the helper is saved from it and the
/// handlers are dropped. Main thread.
void beginDocumentModalHelper(QWidget& window, QWidget& helper, DocumentModalOptions options = {});
/// Ends the session of that helper with the response; does nothing for any other helper.
void endDocumentModalHelper(QWidget& window, QWidget& helper, int response);
bool hasDocumentModalHelper(const QWidget& window);
