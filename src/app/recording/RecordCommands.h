#pragma once

class QWidget;
class ZVSoundDocument;

/// Gives a document window its commands to record into the document, which the window then owns.
void equipForRecording(QWidget& window, ZVSoundDocument& document);
